// tembrel-screenshots [output folder]: renders every registered scene offscreen to
// <folder>/<name>.png (default folder: screenshots). Exits 1 when a scene fails.
#include "ui/screenshots/screenshot_registry.h"
#include "ui/shell/tembrel_app.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <memory>

int main(int argc, char** argv)
{
    // Uses the offscreen platform unless the caller chose one; this has to happen before
    // QApplication is constructed, since the platform is picked then.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    // Set before any scene is made, so that every widget inherits the CJK font.
    QApplication::setFont(tembrel::ScreenshotFont());
    if (!tembrel::LoadQtTranslations())
        std::fprintf(stderr, "Qt's translations are missing: its own texts stay English\n");

    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(folder));
        return 1;
    }
    int failures = 0;
    for (const tembrel::ShotScene& scene : tembrel::RegisteredShots()) {
        // The renderer owns each widget and deletes it at the end of the iteration, so scenes that
        // tie other objects to their widget's destruction release them there.
        std::unique_ptr<QWidget> widget(scene.make());
        if (widget == nullptr) {
            std::fprintf(stderr, "%s: no widget\n", scene.name.c_str());
            ++failures;
            continue;
        }
        // A scene may already be showing its widget, a popup for instance; calling show again is
        // skipped.
        if (!widget->isVisible())
            widget->show();
        if (!QTest::qWaitForWindowExposed(widget.get()))
            std::fprintf(stderr, "%s: window not exposed, grabbing anyway\n", scene.name.c_str());
        if (!QTest::qWaitForWindowActive(widget.get()))  // a focused control shows focus only then
            std::fprintf(stderr, "%s: window not active\n", scene.name.c_str());
        // Lets pending layout and paint events run before the grab.
        QCoreApplication::processEvents();
        const QString path = QDir(folder).filePath(QString::fromStdString(scene.name) + ".png");
        if (!widget->grab().save(path)) {
            std::fprintf(stderr, "%s: cannot write %s\n", scene.name.c_str(), qPrintable(path));
            ++failures;
            continue;
        }
        std::printf("%s\n", qPrintable(path));
    }
    // Exposure and activation warnings do not count as failures; only a missing widget or an
    // unwritten file does.
    return failures == 0 ? 0 : 1;
}

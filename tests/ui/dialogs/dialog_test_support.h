#pragma once
// Helpers for driving modal dialogs in widget tests.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QObject>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <functional>

namespace tembrel::test {

// While alive, presses OK on every message box that becomes the active modal widget and
// records its caption, text and icon.
class MessageBoxAnswerer {
public:
    MessageBoxAnswerer()
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible())
                return;
            texts << box->text();
            captions << box->windowTitle();
            icons << box->icon();
            box->button(QMessageBox::Ok)->click();
        });
        timer_.start();
    }

    QStringList texts;
    QStringList captions;
    QList<QMessageBox::Icon> icons;

private:
    QTimer timer_;
};

// Runs `interact` once the event loop of the next modal run is going.
inline void WhenOpen(std::function<void()> interact)
{
    QTimer::singleShot(0, std::move(interact));
}

// Types `text` into `widget` one character at a time (keyClicks cannot send non-ASCII).
inline void TypeText(QWidget* widget, const QString& text)
{
    for (QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// Clicks near the left edge, where check boxes and radio buttons have their indicator.
inline void Click(QAbstractButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(8, button->height() / 2));
}

} // namespace tembrel::test

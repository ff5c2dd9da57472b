/*
 * Sets the program's Chinese locale and Qt translations, and owns the main window and the
 * stop-signal notifier. InitInstance builds the frame first; EndOnStopSignals then turns readable
 * stop descriptors into CMainFrame::Terminate calls.
 */
#include "ui/shell/tembrel_app.h"

#include "engine/stop_signals.h"
#include "res/command_ids.h"
#include "ui/dialogs/about_dialog.h"
#include "ui/shell/main_frame.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QSocketNotifier>
#include <QTranslator>

namespace tembrel {

bool LoadQtTranslations()
{
    // Dates, sizes and file types that Qt formats itself follow the default locale.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    // Parented to the application instance, so it is not deleted while installed; on a failed load
    // it is deleted here.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

CTembrelApp::CTembrelApp()
    : serialLines{SerialLineSettings::ForLine(0), SerialLineSettings::ForLine(1)}
{
}

CTembrelApp::~CTembrelApp() = default;

bool CTembrelApp::InitInstance()
{
    mainFrame_ = std::make_unique<CMainFrame>(*this);
    // A frame whose OnCreate failed is destroyed before it ever shows.
    if (!mainFrame_->Created()) {
        mainFrame_.reset();
        return false;
    }
    mainFrame_->show();
    return true;
}

void CTembrelApp::EndOnStopSignals()
{
    const int stops = InstallStopSignals();
    // A negative descriptor means no stop signals to watch; an existing notifier makes repeat
    // calls do nothing.
    if (stops < 0 || stopSignals_ != nullptr)
        return;
    stopSignals_ = new QSocketNotifier(stops, QSocketNotifier::Read, this);
    connect(stopSignals_, &QSocketNotifier::activated, this, [this, stops] {
        DrainStopSignals(stops);
        if (mainFrame_)
            mainFrame_->Terminate();
    });
}

bool CTembrelApp::OnCommand(int id)
{
    switch (id) {
    case ID_APP_ABOUT: {
        CAboutDlg about(mainFrame_.get());
        about.Run();
        return true;
    }
    case ID_FILE_OPEN: mainFrame_->OpenPortFile(); return true;
    default: return false;
    }
}

bool CTembrelApp::OnUpdateCommand(int id, CommandState&)
{
    // Claims only the two ids that OnCommand handles here.
    return id == ID_APP_ABOUT || id == ID_FILE_OPEN;
}

} // namespace tembrel

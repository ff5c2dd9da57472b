#pragma once
// The application object: the process-wide serial line records and their use counts, the
// application's commands (About, open a file into a new port), and the start-up steps.
// Lives for the whole run; user-interface thread only.

#include "engine/port_settings.h"
#include "ui/port/command_target.h"

#include <QObject>

#include <array>
#include <memory>

class QSocketNotifier;

namespace tembrel {

class CMainFrame;

// Makes Simplified Chinese (China) the default locale and installs Qt's own translations into
// it (standard buttons such as "确定", the file dialogs, the edit menus, the port windows'
// system menu), so that the whole program speaks one language. False when the translations
// are not installed: Qt's texts then stay English.
bool LoadQtTranslations();

class CTembrelApp : public QObject, public CCommandTarget {
    Q_OBJECT
public:
    CTembrelApp();
    ~CTembrelApp() override;

    // Builds the main window and shows it. False when it cannot be built.
    bool InitInstance();
    // From now on SIGINT and SIGTERM (a logout, kill, Ctrl+C in the launching terminal) end
    // the program as 退出 does (see CMainFrame::Terminate), with exit status 0.
    void EndOnStopSignals();
    CMainFrame* MainFrame() const { return mainFrame_.get(); }

    // Settings of serial line 1 (index 0) and 2 (index 1) for this run.
    std::array<SerialLineSettings, 2> serialLines;
    // How many ports of each line exist: a line is in use while any does.
    std::array<int, 2> serialLineInUse{0, 0};
    bool IsSerialLineInUse(int lineIndex) const { return serialLineInUse.at(lineIndex) > 0; }

    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, CommandState& state) override;

private:
    std::unique_ptr<CMainFrame> mainFrame_;
    QSocketNotifier* stopSignals_ = nullptr;
};

} // namespace tembrel

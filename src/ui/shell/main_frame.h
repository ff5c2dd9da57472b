#pragma once
// The main window: the port windows in an MDI area, menu 128, toolbar 128, the five-pane
// status bar (message pane, "本机IP地址", the address, "建立端口数", the port count),
// accelerators 128, and the routing of every command: the active port's view, its port
// window and document, then this window, then the application. Update handlers refresh the
// commands' state when a menu opens, after a command, and at every display frame; what did
// not change is left untouched, so an idle window asks nothing of the window system.
//
// Closing asks every port to stop and processes events until the port count is 0.
// User-interface thread only.

#include "ui/port/command_target.h"
#include "ui/port/display_frames.h"
#include "ui/port/port_host.h"

#include <QByteArray>
#include <QMainWindow>

#include <memory>
#include <optional>
#include <vector>

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;

namespace tembrel {

class CFullScreen;
class CIconMenu;
class CPortTypeDlg;
class CTembrelApp;
class CTray;

class CMainFrame : public QMainWindow, public CPortHost, public CCommandTarget, public DisplayFrameClient {
    Q_OBJECT
public:
    explicit CMainFrame(CTembrelApp& app);
    ~CMainFrame() override;

    bool Created() const { return created_; }

    // Command 57600: the port-type dialog, then a port of the chosen kind.
    void NewPort() override;
    // Command 57601: a text file opened into a new port of the kind last chosen.
    void OpenPortFile();
    // A port of `kind`, its display holding `bytes` (a file's) when given; null when it was
    // not created.
    CChildFrame* CreatePort(int kind, const std::optional<QByteArray>& bytes = std::nullopt);

    // Ends the program the orderly way, as at a stop signal: first the dialogs that are open
    // are cancelled and the code that opened them returns, then every port is closed (its
    // recording finished) and the application quits with status 0.
    void Terminate();

    // Runs command `id` along the active chain.
    void Route(int id);
    // Refreshes the state of every command (menus, toolbars, keys).
    void UpdateCommands();

    CChildFrame* ActivePort() const;
    std::vector<CChildFrame*> Ports() const;

    int portCount = 0;
    QString localIpText;
    CPortTypeDlg* portTypeDialog = nullptr;
    CFullScreen* fullScreen = nullptr;
    CTray* trayIcon = nullptr;

    QMdiArea* MdiArea() const { return mdiArea_; }
    QToolBar* MainToolBar() const { return mainToolBar_; }
    QLabel* MessagePane() const { return messagePane_; }
    QLabel* AddressPane() const { return addressPane_; }
    QLabel* CountPane() const { return countPane_; }
    QAction* ActionFor(int commandId) const;
    QMenu* WindowMenu() const;

    // CPortHost.
    QString LocalIpText() const override { return localIpText; }
    void ChangePortCount(int delta) override;
    SerialLineSettings& SerialLine(int lineIndex) override;
    void AcquireSerialLine(int lineIndex) override;
    void ReleaseSerialLine(int lineIndex) override;
    void ActivatePort(CChildFrame* frame) override;
    void DestroyPort(CChildFrame* frame) override;
    QWidget* DialogParent() override { return this; }
    void AppendHostChain(std::vector<CCommandTarget*>& chain) override;
    void ShowPrompt(const QString& prompt) override;

    // CCommandTarget.
    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, CommandState& state) override;

    // DisplayFrameClient: the commands' states.
    void OnDisplayFrame() override { UpdateCommands(); }

signals:
    // The port count has just changed (pane 4 shows it).
    void portCountChanged(int count);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool OnCreate();
    void BuildMenu();
    void BuildAccelerators();
    void BuildStatusBar();
    void FillWindowList();
    // Where a new port window opens: cascaded from the newest one, sized to fit the area.
    QRect NewPortPlace(QMdiSubWindow* sub) const;
    void Tile(Qt::Orientation orientation);
    void ArrangeIcons();
    // Closes every port and quits.
    void Exit();
    std::vector<CCommandTarget*> ActiveChain();

    CTembrelApp& app_;
    bool created_ = false;
    bool closing_ = false;
    std::unique_ptr<CIconMenu> documentMenu_;
    std::vector<QAction*> commandActions_;  // menu items and accelerators
    std::vector<QAction*> windowListActions_;
    QMdiArea* mdiArea_ = nullptr;
    QToolBar* mainToolBar_ = nullptr;
    QLabel* messagePane_ = nullptr;
    QLabel* addressPane_ = nullptr;
    QLabel* countPane_ = nullptr;
};

} // namespace tembrel

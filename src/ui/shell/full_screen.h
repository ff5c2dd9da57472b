#pragma once
// Full-screen mode of the main window: the port area (the central widget) covers the screen,
// the main toolbar(s), the status bar and the menu bar are out of sight, and a small floating
// toolbar "全屏显示" with the one button of command 32792 stays on screen to leave the mode.
// Leaving restores the earlier placement (maximised included) and the bars.
//
// Wiring (main window, user-interface thread):
//     fullScreen = new CFullScreen(this, actionFor(ID_VIEW_FULL_SCREEN));
// and route the command (F11, menu "全屏\tF11", the main toolbar's button, the floating bar's
// button: all the same QAction) to fullScreen->Toggle(). The controller keeps the action
// checkable and checked while the mode is on; it does not connect to the action itself.

#include "res/resource_ids.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <Qt>

#include <vector>

class QAction;
class QMainWindow;
class QWidget;

namespace tembrel {

class CFullScreen : public QObject {
    Q_OBJECT

public:
    // `command`: the action of command 32792 shared by menu and toolbars; the floating bar's
    // button triggers it (null: the button calls Toggle directly). `barToolbarId`: the
    // toolbar resource of the floating bar.
    CFullScreen(QMainWindow* frame, QAction* command, int barToolbarId = IDR_FULL_SCREEN_BAR);
    ~CFullScreen() override;

    // Enters the mode when off, leaves it when on. When the floating bar cannot be built
    // (no such toolbar resource), entering stops after hiding the bars: the window keeps its
    // place and the mode counts as on, so the next Toggle leaves it normally.
    void Toggle();
    bool IsOn() const { return on_; }

    // The floating toolbar's window while the mode is on (a fresh one each time), else null.
    QWidget* FloatingBar() const { return floatingBar_; }

signals:
    void toggled(bool on);

private:
    void Enter();
    void Leave();
    bool BuildFloatingBar();
    void HideBar(QWidget* bar);
    void SyncCommand();

    QMainWindow* frame_;
    QPointer<QAction> command_;
    int barToolbarId_;
    bool on_ = false;
    QPointer<QWidget> floatingBar_;
    QByteArray savedGeometry_;
    Qt::WindowStates savedState_;
    std::vector<QPointer<QWidget>> hiddenBars_;  // bars this mode hid, shown again on leaving
};

} // namespace tembrel

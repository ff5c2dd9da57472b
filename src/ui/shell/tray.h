#pragma once
// Hiding the program to the notification area. Hide() (command 32796, F2, "隐藏\tF2") takes
// the main window and every other window of the program (floating bars included) off the
// screen and the taskbar, and shows an icon (icon 184, tip "左键单击恢复或右键单击弹出菜单").
// A left click on the icon restores the windows; a right click opens menu 183: "恢复视窗"
// (bold, the default), a separator, "退出".
// The ports go on working meanwhile: only windows are hidden, nothing is paused. A floating
// dock bar hidden this way reports itself hidden until Restore(); whatever follows a bar's
// visibility (the separated send display's flag) should keep its value while IsHidden().
//
// Where the desktop offers no notification area, Hide() minimises the window instead, so it
// can always be brought back from the taskbar.
//
// Wiring (main window, user-interface thread):
//     tray = new CTray(this, [this] { Exit(); });
// route command 32796 to tray->Hide() and 32795 to tray->Restore(). `exitRequested` is the
// program's exit path (closing every port, then ending): it is called for "退出" with the
// window still hidden, and must end the event loop itself (QCoreApplication::quit), because
// closing a hidden window is not the last window closing.

#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QMainWindow;
class QMenu;

namespace tembrel {

class CIconMenu;

class CTray : public QObject {
    Q_OBJECT

public:
    // Asked at each Hide(): whether the desktop has a notification area now.
    using Availability = std::function<bool()>;

    CTray(QMainWindow* frame, std::function<void()> exitRequested,
          Availability trayAvailable = &QSystemTrayIcon::isSystemTrayAvailable);
    ~CTray() override;

    // Command 32796: hide to the notification area (or minimise where there is none).
    void Hide();
    // Command 32795: show the window again as it was, bring it to the front, remove the icon.
    void Restore();

    // True between a Hide() that used the notification area and the next Restore().
    bool IsHidden() const { return hidden_; }

    QSystemTrayIcon* Icon() const { return icon_; }
    // The icon's popup menu (menu 183).
    QMenu* Menu() const;

private:
    void OnActivated(QSystemTrayIcon::ActivationReason reason);
    void OnExit();

    QMainWindow* frame_;
    std::function<void()> exitRequested_;
    Availability trayAvailable_;
    std::unique_ptr<CIconMenu> menu_;
    QSystemTrayIcon* icon_;
    bool hidden_ = false;
    std::vector<QPointer<QWidget>> hiddenWindows_;  // the other windows Hide() took away
    bool savedQuitOnLastWindowClosed_ = true;
};

} // namespace tembrel

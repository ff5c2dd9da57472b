#include "ui/shell/tray.h"

#include "res/command_ids.h"
#include "res/resource_access.h"
#include "res/resource_ids.h"
#include "res/string_table.h"
#include "ui/controls/icon_menu.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenu>

namespace tembrel {

CTray::CTray(QMainWindow* frame, std::function<void()> exitRequested, Availability trayAvailable)
    : QObject(frame)
    , frame_(frame)
    , exitRequested_(std::move(exitRequested))
    , trayAvailable_(std::move(trayAvailable))
    , menu_(std::make_unique<CIconMenu>())
    , icon_(new QSystemTrayIcon(ResourceIcon(IDI_TRAY), this))
{
    icon_->setToolTip(ResourceString(ids::IDS_TRAY_TIP));
    menu_->LoadMenu(IDR_TRAY_MENU);
    icon_->setContextMenu(Menu());
    connect(menu_->ActionFor(ID_TRAY_RESTORE), &QAction::triggered, this, &CTray::Restore);
    // Queued: the popup closes before the program starts closing its ports.
    connect(menu_->ActionFor(ID_APP_EXIT), &QAction::triggered, this, &CTray::OnExit, Qt::QueuedConnection);
    connect(icon_, &QSystemTrayIcon::activated, this, &CTray::OnActivated);
}

CTray::~CTray()
{
    delete icon_;  // before the menu it shows
}

QMenu* CTray::Menu() const
{
    return menu_->Popup(0);
}

void CTray::Hide()
{
    if (hidden_)
        return;
    if (!trayAvailable_()) {
        frame_->showMinimized();
        return;
    }
    // While nothing is on screen, a message box of a port closing must not end the program.
    savedQuitOnLastWindowClosed_ = QGuiApplication::quitOnLastWindowClosed();
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // Floating windows (bars of the port windows, the full-screen bar) do not go with the main
    // window by themselves.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window == frame_ || !window->isVisible() || (window->windowType() == Qt::Popup))
            continue;
        window->hide();
        hiddenWindows_.emplace_back(window);
    }
    frame_->hide();
    icon_->show();
    hidden_ = true;
}

void CTray::Restore()
{
    if (!hidden_)
        return;
    hidden_ = false;
    frame_->show();
    for (const QPointer<QWidget>& window : hiddenWindows_)
        if (window != nullptr)
            window->show();
    hiddenWindows_.clear();
    frame_->raise();
    frame_->activateWindow();
    icon_->hide();
    QGuiApplication::setQuitOnLastWindowClosed(savedQuitOnLastWindowClosed_);
}

void CTray::OnActivated(QSystemTrayIcon::ActivationReason reason)
{
    // A left click runs the menu's default command; the right click's menu is Qt's own.
    if (reason == QSystemTrayIcon::Trigger)
        Menu()->defaultAction()->trigger();
}

void CTray::OnExit()
{
    if (hidden_)
        QGuiApplication::setQuitOnLastWindowClosed(savedQuitOnLastWindowClosed_);
    if (exitRequested_)
        exitRequested_();
}

} // namespace tembrel

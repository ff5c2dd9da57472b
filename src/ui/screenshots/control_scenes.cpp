// Scenes of the owner-drawn controls: the popups of menu 128 under their menu bar, the tray
// menu, the toolbar drop-down menus, and icon buttons in their four looks.
#include "res/command_ids.h"
#include "res/resource_ids.h"
#include "ui/controls/icon_button.h"
#include "ui/controls/icon_menu.h"
#include "ui/screenshots/screenshot_registry.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QTest>

namespace tembrel {
namespace {

// A picture of `popup` opened, with `highlighted` selected (null: none).
QPixmap GrabOpenPopup(QMenu* popup, QAction* highlighted)
{
    popup->popup(QPoint(0, 0));
    if (!QTest::qWaitForWindowExposed(popup))
        qWarning("popup %s not exposed", qPrintable(popup->title()));
    popup->setActiveAction(highlighted);
    const QPixmap picture = popup->grab();
    popup->hide();
    return picture;
}

// A still of a menu bar with its popup `position` open below its title.
QWidget* MenuBarScene(int position, int highlightedCommand, const std::function<void(CIconMenu&)>& prepare)
{
    auto* still = new QLabel;
    auto* menu = new CIconMenu(still);
    menu->LoadMenu(IDR_MAINFRAME);
    menu->LoadToolbar(IDR_MAINFRAME);
    prepare(*menu);

    QMenuBar bar;
    menu->FillMenuBar(&bar);
    bar.resize(bar.sizeHint().expandedTo(QSize(320, 0)));
    bar.setActiveAction(nullptr);
    const QPixmap barPicture = bar.grab();
    const int popupLeft = bar.actionGeometry(bar.actions().at(position)).left();
    const QPixmap popupPicture = GrabOpenPopup(menu->Popup(position), menu->ActionFor(highlightedCommand));

    QPixmap scene(std::max(barPicture.width(), popupLeft + popupPicture.width()),
                  barPicture.height() + popupPicture.height());
    scene.fill(still->palette().color(QPalette::Window));
    QPainter painter(&scene);
    painter.drawPixmap(0, 0, barPicture);
    painter.drawPixmap(popupLeft, barPicture.height(), popupPicture);
    painter.end();
    still->setPixmap(scene);
    still->adjustSize();
    return still;
}

// A still of the first popup of a context or drop-down menu.
QWidget* PopupScene(int menuId, int highlightedCommand)
{
    auto* still = new QLabel;
    auto* menu = new CIconMenu(still);
    menu->LoadMenu(menuId);
    still->setPixmap(GrabOpenPopup(menu->Popup(0), menu->ActionFor(highlightedCommand)));
    still->adjustSize();
    return still;
}

void NoPortWindows(CIconMenu& menu)
{
    // As at start: the window commands and the quick-send bar have no handler yet.
    for (const int command : {ID_WINDOW_CASCADE, ID_WINDOW_TILE_HORZ, ID_WINDOW_TILE_VERT,
                              ID_WINDOW_ARRANGE, ID_VIEW_QUICK_SEND_BAR})
        menu.ActionFor(command)->setEnabled(false);
}

void BarsVisibleAndFullScreen(CIconMenu& menu)
{
    for (const int command : {ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, ID_VIEW_FULL_SCREEN}) {
        menu.ActionFor(command)->setCheckable(true);
        menu.ActionFor(command)->setChecked(true);
    }
}

void TwoPortWindows(CIconMenu& menu)
{
    QMenu* window = menu.Popup(2);
    window->addSeparator();
    const QString captions[] = {QStringLiteral("&1 以太网UDP报文接收端口-接收端口号 1999 未加入组播组"),
                                QStringLiteral("&2 串口收发COM1 波特率 9600 校验方式 无校验")};
    for (const QString& caption : captions) {
        QAction* action = window->addAction(caption);
        action->setCheckable(true);
    }
    window->actions().last()->setChecked(true);
}

static ShotRegistrar menuPort("menu_128_port", [] {
    return MenuBarScene(0, ID_FILE_NEW, NoPortWindows);
});
static ShotRegistrar menuView("menu_128_view", [] {
    return MenuBarScene(1, ID_VIEW_FULL_SCREEN, BarsVisibleAndFullScreen);
});
static ShotRegistrar menuViewPlain("menu_128_view_toolbar_selected", [] {
    return MenuBarScene(1, ID_VIEW_TOOLBAR, NoPortWindows);
});
static ShotRegistrar menuWindowDisabled("menu_128_window_no_ports", [] {
    return MenuBarScene(2, 0, NoPortWindows);
});
static ShotRegistrar menuWindowList("menu_128_window_two_ports", [] {
    return MenuBarScene(2, ID_WINDOW_TILE_VERT, TwoPortWindows);
});
static ShotRegistrar menuHelp("menu_128_help", [] {
    return MenuBarScene(3, ID_APP_ABOUT, [](CIconMenu&) {});
});
static ShotRegistrar menuTray("menu_183_tray", [] { return PopupScene(IDR_TRAY_MENU, 0); });
static ShotRegistrar menuSave("menu_195_save_dropdown", [] {
    return PopupScene(IDR_SAVE_DROPDOWN, ID_FILE_SAVE_AS);
});
static ShotRegistrar menuClear("menu_200_clear_dropdown", [] { return PopupScene(IDR_CLEAR_DROPDOWN, 0); });

// Buttons as the dialogs set them up: a 16 × 16 icon at (10, centred), text at (35, centred).
CIconButton* DialogButton(const QString& text, int iconId, QWidget* parent)
{
    auto* button = new CIconButton(text, parent);
    button->setFixedSize(75, 27);
    button->SetIcon(iconId, 16, 16);
    button->SetIconPos(10, CIconButton::kCentred);
    button->SetTextPos(35, CIconButton::kCentred);
    return button;
}

// Normal, pressed, disabled, focused; then the quick-send bar's button.
class ButtonRow : public QWidget {
public:
    ButtonRow()
    {
        auto* layout = new QHBoxLayout(this);
        DialogButton(QStringLiteral("确定"), IDI_OK, this);
        auto* pressed = DialogButton(QStringLiteral("取消"), IDI_CANCEL, this);
        pressed->setDown(true);
        auto* disabled = DialogButton(QStringLiteral("确定"), IDI_OK, this);
        disabled->setEnabled(false);
        auto* focused = DialogButton(QStringLiteral("取消"), IDI_CANCEL, this);
        auto* sendNow = DialogButton(QStringLiteral("立即发送"), IDI_SEND_NOW, this);
        sendNow->setFixedWidth(90);
        for (QObject* child : children())
            if (auto* button = qobject_cast<CIconButton*>(child))
                layout->addWidget(button);
        focused->setFocus();  // shown once the window is active
    }
};

static ShotRegistrar buttons("buttons_normal_pressed_disabled_focused", [] { return new ButtonRow; });

} // namespace
} // namespace tembrel

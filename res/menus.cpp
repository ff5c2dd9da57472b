/*
 * Describes the program's menus as compile-time trees of MenuItemResource, and MenuResource maps a
 * menu number to its top-level items. Item, Separator and Popup build single items, and arrays of
 * items form each popup's contents. A popup only holds a span over another static array, so every
 * tree lives in static storage and a returned span never dangles. A context menu is an array with
 * one popup, and that popup carries the items the menu shows.
 */
#include "res/menus.h"

#include "res/command_ids.h"
#include "res/resource_ids.h"

namespace tembrel {
namespace {

using Kind = MenuItemResource::Kind;

// A command item. Its popup list stays empty, and isDefault is set only where a caller passes
// true, as the tray's first item does.
constexpr MenuItemResource Item(std::string_view text, int commandId, bool isDefault = false)
{
    return {Kind::Command, text, commandId, {}, isDefault};
}
// A separator has empty text and command 0, matching the rules of the header's fields.
constexpr MenuItemResource Separator() { return {Kind::Separator, {}, 0, {}, false}; }
// A popup has command 0, and its span points at a static array that must outlive every menu built
// from it.
constexpr MenuItemResource Popup(std::string_view text, std::span<const MenuItemResource> items)
{
    return {Kind::Popup, text, 0, items, false};
}

// Menu 128: the main window's and the port windows' menu bar.
constexpr MenuItemResource kPortItems[] = {
    Item("新建(&N)\tCtrl+N", ID_FILE_NEW),
    Separator(),
    Item("记录报文…", ID_PORT_RECORD), // for the active port
    Separator(),
    Item("退出(&X)", ID_APP_EXIT),
};
constexpr MenuItemResource kViewItems[] = {
    Item("工具栏(&T)", ID_VIEW_TOOLBAR),
    Item("状态栏(&S)", ID_VIEW_STATUS_BAR),
    Item("发送栏(&B)", ID_VIEW_QUICK_SEND_BAR),
    Separator(),
    Item("隐藏\tF2", ID_TRAY_HIDE),
    Item("全屏\tF11", ID_VIEW_FULL_SCREEN),
};
constexpr MenuItemResource kWindowItems[] = {
    Item("层叠(&C)", ID_WINDOW_CASCADE),
    Item("平铺(&T)", ID_WINDOW_TILE_HORZ),
    Item("并列(&V)", ID_WINDOW_TILE_VERT),
    Item("排列图标(&A)", ID_WINDOW_ARRANGE),
};
constexpr MenuItemResource kHelpItems[] = {
    Item("关于 tembrel(&A)...", ID_APP_ABOUT),
};
constexpr MenuItemResource kMainMenu[] = {
    Popup("端口(&P)", kPortItems),
    Popup("查看(&V)", kViewItems),
    Popup("窗口(&W)", kWindowItems),
    Popup("帮助(&H)", kHelpItems),
};

// Menu 183: the notification-area icon's menu; its first item is the left-click command.
constexpr MenuItemResource kTrayItems[] = {
    Item("恢复视窗", ID_TRAY_RESTORE, true),
    Separator(),
    Item("退出", ID_APP_EXIT),
};
// The tray items are wrapped in one popup, so MenuResource(IDR_TRAY_MENU) gives a single top-level
// item whose items are the context menu.
constexpr MenuItemResource kTrayMenu[] = {Popup("托盘", kTrayItems)};

// Menus 195 and 200: the drop-down menus of the port toolbar's "保存" and "清除" buttons.
constexpr MenuItemResource kSaveItems[] = {Item("另存", ID_FILE_SAVE_AS)};
constexpr MenuItemResource kSaveDropDown[] = {Popup("保存", kSaveItems)};
constexpr MenuItemResource kClearItems[] = {Item("清除发送", ID_SEPARATED_CLEAR)};
constexpr MenuItemResource kClearDropDown[] = {Popup("清除", kClearItems)};

} // namespace

// An unknown number gives an empty span. For example, IDR_PORT_TOOLBAR (130) names a toolbar but
// no menu, so it falls to the default case.
std::span<const MenuItemResource> MenuResource(int menuId)
{
    switch (menuId) {
    case IDR_MAINFRAME: return kMainMenu;
    case IDR_TRAY_MENU: return kTrayMenu;
    case IDR_SAVE_DROPDOWN: return kSaveDropDown;
    case IDR_CLEAR_DROPDOWN: return kClearDropDown;
    default: return {};
    }
}

} // namespace tembrel

#pragma once
// Numbers of the menus, toolbars, accelerator tables and icons of the resource script.

namespace tembrel {

// Menus, toolbars, accelerators.
inline constexpr int IDR_MAINFRAME = 128;        // menu, accelerator table, toolbar, icon
inline constexpr int IDR_PORT_TOOLBAR = 130;     // toolbar of a port window
inline constexpr int IDR_FULL_SCREEN_BAR = 178;  // floating toolbar of full-screen mode
inline constexpr int IDR_TRAY_MENU = 183;        // menu of the notification-area icon
inline constexpr int IDR_SAVE_DROPDOWN = 195;    // "另存", under the "保存" button
inline constexpr int IDR_CLEAR_DROPDOWN = 200;   // "清除发送", under the "清除" button

// Icons.
inline constexpr int IDI_APPLICATION_ICON = 128;
inline constexpr int IDI_PORT_TYPE = 137;        // tab of the port-type dialog
inline constexpr int IDI_UDP_PORT = 138;         // group "以太网UDP端口"
inline constexpr int IDI_UDP_SEND_PORT = 139;    // small icon of a UDP send port window
inline constexpr int IDI_SERIAL_PORT = 140;      // serial ports: group icon and window icon
inline constexpr int IDI_OK = 141;
inline constexpr int IDI_CANCEL = 142;
inline constexpr int IDI_PORT_NUMBER = 149;      // port number settings
inline constexpr int IDI_UDP_TAB = 151;          // tabs "UDP接收", "UDP发送"
inline constexpr int IDI_MESSAGES_TAB = 159;     // tab "发送报文"
inline constexpr int IDI_EXTRA_INFO = 165;       // group "选择显示附加信息"
inline constexpr int IDI_FILTER_TAB = 167;       // tab "过滤规则"
inline constexpr int IDI_DISPLAY_TAB = 169;      // tab "显示内容"
inline constexpr int IDI_SERIAL_SETTINGS = 175;  // serial settings page
inline constexpr int IDI_TRAY_MENU = 183;
inline constexpr int IDI_TRAY = 184;             // notification-area icon
inline constexpr int IDI_HELP_TAB = 190;         // tab "帮助"
inline constexpr int IDI_VERSION_TAB = 191;      // tab "版本"
inline constexpr int IDI_UDP_RECEIVE_PORT = 192; // small icon of a UDP receive port window
inline constexpr int IDI_SEND_NOW = 198;         // button "立即发送"
inline constexpr int IDI_TCP_PORT = 210;         // group "以太网TCP端口", TCP pages' port number
inline constexpr int IDI_TCP_CLIENT_PORT = 211;  // small icon of a TCP client port window
inline constexpr int IDI_TCP_SERVER_PORT = 212;  // small icon of a TCP server port window

} // namespace tembrel

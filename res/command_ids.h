#pragma once
// Command numbers of the resource script. A command's prompt string has the same number.

namespace tembrel {

// Port and view commands.
inline constexpr int ID_PORT_SETTINGS = 32776;        // F4, "设置"
inline constexpr int ID_PORT_CLOSE = 32782;           // "关闭"
inline constexpr int ID_DISPLAY_SETTINGS = 32787;     // F5, "显示"
inline constexpr int ID_DISPLAY_CLEAR = 32789;        // "清除"
inline constexpr int ID_DISPLAY_PAUSE = 32790;        // F8, "暂停"
inline constexpr int ID_PORT_SEND = 32791;            // F10, "发送"
inline constexpr int ID_VIEW_FULL_SCREEN = 32792;     // F11, "全屏"
inline constexpr int ID_TRAY_RESTORE = 32795;         // "恢复视窗"
inline constexpr int ID_TRAY_HIDE = 32796;            // F2, "隐藏"
inline constexpr int ID_VIEW_QUICK_SEND_BAR = 32812;  // "发送栏(&B)"
inline constexpr int ID_VIEW_SEPARATED = 32815;       // "分离"
inline constexpr int ID_SEPARATED_CLEAR = 32816;      // "清除发送"
inline constexpr int ID_PORT_RECORD = 32817;          // "记录报文…": start or stop recording

// The framework's standard commands.
inline constexpr int ID_FILE_NEW = 57600;
inline constexpr int ID_FILE_OPEN = 57601;
inline constexpr int ID_FILE_SAVE = 57603;
inline constexpr int ID_FILE_SAVE_AS = 57604;
inline constexpr int ID_EDIT_COPY = 57634;
inline constexpr int ID_EDIT_CUT = 57635;
inline constexpr int ID_EDIT_PASTE = 57637;
inline constexpr int ID_EDIT_UNDO = 57643;
inline constexpr int ID_WINDOW_ARRANGE = 57649;
inline constexpr int ID_WINDOW_CASCADE = 57650;
inline constexpr int ID_WINDOW_TILE_HORZ = 57651;
inline constexpr int ID_WINDOW_TILE_VERT = 57652;
inline constexpr int ID_APP_ABOUT = 57664;
inline constexpr int ID_APP_EXIT = 57665;
inline constexpr int ID_NEXT_PANE = 57680;
inline constexpr int ID_PREV_PANE = 57681;
// The toolbar and status bar commands carry the bars' own identifiers.
inline constexpr int ID_VIEW_TOOLBAR = 59392;
inline constexpr int ID_VIEW_STATUS_BAR = 59393;
inline constexpr int AFX_IDW_TOOLBAR = 59392;
inline constexpr int AFX_IDW_STATUS_BAR = 59393;

} // namespace tembrel

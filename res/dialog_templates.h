#pragma once
// The dialog templates of the resource script, as data: every control with its id, kind,
// style, text and place in dialog units. Texts are UTF-8. The widget builder of src/ui/dialogs
// turns a template into widgets; controls are then found by their id.

#include <span>
#include <string_view>

namespace tembrel {

enum class ControlKind {
    OwnerDrawButton, // push button that draws its icon and text itself (CIconButton)
    Edit,
    Static,    // text label; "&" marks the mnemonic
    GroupBox,
    Icon,      // picture of icon resource `iconId`
    CheckBox,
    RadioButton,
    ComboBox,  // drop-down list, or with an edit part when Editable
    TabControl,
    IpAddress, // four-field IPv4 address control
};

// Style bits of a control that change how it behaves.
namespace cs {
inline constexpr unsigned Group = 1u << 0;       // starts a group: radio groups run to the next one
inline constexpr unsigned AutoCheck = 1u << 1;   // check box / radio button toggles itself on click
inline constexpr unsigned Sorted = 1u << 2;      // combo list kept in collation order
inline constexpr unsigned Editable = 1u << 3;    // combo box with an edit part
inline constexpr unsigned MultiLine = 1u << 4;   // edit holds line breaks
inline constexpr unsigned WantReturn = 1u << 5;  // Enter in a multi-line edit types a line break
inline constexpr unsigned AutoHScroll = 1u << 6; // edit scrolls sideways instead of stopping
inline constexpr unsigned Border = 1u << 7;
inline constexpr unsigned Disabled = 1u << 8;
} // namespace cs

struct ControlTemplate {
    int id; // -1 for controls nobody addresses
    ControlKind kind;
    std::string_view text;
    int x, y, cx, cy; // dialog units
    unsigned style = 0;
    int iconId = 0;                                // Icon only
    std::span<const std::string_view> items = {};  // combo list as the template fills it
};

struct DialogTemplate {
    int id;
    std::string_view caption; // empty for child templates (pages, bar clients)
    int cx, cy;               // dialog units
    bool child;               // page or bar client: no caption, no border
    int fontPointSize;
    std::string_view fontFamily;
    std::span<const ControlTemplate> controls; // template order = tab order
};

// The template numbered `id`, or nullptr.
const DialogTemplate* FindDialogTemplate(int id);

namespace ids {
// Dialogs and pages.
inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDD_PORT_TYPE = 134;
inline constexpr int IDD_RECEIVE_SETTINGS = 135;
inline constexpr int IDD_DESTINATION_PAGE = 154;
inline constexpr int IDD_MESSAGE_PAGE = 155;
inline constexpr int IDD_SEND_SETTINGS = 156;
inline constexpr int IDD_DISPLAY_SETTINGS = 160;
inline constexpr int IDD_DISPLAY_PAGE = 161;
inline constexpr int IDD_FILTER_PAGE = 164;
inline constexpr int IDD_SERIAL_PAGE = 176;
inline constexpr int IDD_HELP_PAGE = 188;
inline constexpr int IDD_VERSION_PAGE = 189;
inline constexpr int IDD_QUICK_SEND = 196;
inline constexpr int IDD_SEPARATED_SEND = 199;
inline constexpr int IDD_TCP_CLIENT_PAGE = 213;
inline constexpr int IDD_TCP_SERVER_PAGE = 214;
inline constexpr int IDD_REPLY_PAGE = 205; // receive checks and automatic replies
inline constexpr int IDD_MESSAGE_FIELDS_PAGE = 206; // checksum and counter of the stored messages

// Controls shared by the frames.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDC_STATIC = -1;
inline constexpr int IDC_TAB = 1021;
inline constexpr int IDC_TAB_DISPLAY = 1041; // the display settings dialog's tab control

// Port-type dialog.
inline constexpr int IDC_KIND_UDP_RECEIVE = 1000;
inline constexpr int IDC_KIND_UDP_SEND = 1001;
inline constexpr int IDC_KIND_SERIAL1 = 1012;
inline constexpr int IDC_KIND_SERIAL2 = 1083;
inline constexpr int IDC_KIND_TCP_CLIENT = 1120;
inline constexpr int IDC_KIND_TCP_SERVER = 1121;

// Receive settings.
inline constexpr int IDC_RECEIVE_PORT = 1003;
inline constexpr int IDC_JOIN_MULTICAST = 1022;
inline constexpr int IDC_MULTICAST_GROUP = 1023;

// Destination and serial pages (send mode radios and interval are on both).
inline constexpr int IDC_DESTINATION_PORT = 1037;
inline constexpr int IDC_DESTINATION_ADDRESS = 1038;
inline constexpr int IDC_SEND_INTERVAL = 1039;
inline constexpr int IDC_MODE_CYCLIC = 1042;
inline constexpr int IDC_MODE_SINGLE_STEP = 1043;
// TCP pages: the client's own port, the server's local address and its client limit.
inline constexpr int IDC_LOCAL_PORT = 1122;
inline constexpr int IDC_LOCAL_ADDRESS = 1123;
inline constexpr int IDC_MAX_CLIENTS = 1124;
inline constexpr int IDC_BAUD_RATE = 1075;
inline constexpr int IDC_PARITY = 1076;
inline constexpr int IDC_DATA_BITS = 1077;
inline constexpr int IDC_STOP_BITS = 1078;
inline constexpr int IDC_SERIAL_DEVICE = 1116; // the line's device node (Linux)
inline constexpr int IDC_FLOW_CONTROL = 1118;  // none, RTS/CTS, XON/XOFF (Linux)

// Message page: per stored message, enable box, Hex radio, Ascii radio, text.
inline constexpr int IDC_MESSAGE_ENABLE[4] = {1061, 1063, 1064, 1069};
inline constexpr int IDC_MESSAGE_HEX[4] = {1062, 1065, 1067, 1070};
inline constexpr int IDC_MESSAGE_ASCII[4] = {1072, 1066, 1068, 1071};
inline constexpr int IDC_MESSAGE_TEXT[4] = {1040, 1042, 1041, 1043};
inline constexpr int IDC_MESSAGE_EOL[4] = {1200, 1201, 1202, 1203}; // line ending of an ASCII text

// Display page.
inline constexpr int IDC_FORMAT_HEX = 1042;
inline constexpr int IDC_FORMAT_ASCII = 1044;
inline constexpr int IDC_SHOW_TIME = 1045;
inline constexpr int IDC_SHOW_SENDER = 1046;
inline constexpr int IDC_HIDE_SERIAL_SENT = 1089;
inline constexpr int IDC_HIDE_SERIAL_MARKS = 1090;
inline constexpr int IDC_NO_DISPLAY_LIMIT = 1091;
inline constexpr int IDC_SHOW_ALL_MESSAGES = 1117; // every message, batched per frame

// Filter page.
inline constexpr int IDC_RULE1_ACTION = 1047;
inline constexpr int IDC_RULE1_ENABLED = 1048;
inline constexpr int IDC_RULE1_COMPARISON = 1049;
inline constexpr int IDC_RULE2_ENABLED = 1050;
inline constexpr int IDC_RULE2_ACTION = 1051;
inline constexpr int IDC_RULE2_COMPARISON = 1052;
inline constexpr int IDC_RULE3_ENABLED = 1053;
inline constexpr int IDC_RULE3_ACTION = 1054;
inline constexpr int IDC_RULE1_LENGTH = 1055;
inline constexpr int IDC_RULE2_LENGTH = 1056;
inline constexpr int IDC_RULE3_INDEX = 1057;
inline constexpr int IDC_RULE3_VALUE = 1059;

// Quick-send bar and separated send display.
inline constexpr int IDC_QUICK_SEND_TEXT = 1104;
inline constexpr int IDC_QUICK_SEND_ASCII = 1042;
inline constexpr int IDC_QUICK_SEND_HEX = 1043;
inline constexpr int IDC_QUICK_SEND_NOW = 1113;
inline constexpr int IDC_QUICK_SEND_ON_ENTER = 1114;
inline constexpr int IDC_QUICK_SEND_TARGET = 1125; // a TCP server's: every client or one
inline constexpr int IDC_SEPARATED_TEXT = 1115;
inline constexpr int IDC_QUICK_SEND_EOL = 1204;

// Message fields page: per stored message, its checksum (algorithm, range, byte order) and its
// counter (width, offset, byte order).
inline constexpr int IDC_FIELD_CHECKSUM[4] = {1230, 1231, 1232, 1233};
inline constexpr int IDC_FIELD_RANGE[4] = {1234, 1235, 1236, 1237};
inline constexpr int IDC_FIELD_CHECKSUM_ORDER[4] = {1238, 1239, 1240, 1241};
inline constexpr int IDC_FIELD_COUNTER_WIDTH[4] = {1242, 1243, 1244, 1245};
inline constexpr int IDC_FIELD_COUNTER_OFFSET[4] = {1246, 1247, 1248, 1249};
inline constexpr int IDC_FIELD_COUNTER_ORDER[4] = {1250, 1251, 1252, 1253};

// Receive checks and automatic replies: the checksum checked and the sequence field watched on
// receive, the fields of the rule the rule number shows, the no-reply timeout and the message
// file's import and export.
inline constexpr int IDC_CHECK_ALGORITHM = 1210;
inline constexpr int IDC_CHECK_RANGE = 1211;
inline constexpr int IDC_CHECK_ORDER = 1212;
inline constexpr int IDC_SEQ_WIDTH = 1213;
inline constexpr int IDC_SEQ_OFFSET = 1214;
inline constexpr int IDC_SEQ_ORDER = 1215;
inline constexpr int IDC_RULE_NUMBER = 1216;
inline constexpr int IDC_RULE_DELAY = 1217;
inline constexpr int IDC_RULE_PATTERN = 1218;
inline constexpr int IDC_RULE_PLACE = 1219;
inline constexpr int IDC_RULE_HEX = 1220;
inline constexpr int IDC_RULE_ASCII = 1221;
inline constexpr int IDC_RULE_EOL = 1222;
inline constexpr int IDC_RULE_REPLY = 1223;
inline constexpr int IDC_NO_REPLY_TIMEOUT = 1224;
inline constexpr int IDC_IMPORT_MESSAGES = 1225;
inline constexpr int IDC_EXPORT_MESSAGES = 1226;

} // namespace ids

} // namespace tembrel

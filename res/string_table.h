#pragma once
// The string table of the resource script: every numbered text the program shows, in UTF-8.
// Plain C++ so that the engine and tembrel-cli use the same texts as the desktop program.

#include <string_view>

namespace tembrel {

// The text of string `id`, or an empty view when the table has no such string.
std::string_view LoadResourceString(int id);

// String numbers the code refers to by name. A command's prompt has the command's own number
// (see res/command_ids.h).
namespace ids {
inline constexpr int IDS_SOCKETS_INIT_FAILED = 104;
inline constexpr int IDR_DOCUMENT_TEMPLATE = 128;     // "\ndata\ndata\ndata 文件 (*.txt)\n.txt"
inline constexpr int IDS_APP_TITLE = 57344;            // message box caption
inline constexpr int IDS_IDLE_MESSAGE = 57345;         // "就绪"
inline constexpr int IDS_CAPTION_RECEIVE_PORT = 61216;
inline constexpr int IDS_MAIN_TITLE = 61217;
inline constexpr int IDS_RECEIVE_SOCKET_FAILED = 61218;
inline constexpr int IDS_TAB_PORT_TYPE = 61220;
inline constexpr int IDS_TAB_UDP_RECEIVE = 61221;
inline constexpr int IDS_PORT_RANGE_ADVICE = 61222;
inline constexpr int IDS_TAB_SEND_MESSAGES = 61223;
inline constexpr int IDS_TAB_UDP_SEND = 61224;
inline constexpr int IDS_CAPTION_JOINED_GROUP = 61225;
inline constexpr int IDS_CAPTION_NO_GROUP = 61226;
inline constexpr int IDS_LOCAL_IP_LABEL = 61227;
inline constexpr int IDS_PORT_COUNT_LABEL = 61228;
inline constexpr int IDS_BUFFER_GAUGE_LABEL = 61230;
inline constexpr int IDS_TAB_FILTER_RULES = 61233;
inline constexpr int IDS_TAB_DISPLAY_CONTENT = 61234;
inline constexpr int IDS_WORD_EQUAL = 61235;
inline constexpr int IDS_WORD_GREATER = 61236;
inline constexpr int IDS_WORD_SHOW = 61238;
inline constexpr int IDS_CAPTION_SEND_PORT = 61240;
inline constexpr int IDS_CAPTION_DESTINATION_IP = 61241;
inline constexpr int IDS_SEND_SOCKET_FAILED = 61242;
inline constexpr int IDS_CAPTION_SERIAL_PORT = 61244;
inline constexpr int IDS_CAPTION_BAUD_RATE = 61245;
inline constexpr int IDS_CAPTION_PARITY = 61246;
inline constexpr int IDS_SERIAL_OPEN_FAILED = 61247;
inline constexpr int IDS_TAB_SERIAL_SETTINGS = 61249;
inline constexpr int IDS_PARITY_NONE = 61250;
inline constexpr int IDS_PARITY_EVEN = 61251;
inline constexpr int IDS_PARITY_ODD = 61252;
inline constexpr int IDS_FULL_SCREEN_BAR_TITLE = 61253;
inline constexpr int IDS_TRAY_TIP = 61254;
inline constexpr int IDS_TAB_HELP = 61255;
inline constexpr int IDS_TAB_VERSION = 61256;
inline constexpr int IDS_BUFFER_UNLIMITED = 61257;
inline constexpr int IDS_BUFFER_LIMITED = 61258;
inline constexpr int IDS_JOIN_MULTICAST_FAILED = 61261;
inline constexpr int IDS_QUICK_SEND_BAR_TITLE = 61262;
inline constexpr int IDS_SEPARATED_BAR_TITLE = 61263;
inline constexpr int IDS_SERIAL_LINE_BUSY = 61290;       // the reason for EBUSY on a serial line
inline constexpr int IDS_SERIAL_LINE_LOST = 61291;
inline constexpr int IDS_SENT_INCOMPLETE = 61292;        // %1: bytes the line did not take
inline constexpr int IDS_CAPTION_DISCONNECTED = 61293;   // after a port's caption
inline constexpr int IDS_SERIAL_LINE_RESTORED = 61294;
inline constexpr int IDS_SERIAL_WILL_RECONNECT = 61295;
inline constexpr int IDS_PANE_RECEIVED = 61296;          // %1: messages received
inline constexpr int IDS_PANE_SENT = 61297;              // %1: messages sent
inline constexpr int IDS_PANE_UNSHOWN = 61298;           // %1: messages the display skipped
inline constexpr int IDS_PANE_COUNTS_TIP = 61299;        // %1..%9: the port's counters
inline constexpr int IDS_PANE_RECORDING = 61300;         // %1: messages recorded
inline constexpr int IDS_PANE_RECORDING_LOSSES = 61301;  // %1: recorded, %2: lost by the recording
inline constexpr int IDS_PANE_RECORDING_FAILED = 61302;  // a write to the file failed
inline constexpr int IDS_RECORDING_TIP = 61303;          // %1: the file's path
inline constexpr int IDS_RECORDING_WRITE_FAILED = 61304; // %1: the system's reason
inline constexpr int IDS_FILTER_PCAPNG = 61305;
inline constexpr int IDS_FILTER_TEXT_LOG = 61306;
inline constexpr int IDS_RECORD_FILE_FAILED = 61307;     // %1: the file's path
inline constexpr int IDS_PANE_LOST = 61308;              // %1: messages really lost
inline constexpr int IDS_OPEN_NOT_REGULAR_FILE = 61309;  // %1: a FIFO, folder or device opened
inline constexpr int IDS_SERIAL_NO_PERMISSION = 61320;   // after a device this user may not open
inline constexpr int IDS_PANE_CYCLE_MISSED_TIP = 61330;  // %1: cycle sends a stall skipped
inline constexpr int IDS_MARK_BAD_CHECKSUM = 61360;      // after a received message whose checksum fails
inline constexpr int IDS_FIELD_UNKNOWN_CHECKSUM = 61361;
inline constexpr int IDS_FIELD_BAD_RANGE = 61362;
inline constexpr int IDS_FIELD_BAD_ORDER = 61363;
inline constexpr int IDS_FIELD_BAD_OFFSET = 61364;
inline constexpr int IDS_FIELD_BAD_WIDTH = 61365;
inline constexpr int IDS_FIELD_BAD_LINE_ENDING = 61366;
inline constexpr int IDS_PATTERN_BAD = 61367;
inline constexpr int IDS_PATTERN_EMPTY = 61368;
inline constexpr int IDS_FILE_UNKNOWN_LINE = 61369;
inline constexpr int IDS_FILE_UNKNOWN_KEY = 61370;
inline constexpr int IDS_FILE_BAD_QUOTE = 61371;
inline constexpr int IDS_FILE_MISSING_KEY = 61372;
inline constexpr int IDS_FILE_TOO_MANY_MESSAGES = 61373;
inline constexpr int IDS_FILE_TOO_MANY_RULES = 61374;
inline constexpr int IDS_FILE_BAD_FORMAT = 61375;
inline constexpr int IDS_FILE_BAD_NUMBER = 61376;
inline constexpr int IDS_FILE_NOT_GBK = 61377;
inline constexpr int IDS_FILE_REPEATED_KEY = 61378;
inline constexpr int IDS_FILE_BAD_PLACE = 61379;
// TCP ports: connection lines in the display (%1: a.b.c.d:port, %2: the reason), reasons,
// failures.
inline constexpr int IDS_TCP_CONNECTED = 61340;           // %1: the server
inline constexpr int IDS_TCP_DISCONNECTED = 61341;        // %1: the server, %2: why
inline constexpr int IDS_TCP_CONNECT_FAILED = 61342;      // %1: the server, %2: why
inline constexpr int IDS_TCP_CLIENT_CONNECTED = 61343;    // %1: the client
inline constexpr int IDS_TCP_CLIENT_DISCONNECTED = 61344; // %1: the client, %2: why
inline constexpr int IDS_TCP_CLIENT_REFUSED = 61345;      // %1: the client
inline constexpr int IDS_TCP_REASON_REFUSED = 61346;
inline constexpr int IDS_TCP_REASON_RESET = 61347;
inline constexpr int IDS_TCP_REASON_PEER_CLOSED = 61348;
inline constexpr int IDS_TCP_REASON_STALLED = 61349;
inline constexpr int IDS_TCP_REASON_CLOSED_HERE = 61350;
inline constexpr int IDS_TCP_LISTEN_FAILED = 61351;
// TCP ports in the window: tabs, captions (with the connection's state), the send target.
inline constexpr int IDS_TAB_TCP_CLIENT = 61400;
inline constexpr int IDS_TAB_TCP_SERVER = 61401;
inline constexpr int IDS_CAPTION_TCP_CLIENT = 61402;
inline constexpr int IDS_CAPTION_TCP_SERVER = 61403;
inline constexpr int IDS_CAPTION_TCP_PORT = 61404;
inline constexpr int IDS_CAPTION_TCP_CONNECTING = 61405;
inline constexpr int IDS_CAPTION_TCP_CONNECTED = 61406;
inline constexpr int IDS_CAPTION_TCP_WAITING = 61407;       // %1: why
inline constexpr int IDS_CAPTION_TCP_CLIENTS = 61408;       // %1: how many
inline constexpr int IDS_CAPTION_TCP_LISTEN_FAILED = 61409; // %1: why
inline constexpr int IDS_ALL_CLIENTS = 61410;
inline constexpr int IDS_TAB_REPLIES = 61380;
inline constexpr int IDS_FILTER_MESSAGE_FILE = 61381;
inline constexpr int IDS_MESSAGE_FILE_AT_LINE = 61382;    // %1: the file, %2: the line, %3: why
inline constexpr int IDS_MESSAGE_FILE_UNREADABLE = 61383; // %1: the file, %2: the system's reason
inline constexpr int IDS_MESSAGE_FILE_UNWRITABLE = 61384; // %1: the file, %2: the system's reason
inline constexpr int IDS_RULE_FIELD_BAD = 61385;          // %1: the rule's number, %2: why
inline constexpr int IDS_FIELD_BAD = 61386;               // %1: why
inline constexpr int IDS_PANE_TALK_TIP = 61387;           // %1..%6: checksum, sequence and automatic replies
inline constexpr int IDS_PANE_REPLY_TIP = 61388;
inline constexpr int IDS_TAB_MESSAGE_FIELDS = 61389;          // %1, %2: answered, not; %3..%7: reply times
// Framework messages.
inline constexpr int AFX_IDP_INVALID_FILENAME = 61696;
inline constexpr int AFX_IDP_FAILED_TO_OPEN_DOC = 61697;
inline constexpr int AFX_IDP_FAILED_TO_SAVE_DOC = 61698;
inline constexpr int AFX_IDP_ASK_TO_SAVE = 61699;
inline constexpr int AFX_IDP_FAILED_TO_CREATE_DOC = 61700;
inline constexpr int AFX_IDP_FILE_TOO_LARGE = 61701;
inline constexpr int AFX_IDP_PARSE_INT = 61712;
inline constexpr int AFX_IDP_PARSE_REAL = 61713;
inline constexpr int AFX_IDP_PARSE_INT_RANGE = 61714;   // %1, %2: the bounds
inline constexpr int AFX_IDP_PARSE_REAL_RANGE = 61715;
inline constexpr int AFX_IDP_PARSE_STRING_SIZE = 61716;
inline constexpr int AFX_IDP_PARSE_RADIO_BUTTON = 61717;
inline constexpr int AFX_IDP_PARSE_BYTE = 61718;
inline constexpr int AFX_IDP_PARSE_UINT = 61719;
inline constexpr int AFX_IDP_FAILED_INVALID_FORMAT = 61728;
inline constexpr int AFX_IDP_FAILED_INVALID_PATH = 61729;
inline constexpr int AFX_IDP_FAILED_DISK_FULL = 61730;
inline constexpr int AFX_IDP_FAILED_ACCESS_READ = 61731;
inline constexpr int AFX_IDP_FAILED_ACCESS_WRITE = 61732;
inline constexpr int AFX_IDP_FAILED_IO_ERROR_READ = 61733;
inline constexpr int AFX_IDP_FAILED_IO_ERROR_WRITE = 61734;
} // namespace ids

} // namespace tembrel

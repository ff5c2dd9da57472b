/*
 * Describes every dialog and child page as compile-time data: each control is a ControlTemplate
 * row giving its id, kind, text, position and size, and optionally style bits, an icon resource id
 * and a combo box's item list. Item lists and shared control groups are declared first, and Joined
 * appends a shared group to a page's own rows. Popup and Child wrap a row array into a
 * DialogTemplate with the one font used everywhere, popups with a caption and children without.
 * All templates sit in one array sorted by id, which a static_assert checks and FindDialogTemplate
 * searches.
 */
#include "res/dialog_templates.h"

#include "res/resource_ids.h"

#include <algorithm>
#include <array>

namespace tembrel {
namespace {

using K = ControlKind;
using namespace ids;

// Every template gets this family through Popup and Child, so changing it here changes all dialogs
// at once.
constexpr std::string_view kFontFamily = "宋体";
// Point size paired with kFontFamily in every template.
constexpr int kFontPointSize = 9;

// Style of the single-line edit fields; kMessageText adds MultiLine to it, while the quick-send
// and separated edits use their own mix without AutoHScroll.
constexpr unsigned kEdit = cs::Border | cs::AutoHScroll;
// Check boxes carry only AutoCheck, and kRadio has the same value, so a row's kind, not its style,
// tells a check box from a radio button.
constexpr unsigned kCheck = cs::AutoCheck;
// Radios after the first of their set take this plain style and join the set the first one opened.
constexpr unsigned kRadio = cs::AutoCheck;
// Only the first radio of each exclusive set takes this; the radios after it, up to the next row
// that carries Group, belong to the same set.
constexpr unsigned kFirstRadio = cs::AutoCheck | cs::Group;

// Item lists reach a combo box through the last field of its row; these two serve the filter
// rules' action combos.
constexpr std::array<std::string_view, 2> kActionItems{"显示", "不显示"};
// Comparisons offered by the two length rules of the filter page.
constexpr std::array<std::string_view, 3> kComparisonItems{"小于", "等于", "大于"};
// Parity choices for the serial page, with the no-parity entry first.
constexpr std::array<std::string_view, 3> kParityItems{"无", "偶校验", "奇校验"};
// Data bits from 5 to 8, four entries.
constexpr std::array<std::string_view, 4> kDataBitsItems{"5", "6", "7", "8"};
// Three stop-bit choices; the middle one is not a whole number, which is why the items are text.
constexpr std::array<std::string_view, 3> kStopBitsItems{"1", "1.5", "2"};
// Flow control choices, the no-flow-control entry first.
constexpr std::array<std::string_view, 3> kFlowControlItems{"无", "RTS/CTS", "XON/XOFF"};
// Preset rates for the baud combo; that combo is built with Editable, so a rate outside this list
// can be typed in.
constexpr std::array<std::string_view, 7> kBaudItems{"600", "1200", "2400", "4800", "9600", "14400", "19200"};
// In the order of the engine's enumerations; "无" first where the field can be absent.
constexpr std::array<std::string_view, 4> kLineEndingItems{"无", "CR", "LF", "CR+LF"};
// Shared by the four per-message checksum combos and the receive-check combo, so all five map the
// same index to the same algorithm.
constexpr std::array<std::string_view, 7> kChecksumItems{"无",     "累加和-8",      "异或-8",      "CRC-8",
                                                         "CRC-16/MODBUS", "CRC-16/CCITT", "CRC-32"};
// One list serves the byte order of checksums, counters and sequence numbers alike.
constexpr std::array<std::string_view, 2> kByteOrderItems{"低位在前", "高位在前"};
// Widths for the message counters and the receive sequence number; index 0 is the entry for no
// field.
constexpr std::array<std::string_view, 4> kFieldWidthItems{"无", "1字节", "2字节", "4字节"};
// Where a reply rule's pattern is matched, used only by IDC_RULE_PLACE.
constexpr std::array<std::string_view, 2> kMatchPlaceItems{"开头", "任意位置"};
// One entry per reply rule, so sixteen rules can be picked through IDC_RULE_NUMBER.
constexpr std::array<std::string_view, 16> kRuleNumberItems{"1", "2",  "3",  "4",  "5",  "6",  "7",  "8",
                                                            "9", "10", "11", "12", "13", "14", "15", "16"};

// The tab spans y 7 to 211 (7 + 204), so the button and static at y 222 sit below it; the same
// bottom row recurs in every popup here.
constexpr ControlTemplate kAboutControls[] = {
    {IDOK, K::OwnerDrawButton, "确定", 130, 222, 50, 18},
    {IDC_TAB, K::TabControl, "", 7, 7, 207, 204},
    {IDC_STATIC, K::Static, "感谢您的使用", 44, 224, 49, 8},
};

// The port-type dialog keeps the frame's layout: the two kinds of ports in a group box each.
constexpr ControlTemplate kPortTypeControls[] = {
    {IDOK, K::OwnerDrawButton, "确定", 107, 222, 50, 18},
    {IDCANCEL, K::OwnerDrawButton, "取消", 164, 222, 50, 18},
    {IDC_KIND_UDP_RECEIVE, K::RadioButton, "以太网UDP报文接收端口", 58, 38, 120, 10, kFirstRadio},
    {IDC_KIND_UDP_SEND, K::RadioButton, "以太网UDP报文发送端口", 58, 56, 120, 10, kRadio},
    {IDC_KIND_TCP_CLIENT, K::RadioButton, "以太网TCP客户端端口", 58, 94, 120, 10, kRadio},
    {IDC_KIND_TCP_SERVER, K::RadioButton, "以太网TCP服务器端口", 58, 112, 120, 10, kRadio},
    {IDC_KIND_SERIAL1, K::RadioButton, "串口1报文收发端口", 58, 150, 120, 10, kRadio},
    {IDC_KIND_SERIAL2, K::RadioButton, "串口2报文收发端口", 58, 168, 120, 10, kRadio},
    {IDC_STATIC, K::GroupBox, "以太网UDP端口", 16, 22, 189, 52, cs::Group},
    {IDC_STATIC, K::Icon, "", 23, 38, 20, 20, 0, IDI_UDP_PORT},
    {IDC_STATIC, K::GroupBox, "以太网TCP端口", 16, 78, 189, 52},
    {IDC_STATIC, K::Icon, "", 23, 94, 20, 20, 0, IDI_TCP_PORT},
    {IDC_STATIC, K::GroupBox, "串口端口", 16, 134, 189, 52},
    {IDC_STATIC, K::Icon, "", 23, 150, 20, 20, 0, IDI_SERIAL_PORT},
    {IDC_TAB, K::TabControl, "", 7, 7, 207, 204},
    {IDC_STATIC, K::Static, "请选择端口类型", 17, 222, 73, 8},
};

// Popup for a UDP receive port: a port edit, then the multicast group with its check box and
// address field. IDC_RECEIVE_PORT is reused by the TCP server page, so code reading that id serves
// both.
constexpr ControlTemplate kReceiveSettingsControls[] = {
    {IDOK, K::OwnerDrawButton, "确定", 107, 222, 50, 18},
    {IDCANCEL, K::OwnerDrawButton, "取消", 164, 222, 50, 18},
    {IDC_RECEIVE_PORT, K::Edit, "", 89, 68, 56, 14, kEdit},
    {IDC_STATIC, K::Static, "输入接收以太网UDP报文接收端口号", 58, 50, 126, 10},
    {IDC_STATIC, K::GroupBox, "端口号设置", 16, 28, 189, 62},
    {IDC_STATIC, K::Static, "端口号", 58, 71, 25, 8},
    {IDC_STATIC, K::Icon, "", 23, 43, 20, 20, 0, IDI_PORT_NUMBER},
    {IDC_STATIC, K::GroupBox, "组播设置", 16, 97, 190, 102},
    {IDC_JOIN_MULTICAST, K::CheckBox, "确认加入下面组播组", 23, 114, 88, 10, kCheck},
    {IDC_MULTICAST_GROUP, K::IpAddress, "", 68, 133, 101, 15},
    {IDC_STATIC, K::Static, "组播地址", 25, 138, 33, 8},
    {IDC_STATIC, K::Static,
     "    加入组播组后，该UDP接收端口不仅可以接收目的IP地址是本机IP地址、端口号是设定端口号的UDP报文，"
     "而且可以接收目的IP地址是设定组播地址、端口号是设定端口号的UDP报文",
     23, 157, 175, 33},
    {IDC_TAB, K::TabControl, "", 7, 7, 207, 204},
    {IDC_STATIC, K::Static, "您可以随时在线更改", 17, 222, 73, 8},
};

// A page's own controls, then a group that several pages share.
template <std::size_t N, std::size_t M>
constexpr std::array<ControlTemplate, N + M> Joined(const ControlTemplate (&own)[N], const ControlTemplate (&shared)[M])
{
    // Value-initialized so the array can be built in a constant expression; every slot is
    // overwritten by the two loops.
    std::array<ControlTemplate, N + M> all{};
    // The page's own rows keep indices 0 to N-1, so they come first in the result.
    for (std::size_t i = 0; i < N; ++i)
        all[i] = own[i];
    // Shared rows follow from index N: for the destination page, 9 own rows plus 7 send-mode rows
    // make 16, with the send-mode group box at index 9.
    for (std::size_t i = 0; i < M; ++i)
        all[N + i] = shared[i];
    // Returned by value, so each joined page holds its own copy of the shared rows.
    return all;
}

// The send mode group of the sending kinds' first pages.
constexpr ControlTemplate kSendModeControls[] = {
    {IDC_STATIC, K::GroupBox, "发送方式设置", 7, 127, 189, 54},
    {IDC_STATIC, K::Static, "选择发送方式", 15, 144, 49, 8},
    {IDC_STATIC, K::Static, "输入循环发送时间间隔", 15, 164, 81, 8},
    {IDC_SEND_INTERVAL, K::Edit, "", 105, 162, 40, 14, kEdit},
    {IDC_STATIC, K::Static, "毫秒", 156, 164, 17, 8},
    {IDC_MODE_CYCLIC, K::RadioButton, "循环", 86, 145, 32, 10, kFirstRadio},
    {IDC_MODE_SINGLE_STEP, K::RadioButton, "单步", 138, 145, 32, 10, kRadio},
};

// Rows of the UDP send destination page. The TCP client page uses the same IDC_DESTINATION_PORT
// and IDC_DESTINATION_ADDRESS ids, so code filling those two fields works on either page.
constexpr ControlTemplate kDestinationOwnControls[] = {
    {IDC_STATIC, K::GroupBox, "目的端口号设置", 7, 7, 189, 41},
    {IDC_STATIC, K::Icon, "", 13, 19, 20, 20, 0, IDI_PORT_NUMBER},
    {IDC_STATIC, K::Static, "输入目的端口号(1024-49151的整数)", 46, 18, 139, 12},
    {IDC_STATIC, K::Static, "端口号", 46, 31, 25, 8},
    {IDC_DESTINATION_PORT, K::Edit, "", 83, 29, 40, 14, kEdit},
    {IDC_STATIC, K::GroupBox, "目的IP地址设置", 7, 53, 189, 69},
    {IDC_STATIC, K::Static, "输入目的IP地址", 15, 72, 60, 10},
    {IDC_DESTINATION_ADDRESS, K::IpAddress, "", 82, 68, 106, 15},
    {IDC_STATIC, K::Static,
     "    目的IP地址若是某一组播地址,则加入该组播组的如上设定端口都能接收这端口发送的UDP报文", 13, 93,
     177, 20},
};
// Sixteen rows: the nine above, then the seven send-mode rows, which start at y 127 below the
// address group ending at y 122.
constexpr auto kDestinationPageControls = Joined(kDestinationOwnControls, kSendModeControls);

// Same layout as the destination rows plus a local port edit and its note, eleven rows in all.
constexpr ControlTemplate kTcpClientOwnControls[] = {
    {IDC_STATIC, K::GroupBox, "目的端口号设置", 7, 7, 189, 41},
    {IDC_STATIC, K::Icon, "", 13, 19, 20, 20, 0, IDI_TCP_PORT},
    {IDC_STATIC, K::Static, "输入服务器端口号(1-65535的整数)", 46, 18, 139, 12},
    {IDC_STATIC, K::Static, "端口号", 46, 31, 25, 8},
    {IDC_DESTINATION_PORT, K::Edit, "", 83, 29, 40, 14, kEdit},
    {IDC_STATIC, K::GroupBox, "目的IP地址设置", 7, 53, 189, 69},
    {IDC_STATIC, K::Static, "输入服务器IP地址", 15, 72, 64, 10},
    {IDC_DESTINATION_ADDRESS, K::IpAddress, "", 82, 68, 106, 15},
    {IDC_STATIC, K::Static, "本地端口号", 15, 96, 44, 8},
    {IDC_LOCAL_PORT, K::Edit, "", 82, 94, 40, 14, kEdit},
    {IDC_STATIC, K::Static, "0 由系统选择", 128, 96, 60, 8},
};

// Listening side: its port edit reuses IDC_RECEIVE_PORT, and it adds a local address and a client
// limit, twelve rows in all.
constexpr ControlTemplate kTcpServerOwnControls[] = {
    {IDC_STATIC, K::GroupBox, "本地端口号设置", 7, 7, 189, 41},
    {IDC_STATIC, K::Icon, "", 13, 19, 20, 20, 0, IDI_TCP_PORT},
    {IDC_STATIC, K::Static, "输入监听端口号(1-65535的整数)", 46, 18, 139, 12},
    {IDC_STATIC, K::Static, "端口号", 46, 31, 25, 8},
    {IDC_RECEIVE_PORT, K::Edit, "", 83, 29, 40, 14, kEdit},
    {IDC_STATIC, K::GroupBox, "本地IP地址设置", 7, 53, 189, 69},
    {IDC_STATIC, K::Static, "输入本地IP地址", 15, 72, 60, 10},
    {IDC_LOCAL_ADDRESS, K::IpAddress, "", 82, 68, 106, 15},
    {IDC_STATIC, K::Static, "    0.0.0.0表示本机所有IP地址", 13, 88, 177, 10},
    {IDC_STATIC, K::Static, "最多客户端数", 15, 104, 52, 8},
    {IDC_MAX_CLIENTS, K::Edit, "", 82, 102, 40, 14, kEdit},
    {IDC_STATIC, K::Static, "(1-1000)", 128, 104, 40, 8},
};

// Eleven plus seven gives 18 rows here, and twelve plus seven gives 19 for the server page; all
// three joined pages end with the same send-mode ids.
constexpr auto kTcpClientPageControls = Joined(kTcpClientOwnControls, kSendModeControls);
constexpr auto kTcpServerPageControls = Joined(kTcpServerOwnControls, kSendModeControls);

// Style of the four stored-message edits: bordered like kEdit, with MultiLine added.
constexpr unsigned kMessageText = cs::Border | cs::MultiLine | cs::AutoHScroll;

// Four message rows, each with an enable check box, a hex or ASCII pair, a text edit and a
// line-ending combo. Their ids are bare numbers, except the line-ending combos, which take
// IDC_MESSAGE_EOL 0 to 3. Each later row's check box carries Group, so the radio pair above it
// stays a set of its own.
constexpr ControlTemplate kMessagePageControls[] = {
    {IDC_STATIC, K::GroupBox, "编辑发送报文", 7, 7, 189, 174},
    {1061, K::CheckBox, "发送如下报文 格式", 12, 23, 84, 10, kCheck},
    {1062, K::RadioButton, "十六进制", 95, 23, 48, 10, kFirstRadio},
    {1072, K::RadioButton, "ASCII字符", 143, 23, 52, 10, kRadio},
    {1040, K::Edit, "", 12, 38, 116, 14, kMessageText},
    {IDC_STATIC, K::Static, "行尾", 131, 41, 17, 8},
    {IDC_MESSAGE_EOL[0], K::ComboBox, "", 150, 39, 41, 60, 0, 0, kLineEndingItems},
    {1063, K::CheckBox, "发送如下报文 格式", 12, 66, 84, 10, kCheck | cs::Group},
    {1065, K::RadioButton, "十六进制", 95, 67, 48, 10, kFirstRadio},
    {1066, K::RadioButton, "ASCII字符", 143, 67, 52, 10, kRadio},
    {1042, K::Edit, "", 12, 79, 116, 14, kMessageText},
    {IDC_STATIC, K::Static, "行尾", 131, 82, 17, 8},
    {IDC_MESSAGE_EOL[1], K::ComboBox, "", 150, 80, 41, 60, 0, 0, kLineEndingItems},
    {1064, K::CheckBox, "发送如下报文 格式", 12, 107, 84, 10, kCheck | cs::Group},
    {1067, K::RadioButton, "十六进制", 95, 108, 48, 10, kFirstRadio},
    {1068, K::RadioButton, "ASCII字符", 143, 107, 52, 10, kRadio},
    {1041, K::Edit, "", 12, 120, 116, 14, kMessageText},
    {IDC_STATIC, K::Static, "行尾", 131, 123, 17, 8},
    {IDC_MESSAGE_EOL[2], K::ComboBox, "", 150, 121, 41, 60, 0, 0, kLineEndingItems},
    {1069, K::CheckBox, "发送如下报文 格式", 12, 149, 84, 10, kCheck | cs::Group},
    {1070, K::RadioButton, "十六进制", 95, 150, 48, 10, kFirstRadio},
    {1071, K::RadioButton, "ASCII字符", 143, 150, 52, 10, kRadio},
    {1043, K::Edit, "", 12, 163, 116, 14, kMessageText},
    {IDC_STATIC, K::Static, "行尾", 131, 166, 17, 8},
    {IDC_MESSAGE_EOL[3], K::ComboBox, "", 150, 164, 41, 60, 0, 0, kLineEndingItems},
};

// The checksum and counter of each stored message, in the order of the message page.
constexpr ControlTemplate kMessageFieldsPageControls[] = {
    {IDC_STATIC, K::GroupBox, "报文1", 7, 7, 189, 42},
    {IDC_STATIC, K::Static, "校验", 12, 22, 17, 8},
    {IDC_FIELD_CHECKSUM[0], K::ComboBox, "", 31, 20, 72, 80, 0, 0, kChecksumItems},
    {IDC_STATIC, K::Static, "范围", 106, 22, 17, 8},
    {IDC_FIELD_RANGE[0], K::Edit, "", 124, 20, 22, 12, kEdit},
    {IDC_FIELD_CHECKSUM_ORDER[0], K::ComboBox, "", 148, 20, 44, 40, 0, 0, kByteOrderItems},
    {IDC_STATIC, K::Static, "计数", 12, 37, 17, 8},
    {IDC_FIELD_COUNTER_WIDTH[0], K::ComboBox, "", 31, 35, 72, 60, 0, 0, kFieldWidthItems},
    {IDC_STATIC, K::Static, "偏移", 106, 37, 17, 8},
    {IDC_FIELD_COUNTER_OFFSET[0], K::Edit, "", 124, 35, 22, 12, kEdit},
    {IDC_FIELD_COUNTER_ORDER[0], K::ComboBox, "", 148, 35, 44, 40, 0, 0, kByteOrderItems},
    {IDC_STATIC, K::GroupBox, "报文2", 7, 52, 189, 42},
    {IDC_STATIC, K::Static, "校验", 12, 67, 17, 8},
    {IDC_FIELD_CHECKSUM[1], K::ComboBox, "", 31, 65, 72, 80, 0, 0, kChecksumItems},
    {IDC_STATIC, K::Static, "范围", 106, 67, 17, 8},
    {IDC_FIELD_RANGE[1], K::Edit, "", 124, 65, 22, 12, kEdit},
    {IDC_FIELD_CHECKSUM_ORDER[1], K::ComboBox, "", 148, 65, 44, 40, 0, 0, kByteOrderItems},
    {IDC_STATIC, K::Static, "计数", 12, 82, 17, 8},
    {IDC_FIELD_COUNTER_WIDTH[1], K::ComboBox, "", 31, 80, 72, 60, 0, 0, kFieldWidthItems},
    {IDC_STATIC, K::Static, "偏移", 106, 82, 17, 8},
    {IDC_FIELD_COUNTER_OFFSET[1], K::Edit, "", 124, 80, 22, 12, kEdit},
    {IDC_FIELD_COUNTER_ORDER[1], K::ComboBox, "", 148, 80, 44, 40, 0, 0, kByteOrderItems},
    {IDC_STATIC, K::GroupBox, "报文3", 7, 97, 189, 42},
    {IDC_STATIC, K::Static, "校验", 12, 112, 17, 8},
    {IDC_FIELD_CHECKSUM[2], K::ComboBox, "", 31, 110, 72, 80, 0, 0, kChecksumItems},
    {IDC_STATIC, K::Static, "范围", 106, 112, 17, 8},
    {IDC_FIELD_RANGE[2], K::Edit, "", 124, 110, 22, 12, kEdit},
    {IDC_FIELD_CHECKSUM_ORDER[2], K::ComboBox, "", 148, 110, 44, 40, 0, 0, kByteOrderItems},
    {IDC_STATIC, K::Static, "计数", 12, 127, 17, 8},
    {IDC_FIELD_COUNTER_WIDTH[2], K::ComboBox, "", 31, 125, 72, 60, 0, 0, kFieldWidthItems},
    {IDC_STATIC, K::Static, "偏移", 106, 127, 17, 8},
    {IDC_FIELD_COUNTER_OFFSET[2], K::Edit, "", 124, 125, 22, 12, kEdit},
    {IDC_FIELD_COUNTER_ORDER[2], K::ComboBox, "", 148, 125, 44, 40, 0, 0, kByteOrderItems},
    {IDC_STATIC, K::GroupBox, "报文4", 7, 142, 189, 42},
    {IDC_STATIC, K::Static, "校验", 12, 157, 17, 8},
    {IDC_FIELD_CHECKSUM[3], K::ComboBox, "", 31, 155, 72, 80, 0, 0, kChecksumItems},
    {IDC_STATIC, K::Static, "范围", 106, 157, 17, 8},
    {IDC_FIELD_RANGE[3], K::Edit, "", 124, 155, 22, 12, kEdit},
    {IDC_FIELD_CHECKSUM_ORDER[3], K::ComboBox, "", 148, 155, 44, 40, 0, 0, kByteOrderItems},
    {IDC_STATIC, K::Static, "计数", 12, 172, 17, 8},
    {IDC_FIELD_COUNTER_WIDTH[3], K::ComboBox, "", 31, 170, 72, 60, 0, 0, kFieldWidthItems},
    {IDC_STATIC, K::Static, "偏移", 106, 172, 17, 8},
    {IDC_FIELD_COUNTER_OFFSET[3], K::Edit, "", 124, 170, 22, 12, kEdit},
    {IDC_FIELD_COUNTER_ORDER[3], K::ComboBox, "", 148, 170, 44, 40, 0, 0, kByteOrderItems},
};

// The receive checks and the automatic replies; the rule number chooses which rule the fields
// below it show.
constexpr ControlTemplate kReplyPageControls[] = {
    {IDC_STATIC, K::GroupBox, "接收检查", 7, 7, 189, 48},
    {IDC_STATIC, K::Static, "校验", 12, 22, 17, 8},
    {IDC_CHECK_ALGORITHM, K::ComboBox, "", 31, 20, 72, 80, 0, 0, kChecksumItems},
    {IDC_STATIC, K::Static, "范围", 106, 22, 17, 8},
    {IDC_CHECK_RANGE, K::Edit, "", 124, 20, 22, 12, kEdit},
    {IDC_CHECK_ORDER, K::ComboBox, "", 148, 20, 44, 40, 0, 0, kByteOrderItems},
    {IDC_STATIC, K::Static, "序号", 12, 39, 17, 8},
    {IDC_SEQ_WIDTH, K::ComboBox, "", 31, 37, 72, 60, 0, 0, kFieldWidthItems},
    {IDC_STATIC, K::Static, "偏移", 106, 39, 17, 8},
    {IDC_SEQ_OFFSET, K::Edit, "", 124, 37, 22, 12, kEdit},
    {IDC_SEQ_ORDER, K::ComboBox, "", 148, 37, 44, 40, 0, 0, kByteOrderItems},
    {IDC_STATIC, K::GroupBox, "自动应答", 7, 60, 189, 82},
    {IDC_STATIC, K::Static, "规则", 12, 75, 17, 8},
    {IDC_RULE_NUMBER, K::ComboBox, "", 31, 73, 30, 100, 0, 0, kRuleNumberItems},
    {IDC_STATIC, K::Static, "延时", 100, 75, 17, 8},
    {IDC_RULE_DELAY, K::Edit, "", 119, 73, 26, 12, kEdit},
    {IDC_STATIC, K::Static, "毫秒", 148, 75, 17, 8},
    {IDC_STATIC, K::Static, "匹配", 12, 92, 17, 8},
    {IDC_RULE_PATTERN, K::Edit, "", 31, 90, 114, 12, kEdit},
    {IDC_RULE_PLACE, K::ComboBox, "", 148, 90, 44, 40, 0, 0, kMatchPlaceItems},
    {IDC_STATIC, K::Static, "应答", 12, 108, 17, 8},
    {IDC_RULE_HEX, K::RadioButton, "十六进制", 31, 107, 46, 10, kFirstRadio},
    {IDC_RULE_ASCII, K::RadioButton, "ASCII字符", 78, 107, 50, 10, kRadio},
    {IDC_STATIC, K::Static, "行尾", 130, 108, 17, 8, cs::Group},
    {IDC_RULE_EOL, K::ComboBox, "", 148, 106, 44, 60, 0, 0, kLineEndingItems},
    {IDC_RULE_REPLY, K::Edit, "", 12, 123, 180, 14, kEdit},
    {IDC_STATIC, K::Static, "无应答超时", 12, 150, 42, 8},
    {IDC_NO_REPLY_TIMEOUT, K::Edit, "", 56, 148, 34, 12, kEdit},
    {IDC_STATIC, K::Static, "毫秒", 93, 150, 17, 8},
    {IDC_IMPORT_MESSAGES, K::OwnerDrawButton, "导入…", 12, 168, 50, 14, cs::Group},
    {IDC_EXPORT_MESSAGES, K::OwnerDrawButton, "导出…", 66, 168, 50, 14},
};

// The send settings popup is only a frame of buttons, tab and note; the pages that appear in the
// tab are separate child templates in kTemplates.
constexpr ControlTemplate kSendSettingsControls[] = {
    {IDOK, K::OwnerDrawButton, "确定", 107, 222, 50, 18},
    {IDCANCEL, K::OwnerDrawButton, "取消", 164, 222, 50, 18},
    {IDC_TAB, K::TabControl, "", 7, 7, 207, 204},
    {IDC_STATIC, K::Static, "您可以随时在线更改", 17, 222, 73, 8},
};

// Same frame as the send popup, but with its own tab id, IDC_TAB_DISPLAY.
constexpr ControlTemplate kDisplaySettingsControls[] = {
    {IDOK, K::OwnerDrawButton, "确定", 107, 222, 50, 18},
    {IDCANCEL, K::OwnerDrawButton, "取消", 164, 222, 50, 18},
    {IDC_TAB_DISPLAY, K::TabControl, "", 7, 7, 207, 204},
    {IDC_STATIC, K::Static, "您可以随时在线更改", 17, 222, 73, 8},
};

// The format radios come first; the group box after them carries Group, which closes the hex or
// ASCII set before the check boxes.
constexpr ControlTemplate kDisplayPageControls[] = {
    {IDC_STATIC, K::GroupBox, "选择显示报文格式", 7, 7, 189, 34},
    {IDC_FORMAT_HEX, K::RadioButton, "十六进制", 28, 24, 48, 10, kFirstRadio},
    {IDC_FORMAT_ASCII, K::RadioButton, "ASCII字符", 114, 24, 52, 10, kRadio},
    {IDC_STATIC, K::GroupBox, "选择显示附加信息", 7, 48, 189, 133, cs::Group},
    {IDC_STATIC, K::Icon, "", 16, 63, 20, 20, 0, IDI_EXTRA_INFO},
    {IDC_SHOW_TIME, K::CheckBox, "显示时标(收到报文时本机时间)", 50, 91, 128, 10, kCheck},
    {IDC_SHOW_SENDER, K::CheckBox, "显示发送方IP地址", 50, 109, 137, 10, kCheck},
    {IDC_HIDE_SERIAL_SENT, K::CheckBox, "不显示串口发送报文", 50, 127, 88, 10, kCheck},
    {IDC_HIDE_SERIAL_MARKS, K::CheckBox, "不显示串口报文收发提示", 50, 145, 104, 10, kCheck},
    {IDC_NO_DISPLAY_LIMIT, K::CheckBox, "取消报文显示总数限制", 50, 73, 96, 10, kCheck},
    // Six boxes share the group: 18 units apart instead of 22.
    {IDC_SHOW_ALL_MESSAGES, K::CheckBox, "显示全部报文", 50, 163, 137, 10, kCheck},
};

// Style of the filter page's combos, the only combos here built with Sorted.
constexpr unsigned kRuleCombo = cs::Editable | cs::Sorted;

// Three filter rules: two on message length and one on the value of the byte at an index. The rows
// are not in screen order; their coordinates alone place them.
constexpr ControlTemplate kFilterPageControls[] = {
    {IDC_STATIC, K::GroupBox, "过滤规则", 7, 7, 189, 174},
    {IDC_RULE1_ACTION, K::ComboBox, "", 12, 47, 42, 45, kRuleCombo, 0, kActionItems},
    {IDC_STATIC, K::Static, "长度", 56, 49, 17, 8},
    {IDC_RULE1_ENABLED, K::CheckBox, "下列关于长度的过滤规则1有效", 13, 26, 124, 10, kCheck},
    {IDC_RULE1_COMPARISON, K::ComboBox, "", 76, 47, 33, 45, kRuleCombo, 0, kComparisonItems},
    {IDC_STATIC, K::Static, "的报文", 150, 49, 25, 8},
    {IDC_RULE2_ENABLED, K::CheckBox, "下列关于长度的过滤规则2有效", 12, 78, 124, 10, kCheck},
    {IDC_RULE2_ACTION, K::ComboBox, "", 12, 97, 42, 46, kRuleCombo, 0, kActionItems},
    {IDC_STATIC, K::Static, "长度", 56, 99, 17, 8},
    {IDC_RULE2_COMPARISON, K::ComboBox, "", 76, 97, 33, 43, kRuleCombo, 0, kComparisonItems},
    {IDC_STATIC, K::Static, "的报文", 169, 149, 25, 8},
    {IDC_RULE3_ENABLED, K::CheckBox, "下列关于字节内容的过滤规则3有效", 12, 129, 140, 10, kCheck},
    {IDC_RULE3_ACTION, K::ComboBox, "", 11, 147, 42, 38, kRuleCombo, 0, kActionItems},
    {IDC_RULE1_LENGTH, K::Edit, "", 113, 47, 33, 13, kEdit},
    {IDC_RULE2_LENGTH, K::Edit, "", 112, 96, 33, 13, kEdit},
    {IDC_STATIC, K::Static, "第", 57, 149, 9, 8},
    {IDC_RULE3_INDEX, K::Edit, "", 67, 147, 24, 13, kEdit},
    {IDC_STATIC, K::Static, "字节值等于", 92, 150, 41, 8},
    {IDC_RULE3_VALUE, K::Edit, "", 133, 147, 33, 13, kEdit},
    {IDC_STATIC, K::Static, "的报文", 149, 99, 25, 8},
    {IDC_STATIC, K::Static, "(10进制)", 116, 64, 33, 8},
    {IDC_STATIC, K::Static, "(10进制)", 114, 111, 33, 8},
    {IDC_STATIC, K::Static, "(10进制)", 132, 163, 33, 8},
    {IDC_STATIC, K::Static, "(10进制)", 65, 162, 33, 8},
};

// The device field (right of the lists) is this system's addition: a line is a device node here.
// The device has a row of its own across the group, wide enough for a by-id path's start;
// flow control sits beside the framing.
constexpr ControlTemplate kSerialPageControls[] = {
    {IDC_STATIC, K::Static, "串口设备", 14, 22, 33, 8},
    {IDC_SERIAL_DEVICE, K::ComboBox, "", 50, 20, 140, 80, cs::Editable},
    {IDC_STATIC, K::Icon, "", 14, 44, 20, 20, 0, IDI_SERIAL_SETTINGS},
    {IDC_STATIC, K::Static, "波特率", 43, 42, 25, 8},
    {IDC_STATIC, K::Static, "BPS", 134, 43, 13, 8},
    {IDC_STATIC, K::Static, "校验方式", 43, 68, 33, 8},
    {IDC_STATIC, K::Static, "数据位", 43, 86, 25, 8},
    {IDC_STATIC, K::Static, "停止位", 43, 104, 25, 8},
    {IDC_PARITY, K::ComboBox, "", 81, 66, 48, 42, 0, 0, kParityItems},
    {IDC_DATA_BITS, K::ComboBox, "", 81, 84, 48, 46, 0, 0, kDataBitsItems},
    {IDC_STOP_BITS, K::ComboBox, "", 81, 102, 48, 44, 0, 0, kStopBitsItems},
    {IDC_STATIC, K::Static, "流控方式", 138, 68, 40, 8},
    {IDC_FLOW_CONTROL, K::ComboBox, "", 138, 84, 52, 44, 0, 0, kFlowControlItems},
    {IDC_STATIC, K::GroupBox, "串口参数设置", 7, 7, 189, 114},
    {IDC_STATIC, K::GroupBox, "发送方式设置", 7, 127, 189, 54},
    {IDC_STATIC, K::Static, "选择发送方式", 15, 145, 49, 8},
    {IDC_MODE_CYCLIC, K::RadioButton, "循环", 86, 145, 32, 10, kFirstRadio},
    {IDC_MODE_SINGLE_STEP, K::RadioButton, "单步", 138, 145, 32, 10, kRadio},
    {IDC_STATIC, K::Static, "输入循环发送时间间隔", 15, 164, 81, 8},
    {IDC_SEND_INTERVAL, K::Edit, "", 105, 162, 40, 14, kEdit | cs::Group},
    {IDC_STATIC, K::Static, "毫秒", 156, 164, 17, 8},
    {IDC_BAUD_RATE, K::ComboBox, "", 81, 40, 48, 78, cs::Editable, 0, kBaudItems},
    {IDC_STATIC, K::Static, "(可以手动修改)", 77, 55, 57, 8},
};

// Static text only; every row uses IDC_STATIC, so no control here is addressed by its own id.
constexpr ControlTemplate kHelpPageControls[] = {
    {IDC_STATIC, K::GroupBox, "建立到关闭一个端口的过程", 7, 7, 189, 67},
    {IDC_STATIC, K::Static, "选择菜单【端口】->【新建】", 14, 18, 105, 8},
    {IDC_STATIC, K::Static, "选择新建端口类型->设置端口参数", 14, 29, 121, 8},
    {IDC_STATIC, K::Static, "若是发送端口则按下【发送】按钮发送报文", 14, 40, 153, 8},
    {IDC_STATIC, K::Static, "按【设置】和【显示】可修改端口参数和显示方式", 14, 51, 177, 8},
    {IDC_STATIC, K::Static, "按下【关闭】按钮或关闭子窗口关闭端口", 14, 62, 145, 8},
    {IDC_STATIC, K::GroupBox, "常用快捷键", 7, 78, 189, 103},
    {IDC_STATIC, K::Static, "Ctrl+N 新建端口", 16, 89, 61, 8},
    {IDC_STATIC, K::Static, "F1 帮助", 16, 99, 29, 8},
    {IDC_STATIC, K::Static, "F2 隐藏程序到System Tray", 16, 109, 101, 8},
    {IDC_STATIC, K::Static, "F4 端口参数设置", 16, 119, 61, 8},
    {IDC_STATIC, K::Static, "F5 显示参数设置", 16, 129, 61, 8},
    {IDC_STATIC, K::Static, "Ctrl+F6  各端口窗口间切换", 16, 139, 101, 8},
    {IDC_STATIC, K::Static, "F8 暂停显示", 16, 149, 45, 8},
    {IDC_STATIC, K::Static, "F10 循环或单步发送", 16, 159, 73, 8},
    {IDC_STATIC, K::Static, "F11 全屏或取消全屏显示", 16, 169, 89, 8},
};

// An icon, text lines and a multi-line licence static whose lines are split by embedded newlines
// inside one string.
constexpr ControlTemplate kVersionPageControls[] = {
    {IDC_STATIC, K::GroupBox, "版本版权", 7, 7, 189, 75},
    {IDC_STATIC, K::Icon, "", 14, 18, 20, 20, 0, IDI_APPLICATION_ICON},
    {IDC_STATIC, K::Static, "tembrel-岚栖2.5正式版", 46, 26, 101, 8},
    {IDC_STATIC, K::Static, "版权所有 tembrel", 46, 40, 65, 8},
    {IDC_STATIC, K::Static, "主页:tembrel.example.org", 46, 54, 121, 8},
    {IDC_STATIC, K::Static, "邮件:dev@example.org", 46, 68, 85, 8},
    {IDC_STATIC, K::GroupBox, "使用许可", 7, 86, 189, 95},
    {IDC_STATIC, K::Static,
     "如不同意下列任何一条，请勿使用本程序。\n"
     "1.本版本授权最终用户使用。\n"
     "2.不得对本程序进行反向工程、跟踪或修改其外观。\n"
     "3.可以自由传播，但不得收费或用于商业目的。\n"
     "4.本程序免费提供，不附带任何担保，作者不对因使用本程序造成的任何损失承担责任。",
     12, 99, 176, 73},
};

// A child bar of 157 by 43 units. The ASCII and hex radios form one set, closed by the Group on
// the send-now button; the line-ending combo and the target combo each begin a new group.
constexpr ControlTemplate kQuickSendControls[] = {
    {IDC_QUICK_SEND_TEXT, K::Edit, "", 2, 2, 40, 25, cs::Border | cs::MultiLine | cs::WantReturn},
    {IDC_QUICK_SEND_ASCII, K::RadioButton, "ASCII", 46, 2, 32, 10, kFirstRadio},
    {IDC_QUICK_SEND_HEX, K::RadioButton, "16进制", 80, 2, 38, 10, kRadio},
    {IDC_QUICK_SEND_NOW, K::OwnerDrawButton, "立即发送", 46, 14, 50, 13, cs::Group},
    {IDC_QUICK_SEND_ON_ENTER, K::CheckBox, "回车发送有效", 98, 16, 58, 10, kCheck},
    {IDC_QUICK_SEND_EOL, K::ComboBox, "", 120, 1, 36, 60, cs::Group, 0, kLineEndingItems},
    // A TCP server's: where sends go, a row of its own. Hidden on every other port.
    {IDC_QUICK_SEND_TARGET, K::ComboBox, "", 46, 29, 110, 60, cs::Group},
};

// One edit covering the whole 159 by 75 child exactly, starting at its origin.
constexpr ControlTemplate kSeparatedSendControls[] = {
    {IDC_SEPARATED_TEXT, K::Edit, "", 0, 0, 159, 75, cs::Border | cs::MultiLine | cs::WantReturn},
};

// Popups get a caption and false for the flag that follows the size.
constexpr DialogTemplate Popup(int id, std::string_view caption, int cx, int cy,
                               std::span<const ControlTemplate> controls)
{
    // Field order: id, caption, width, height, flag, point size, family, controls. The span points
    // into a namespace-scope array, so it stays valid for the whole program.
    return {id, caption, cx, cy, false, kFontPointSize, kFontFamily, controls};
}

// Children get an empty caption and true for that flag; each child page here is 203 by 188,
// against the 207 by 204 tab of the popups.
constexpr DialogTemplate Child(int id, int cx, int cy, std::span<const ControlTemplate> controls)
{
    // The braces in the caption slot give an empty caption.
    return {id, {}, cx, cy, true, kFontPointSize, kFontFamily, controls};
}

// Sorted by id.
constexpr std::array kTemplates{
    Popup(IDD_ABOUTBOX, "关于 tembrel", 221, 247, kAboutControls),
    Popup(IDD_PORT_TYPE, "选择建立新端口类型", 221, 247, kPortTypeControls),
    Popup(IDD_RECEIVE_SETTINGS, "以太网UDP报文接收参数设置", 221, 247, kReceiveSettingsControls),
    Child(IDD_DESTINATION_PAGE, 203, 188, kDestinationPageControls),
    Child(IDD_MESSAGE_PAGE, 203, 188, kMessagePageControls),
    Popup(IDD_SEND_SETTINGS, "报文发送参数", 221, 247, kSendSettingsControls),
    Popup(IDD_DISPLAY_SETTINGS, "报文显示设置", 221, 247, kDisplaySettingsControls),
    Child(IDD_DISPLAY_PAGE, 203, 188, kDisplayPageControls),
    Child(IDD_FILTER_PAGE, 203, 188, kFilterPageControls),
    Child(IDD_SERIAL_PAGE, 203, 188, kSerialPageControls),
    Child(IDD_HELP_PAGE, 203, 188, kHelpPageControls),
    Child(IDD_VERSION_PAGE, 203, 188, kVersionPageControls),
    Child(IDD_QUICK_SEND, 157, 43, kQuickSendControls),
    Child(IDD_SEPARATED_SEND, 159, 75, kSeparatedSendControls),
    Child(IDD_REPLY_PAGE, 203, 188, kReplyPageControls),
    Child(IDD_MESSAGE_FIELDS_PAGE, 203, 188, kMessageFieldsPageControls),
    Child(IDD_TCP_CLIENT_PAGE, 203, 188, kTcpClientPageControls),
    Child(IDD_TCP_SERVER_PAGE, 203, 188, kTcpServerPageControls),
};
// Looked up by binary search.
static_assert(std::is_sorted(kTemplates.begin(), kTemplates.end(),
                             [](const DialogTemplate& a, const DialogTemplate& b) { return a.id < b.id; }));

} // namespace

// Returns a pointer into the static table, valid for the program's life, or nullptr for an id that
// has no template.
const DialogTemplate* FindDialogTemplate(int id)
{
    // lower_bound yields the first template whose id is not below the key, which is correct only
    // because the static_assert proves the table sorted.
    const auto it = std::lower_bound(kTemplates.begin(), kTemplates.end(), id,
                                     [](const DialogTemplate& t, int key) { return t.id < key; });
    // The search can stop on a template with a larger id, or run to the end when the key exceeds
    // every id; both cases return nullptr.
    return (it != kTemplates.end() && it->id == id) ? &*it : nullptr;
}

} // namespace tembrel

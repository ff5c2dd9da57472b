/*
 * Holds every numbered text as a compile-time array of (number, UTF-8 text) pairs, and looks a
 * number up by binary search. Two static_asserts keep the array sorted and its numbers unique. As
 * a result, a string inserted out of order or twice stops the build instead of making lookups
 * miss. A lookup returns a view into static storage that stays valid for the whole run, and an
 * unknown number yields an empty view. Placeholders such as %1 are left in the texts for the
 * callers to fill.
 */
#include "string_table.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace tembrel {
namespace {

using Entry = std::pair<int, std::string_view>;

// Sorted by number (checked below). A command's string is its prompt: the status bar text
// before "\n", the tooltip and toolbar button text after it.
constexpr Entry kStrings[] = {
    {104, "Windows 通信端口初始化失败。"},
    // Document template: window title, document name, new-file name, filter, extension.
    {128, "\ndata\ndata\ndata 文件 (*.txt)\n.txt"},

    // Command prompts.
    {32776, "端口参数设置(F4)\n设置"},
    {32782, "关闭端口\n关闭"},
    {32787, "显示参数设置(F5)\n显示"},
    {32789, "清除显示报文\n清除"},
    {32790, "暂停报文显示(F8)\n暂停"},
    {32791, "发送数据(F10)\n发送"},
    {32792, "全屏显示窗口(F11)\n全屏"},
    {32795, "恢复显示视窗\n恢复"},
    {32796, "隐藏程序到System Tray(F2)\n隐藏"},
    {32812, "隐藏或显示发送栏\n显隐发送栏"},
    {32815, "分开显示发送接收报文\n分离"},
    {32816, "清除分离发送栏中的显示报文"},
    {32817, "把端口收发的每一个报文记录到文件(pcapng 或文本记录)；记录时再按一次停止\n记录报文…"},

    // Framework strings: application name, idle prompt, standard command prompts.
    {57344, "tembrel"},
    {57345, "就绪"},
    {57600, "建立新端口\n新建"},
    {57601, "打开一个文本文件到新端口窗口\n打开"},
    {57603, "保存显示报文到文本文件(按下右方下拉箭头弹出【另存】按钮)\n保存"},
    {57604, "将显示报文以一个新文本文件保存\n另存"},
    {57634, "复制选定内容并将其放到剪贴板上\n复制"},
    {57635, "剪切选定内容并将其放到剪贴板上\n剪切"},
    {57637, "插入剪贴板内容\n粘贴"},
    {57643, "撤消最后一步操作\n撤消"},
    {57649, "将图标排列在窗口底部\n排列图标"},
    {57650, "排列窗口成相互重叠\n层叠窗口"},
    {57651, "排列窗口成互不重叠\n平铺窗口"},
    {57652, "垂直排列窗口成互不重叠\n并列"},
    {57664, "显示程序信息，版本号和版权\n关于"},
    {57665, "退出应用程序；提示保存文档\n退出"},
    {57680, "切换到下一个窗格\n下一窗格"},
    {57681, "切换回前一个窗格\n前一窗格"},
    {59392, "显示或隐藏工具栏\n显隐工具栏"},
    {59393, "显示或隐藏状态栏\n显隐状态栏"},

    // The program's own texts.
    {61216, "以太网UDP报文接收端口-接收端口号 "},
    {61217, "tembrel-岚栖2.5正式版"},
    {61218, "初始化接收UDP SOCKET失败!端口将被关闭，请重新设置端口参数。"},
    {61220, "端口类型"},
    {61221, "UDP接收"},
    {61222, "建议使用在1024到49151之间的端口号!"},
    {61223, "发送报文"},
    {61224, "UDP发送"},
    {61225, " 加入组播组 "},
    {61226, " 未加入组播组"},
    {61227, "本机IP地址"},
    {61228, "建立端口数"},
    {61230, "缓存"},
    {61233, "过滤规则"},
    {61234, "显示内容"},
    {61235, "等于"},
    {61236, "大于"},
    {61238, "显示"},
    {61240, "以太网UDP报文发送端口-目的端口号"},
    {61241, " 目的IP地址 "},
    {61242, "初始化发送socket失败!端口将被关闭，请重新设置端口参数。"},
    {61244, "串口收发COM"},
    {61245, " 波特率 "},
    {61246, " 校验方式 "},
    {61247, "初始化串口失败！端口将被关闭，请重新设置端口参数。"},
    {61249, "串口参数"},
    {61250, "无校验"},
    {61251, "偶校验"},
    {61252, "奇校验"},
    {61253, "全屏显示"},
    {61254, "左键单击恢复或右键单击弹出菜单"},
    {61255, "帮助"},
    {61256, "版本"},
    {61257, "不限缓存"},
    {61258, "限制缓存"},
    {61261, "加入组播失败！"},
    {61262, "快捷发送"},
    {61263, "分离显示发送报文"},
    {61290, "串口已被其他程序占用"},
    {61291, "串口已断开！"},
    {61292, "（%1 字节未发出）"},
    {61293, " （已断开）"},
    {61294, "串口已重新连接。"},
    {61295, "设备重新出现时端口将自动重新连接。"},
    {61296, "收到 %1"},
    {61297, "发出 %1"},
    {61298, "未显示 %1"},
    // The losses are indented under their sum with ideographic spaces.
    {61299, "收到 %1\n发出 %2\n显示 %3\n未显示 %4（显示只是取样，报文未丢失）\n丢失 %5\n\u3000超长截断 %6\n"
            "\u3000内核接收缓冲区溢出 %7\n\u3000记录未能写入 %8\n记录 %9"},
    {61300, "记录中 %1"},
    {61301, "记录中 %1 丢失 %2"},
    {61302, "记录失败"},
    {61303, "正在记录到 %1"},
    {61304, "写入失败：%1"},
    {61305, "pcapng 文件 (*.pcapng)"},
    {61306, "文本记录 (*.txt *.log)"},
    {61307, "无法建立记录文件 %1。"},
    {61308, "丢失 %1"},
    {61309, "无法读取 %1，它不是普通文件。"},
    {61320, "无权限：请将用户加入 dialout 组"},

    // Framework messages: documents and files.
    {61696, "%1\n文件名无效。"},
    {61697, "打开文档失败。"},
    {61698, "保存文档失败。"},
    {61699, "是否保存对 %1 的修改?"},
    {61700, "建立空文档失败。"},
    {61701, "该文件太大，无法打开。"},
    // Framework messages: dialog data exchange.
    {61712, "请键入一个整数。"},
    {61713, "请键入一个数。"},
    {61714, "“请填入一个在%1和%2之间的整数。”"},
    {61715, "请键入一个在 %1 和 %2 之间的数。"},
    {61716, "请键入不多于 %1 个字符。"},
    {61717, "请选择一个按钮。"},
    {61718, "请键入一个在 0 和 255 之间的整数。"},
    {61719, "请键入一个正整数。"},
    // Framework messages: file errors.
    {61728, "非预期的文件格式。"},
    {61729, "%1\n找不到该文件。\n请检查给出的路径和文件名是否正确。"},
    {61730, "目标磁盘已满。"},
    {61731, "无法读取 %1，该文件已被其他程序打开。"},
    {61732, "无法写入 %1，该文件为只读或已被其他程序打开。"},
    {61733, "读取 %1 时发生意外错误。"},
    {61734, "写入 %1 时发生意外错误。"},
};

// Compares numbers only, so lower_bound can search with a probe whose text is empty.
constexpr bool ById(const Entry& a, const Entry& b) { return a.first < b.first; }
// std::is_sorted is constexpr from C++20 on, so the order of the table is checked at compile time.
static_assert(std::is_sorted(std::begin(kStrings), std::end(kStrings), ById),
              "the string table must stay sorted by number");
// Because the array is sorted, any repeated number would sit next to its twin, so one
// adjacent_find over the whole table catches every duplicate.
static_assert(std::adjacent_find(std::begin(kStrings), std::end(kStrings),
                                 [](const Entry& a, const Entry& b) { return a.first == b.first; }) ==
                  std::end(kStrings),
              "a string number may appear only once");

} // namespace

std::string_view LoadResourceString(int id)
{
    // For example, id 57345 lands on {57345, "就绪"} and matches. Id 57346 lands on the 57600 entry,
    // so the numbers differ and the result is empty. An id above 61734 gives end().
    const auto* it = std::lower_bound(std::begin(kStrings), std::end(kStrings), Entry{id, {}}, ById);
    return (it != std::end(kStrings) && it->first == id) ? it->second : std::string_view{};
}

} // namespace tembrel

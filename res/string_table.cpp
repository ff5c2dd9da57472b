#include "string_table.h"

#include <algorithm>
#include <array>
#include <utility>

namespace tembrel {
namespace {

// Sorted by number.
constexpr std::array<std::pair<int, std::string_view>, 9> kStrings{{
    {57344, "tembrel"},
    {61218, "初始化接收UDP SOCKET失败!端口将被关闭，请重新设置端口参数。"},
    {61235, "等于"},
    {61236, "大于"},
    {61238, "显示"},
    {61242, "初始化发送socket失败!端口将被关闭，请重新设置端口参数。"},
    {61247, "初始化串口失败！端口将被关闭，请重新设置端口参数。"},
    {61261, "加入组播失败！"},
    {61262, "快捷发送"},
}};

} // namespace

std::string_view LoadResourceString(int id)
{
    const auto it = std::lower_bound(kStrings.begin(), kStrings.end(), id,
                                     [](const auto& entry, int key) { return entry.first < key; });
    return (it != kStrings.end() && it->first == id) ? it->second : std::string_view{};
}

} // namespace tembrel

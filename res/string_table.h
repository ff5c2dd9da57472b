#pragma once
// The string table of the resource script: every numbered text the program shows, in UTF-8.
// Plain C++ so that the engine and tembrel-cli use the same texts as the desktop program.

#include <string_view>

namespace tembrel {

// The text of string `id`, or an empty view when the table has no such string.
std::string_view LoadResourceString(int id);

// Resource numbers the engine refers to by name.
namespace ids {
inline constexpr int IDS_APP_TITLE = 57344;            // message box caption
inline constexpr int IDS_RECEIVE_SOCKET_FAILED = 61218;
inline constexpr int IDS_WORD_EQUAL = 61235;
inline constexpr int IDS_WORD_GREATER = 61236;
inline constexpr int IDS_WORD_SHOW = 61238;
inline constexpr int IDS_SEND_SOCKET_FAILED = 61242;
inline constexpr int IDS_SERIAL_OPEN_FAILED = 61247;
inline constexpr int IDS_JOIN_MULTICAST_FAILED = 61261;
} // namespace ids

} // namespace tembrel

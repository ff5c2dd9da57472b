#pragma once
// The display's text is in the system's code page (GBK); the string table is in UTF-8.
// For the few texts of the program's own that the engine puts into the display.

#include <string>
#include <string_view>

namespace tembrel {

// `utf8` as GBK bytes; characters GBK lacks become '?'.
std::string ToDisplayCodePage(std::string_view utf8);

} // namespace tembrel

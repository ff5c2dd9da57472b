/*
 * Converts UTF-8 text to GBK with iconv in 256-byte chunks, replacing each character it cannot
 * convert, or malformed input, with '?'. When the converter cannot be opened, the input comes back
 * unchanged.
 */
#include "engine/display_code_page.h"

#include <cerrno>
#include <iconv.h>

namespace tembrel {

std::string ToDisplayCodePage(std::string_view utf8)
{
    const iconv_t converter = ::iconv_open("GBK", "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1))
        return std::string(utf8);
    std::string out;
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char buffer[256];
    while (inLeft > 0) {
        char* next = buffer;
        std::size_t room = sizeof buffer;
        const std::size_t done = ::iconv(converter, &in, &inLeft, &next, &room);
        out.append(buffer, static_cast<std::size_t>(next - buffer));
        // E2BIG only means the output buffer filled; the loop appends what was converted and
        // carries on.
        if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
            // A character GBK lacks, or broken UTF-8: skip one byte and its continuations.
            out += '?';
            // Skipping stops at the next byte that is not a UTF-8 continuation byte of the form
            // 10xxxxxx.
            do {
                ++in;
                --inLeft;
            } while (inLeft > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80);
        }
    }
    ::iconv_close(converter);
    return out;
}

} // namespace tembrel

#include "cli/line_output.h"

#include <cerrno>
#include <unistd.h>

namespace tembrel::cli {

void LineOutput::Emit(std::string_view bytes)
{
    if (bytes.empty())
        return;
    std::string_view rest = bytes;
    if (!raw_ && !started_ && rest.front() == '\n')
        rest.remove_prefix(1); // the line break that begins the first message
    started_ = true;
    while (!rest.empty()) {
        const ssize_t n = ::write(fd_, rest.data(), rest.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // stdout gone (a closed pipe): nothing more to do with the text
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
}

void LineOutput::Write(std::string_view text)
{
    if (raw_) {
        Emit(text);
        return;
    }
    std::string out;
    out.reserve(text.size() + 1);
    for (const char c : text) {
        if (heldCr_) {
            heldCr_ = false;
            if (c == '\n') {
                out += '\n';
                continue;
            }
            out += '\r';
        }
        if (c == '\r')
            heldCr_ = true;
        else
            out += c;
    }
    Emit(out);
}

void LineOutput::Finish()
{
    if (raw_)
        return;
    if (heldCr_) {
        heldCr_ = false;
        Emit("\r");
    }
    if (started_)
        Emit("\n");
}

} // namespace tembrel::cli

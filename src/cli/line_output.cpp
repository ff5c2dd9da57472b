#include "cli/line_output.h"

#include <cerrno>
#include <cstring>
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
    while (!rest.empty() && error_ == 0) {
        const ssize_t n = ::write(fd_, rest.data(), rest.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            error_ = n < 0 ? errno : EIO;
        else
            rest.remove_prefix(static_cast<std::size_t>(n));
    }
}

void LineOutput::Write(std::string_view text)
{
    if (error_ != 0)
        return;
    if (raw_) {
        Emit(text);
        return;
    }
    const std::string converted = toTerminal_ ? toTerminal_->Convert(text) : std::string(text);
    std::string out;
    out.reserve(converted.size() + 1);
    for (const char c : converted) {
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
    // A message that ends in a line break, followed by the next message's own: one break.
    if (heldLf_ && (out.empty() || out.front() != '\n'))
        out.insert(out.begin(), '\n');
    // Only a break after text: an empty message is still an empty line.
    heldLf_ = out.size() >= 2 && out.back() == '\n' && out[out.size() - 2] != '\n';
    if (heldLf_)
        out.pop_back();
    Emit(out);
}

void LineOutput::Finish()
{
    if (raw_ || error_ != 0)
        return;
    std::string rest = heldCr_ ? "\r" : "";
    heldCr_ = false;
    heldLf_ = false; // the final line feed stands for it
    if (toTerminal_)
        rest += toTerminal_->Finish();
    if (started_ || !rest.empty())
        rest += '\n';
    Emit(rest);
}

std::string OutputFailedText(int osError)
{
    return std::string("tembrel-cli: cannot write to stdout (") + std::strerror(osError) + ")\n";
}

} // namespace tembrel::cli

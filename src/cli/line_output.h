#pragma once
// Writes the display's text to a file descriptor, as it is (raw) or one message per line:
// converted from GBK to the terminal's encoding, CRLF written as LF, no empty first line, a
// final LF at the end, and no empty line after a message whose text ends in a line break
// (a device's "OK\r\n") where the next message starts in a text of its own. A failed write ends the output: what follows is dropped.

#include "cli/text_encoding.h"

#include <optional>
#include <string>
#include <string_view>

namespace tembrel::cli {

class LineOutput {
public:
    // `toTerminal` is used in line mode only.
    LineOutput(int fd, bool raw, std::optional<GbkToTerminal> toTerminal)
        : fd_(fd), raw_(raw), toTerminal_(std::move(toTerminal))
    {
    }
    void Write(std::string_view text);
    void Finish(); // the final LF, once

    // The errno of the write that failed, 0 while every write succeeded.
    int Error() const { return error_; }

private:
    void Emit(std::string_view bytes);

    int fd_;
    bool raw_;
    std::optional<GbkToTerminal> toTerminal_;
    bool started_ = false;  // a message was shown
    bool heldCr_ = false;   // a CR that may begin a CRLF split over two appends
    bool heldLf_ = false;   // the line break that ended the last append, shown unless the next begins with one
    int error_ = 0;
};

// The message for stdout that cannot be written, with the system's reason.
std::string OutputFailedText(int osError);

} // namespace tembrel::cli

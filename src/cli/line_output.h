#pragma once
// Writes the display's text to a file descriptor, as it is (raw) or one message per line:
// CRLF written as LF, no empty first line, a final LF at the end.

#include <string>
#include <string_view>

namespace tembrel::cli {

class LineOutput {
public:
    LineOutput(int fd, bool raw) : fd_(fd), raw_(raw) {}
    void Write(std::string_view text);
    void Finish(); // the final LF, once

private:
    void Emit(std::string_view bytes);

    int fd_;
    bool raw_;
    bool started_ = false;  // a message was shown
    bool heldCr_ = false;   // a CR that may begin a CRLF split over two appends
};

} // namespace tembrel::cli

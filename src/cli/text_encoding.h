#pragma once
// Between the terminal's character set and GBK, the engine's: the texts a user gives are
// converted to GBK before the engine sees them, and the display's GBK text is converted back
// for the terminal. iconv does the work.

#include <cstddef>
#include <iconv.h>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tembrel::cli {

// The character set of the current locale (after setlocale). The C and POSIX locales say
// plain ASCII, which nobody types Chinese in: they are taken as UTF-8.
std::string LocaleEncoding();

// One iconv conversion; closed with the object.
class Iconv {
public:
    // Nothing when iconv does not know one of the two names.
    static std::optional<Iconv> Open(const std::string& to, const std::string& from);
    Iconv(Iconv&&) noexcept = default;
    Iconv& operator=(Iconv&&) noexcept = default;

    // Converts what it can of `input` onto `output`, moving `input` past it. Returns 0 when
    // all of `input` was converted, else the errno of the stop (EILSEQ or EINVAL).
    int Convert(std::string_view& input, std::string& output);
    void Reset();

private:
    struct Closer {
        void operator()(void* handle) const;
    };
    explicit Iconv(iconv_t handle) : handle_(handle) {}
    std::unique_ptr<void, Closer> handle_;
};

// A whole text of the terminal's encoding to GBK, strictly: a byte sequence that is not
// valid in the terminal's encoding, or a character GBK does not have, is refused.
class TextToGbk {
public:
    static std::optional<TextToGbk> Open(const std::string& terminalEncoding);

    struct Result {
        std::string text;                  // the GBK bytes, when converted
        std::optional<std::size_t> failAt; // else the offset of the first bad byte
    };
    Result Convert(std::string_view text);

    const std::string& Encoding() const { return encoding_; }

private:
    TextToGbk(Iconv iconv, std::string encoding) : iconv_(std::move(iconv)), encoding_(std::move(encoding)) {}
    Iconv iconv_;
    std::string encoding_;
};

// The display's GBK stream to the terminal's encoding, chunk by chunk: a character split
// between two chunks is joined. Received bytes need not be valid GBK: a byte that is not,
// or a character the terminal's encoding lacks, shows as the replacement character
// (U+FFFD, or "?" where the encoding has none).
class GbkToTerminal {
public:
    static std::optional<GbkToTerminal> Open(const std::string& terminalEncoding);

    std::string Convert(std::string_view chunk);
    std::string Finish(); // what is left of an unfinished character

private:
    GbkToTerminal(Iconv iconv, std::string replacement)
        : iconv_(std::move(iconv)), replacement_(std::move(replacement))
    {
    }
    Iconv iconv_;
    std::string replacement_;
    std::string held_; // the start of a character whose end is in the next chunk
};

// The program's own texts (UTF-8, the string table's Chinese included) in the terminal's
// encoding, through GBK, which holds every one of them; as they are where that fails.
std::string Utf8ForTerminal(std::string_view text, const std::string& terminalEncoding);

} // namespace tembrel::cli

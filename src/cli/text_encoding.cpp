/*
 * Converts text between the terminal's character set and GBK through iconv. Iconv owns one handle
 * and converts through a 4 KiB buffer, looping while the buffer fills. TextToGbk converts a whole
 * text at once and refuses it at the first bad byte. GbkToTerminal converts a stream chunk by
 * chunk, holds a character split between chunks and puts a replacement where bytes cannot be
 * converted. Utf8ForTerminal chains the two: UTF-8 to GBK, then GBK to the terminal.
 */
#include "cli/text_encoding.h"

#include <cerrno>
#include <langinfo.h>

namespace tembrel::cli {
namespace {

constexpr const char* Gbk = "GBK";

// The length of the GBK character that starts `bytes`, as far as its form goes: a lead byte
// 81-FE and a trail byte 40-FE other than 7F make two bytes, anything else one.
std::size_t GbkCharacterLength(std::string_view bytes)
{
    // With fewer than two bytes no pair can form, so a single byte is skipped.
    if (bytes.size() < 2)
        return 1;
    const auto lead = static_cast<unsigned char>(bytes[0]);
    const auto trail = static_cast<unsigned char>(bytes[1]);
    // Bytes B0 A1 give 2; 81 7F gives 1, so only 81 is replaced and 7F is converted again.
    return lead >= 0x81 && lead <= 0xFE && trail >= 0x40 && trail <= 0xFE && trail != 0x7F ? 2 : 1;
}

} // namespace

std::string LocaleEncoding()
{
    const std::string codeset = ::nl_langinfo(CODESET);
    if (codeset.empty() || codeset == "ANSI_X3.4-1968" || codeset == "ASCII")
        return "UTF-8";
    return codeset;
}

void Iconv::Closer::operator()(void* handle) const { ::iconv_close(static_cast<iconv_t>(handle)); }

std::optional<Iconv> Iconv::Open(const std::string& to, const std::string& from)
{
    const iconv_t handle = ::iconv_open(to.c_str(), from.c_str());
    // iconv_open reports failure as (iconv_t)-1, not as null.
    if (handle == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    return Iconv(handle);
}

int Iconv::Convert(std::string_view& input, std::string& output)
{
    char buffer[4096];
    for (;;) {
        char* in = const_cast<char*>(input.data()); // iconv does not write the input
        std::size_t inLeft = input.size();
        char* out = buffer;
        std::size_t outLeft = sizeof buffer;
        // Empty input passes a null input pointer, which asks iconv to write the shift back to the
        // initial state instead of converting.
        const bool done = ::iconv(static_cast<iconv_t>(handle_.get()), input.empty() ? nullptr : &in, &inLeft, &out,
                                  &outLeft) != static_cast<std::size_t>(-1);
        const int error = done ? 0 : errno;
        // Whatever reached the buffer is kept even when iconv stopped, so `output` holds
        // everything up to the stop.
        output.append(buffer, static_cast<std::size_t>(out - buffer));
        input.remove_prefix(input.size() - inLeft);
        // E2BIG only means the buffer was full, so the loop goes on with a fresh buffer; 0 or any
        // other stop ends the call.
        if (error != E2BIG)
            return error;
    }
}

// Null arguments return the conversion to its initial state and drop any partial state left by an
// earlier stop.
void Iconv::Reset() { ::iconv(static_cast<iconv_t>(handle_.get()), nullptr, nullptr, nullptr, nullptr); }

std::optional<TextToGbk> TextToGbk::Open(const std::string& terminalEncoding)
{
    auto iconv = Iconv::Open(Gbk, terminalEncoding);
    if (!iconv)
        return std::nullopt;
    return TextToGbk(std::move(*iconv), terminalEncoding);
}

TextToGbk::Result TextToGbk::Convert(std::string_view text)
{
    // Reset first, so that a failure in an earlier text leaves no state behind.
    iconv_.Reset();
    Result result;
    std::string_view rest = text;
    if (iconv_.Convert(rest, result.text) != 0) {
        // For "ab" followed by a bad byte, `rest` starts at that byte, so failAt is 2.
        result.failAt = text.size() - rest.size();
        result.text.clear();
        return result;
    }
    std::string_view end; // the shift back to the initial state, for encodings that have one
    iconv_.Convert(end, result.text);
    return result;
}

std::optional<GbkToTerminal> GbkToTerminal::Open(const std::string& terminalEncoding)
{
    auto iconv = Iconv::Open(terminalEncoding, Gbk);
    auto fromUtf8 = Iconv::Open(terminalEncoding, "UTF-8");
    if (!iconv || !fromUtf8)
        return std::nullopt;
    std::string replacement;
    std::string_view mark = "\xEF\xBF\xBD"; // U+FFFD
    if (fromUtf8->Convert(mark, replacement) != 0)
        replacement.assign(1, '?'); // not = "?": GCC 12 at -O3 warns falsely (-Wrestrict)
    return GbkToTerminal(std::move(*iconv), std::move(replacement));
}

std::string GbkToTerminal::Convert(std::string_view chunk)
{
    // The held start of a split character goes in front of the new chunk; held_ is cleared because
    // a moved-from string has no defined contents.
    std::string input = std::move(held_);
    held_.clear();
    input.append(chunk);
    std::string output;
    output.reserve(input.size() + input.size() / 2);
    std::string_view rest = input;
    while (!rest.empty()) {
        const int error = iconv_.Convert(rest, output);
        if (error == EINVAL) { // a character the next chunk finishes
            held_.assign(rest);
            break;
        }
        if (error != 0) {
            // An unconvertible character becomes one replacement; skipping by GbkCharacterLength
            // drops a well-formed pair whole, and Reset clears iconv's state before it goes on.
            output += replacement_;
            rest.remove_prefix(GbkCharacterLength(rest));
            iconv_.Reset();
        }
    }
    return output;
}

std::string GbkToTerminal::Finish()
{
    // A character still unfinished at the end shows as one replacement.
    if (held_.empty())
        return {};
    held_.clear();
    return replacement_;
}

std::string Utf8ForTerminal(std::string_view text, const std::string& terminalEncoding)
{
    // The text is already in the program's encoding, so it is returned as it is.
    if (terminalEncoding == "UTF-8")
        return std::string(text);
    auto toGbk = TextToGbk::Open("UTF-8");
    auto toTerminal = GbkToTerminal::Open(terminalEncoding);
    if (!toGbk || !toTerminal)
        return std::string(text);
    const TextToGbk::Result gbk = toGbk->Convert(text);
    // If opening either converter or converting to GBK fails, the text comes back unchanged.
    if (gbk.failAt)
        return std::string(text);
    // Finish adds the replacement for a character still open at the end.
    return toTerminal->Convert(gbk.text) + toTerminal->Finish();
}

} // namespace tembrel::cli

// Match patterns and reply texts on any bytes: the first line is the pattern, the rest the
// message it is matched against.
#include "engine/byte_pattern.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tembrel;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // With no newline, `newline` is npos, so the whole input is the pattern and the message is
    // empty; "ab\ncd" gives pattern "ab" and message "cd".
    const std::size_t newline = input.find('\n');
    const std::string_view text = input.substr(0, newline);
    const std::string_view rest = newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);
    const std::span<const std::uint8_t> message(reinterpret_cast<const std::uint8_t*>(rest.data()), rest.size());
    // The same text is parsed both with and without wildcards.
    for (const bool wildcards : {true, false}) {
        const auto parsed = ParseBytePattern(text, wildcards);
        const auto* pattern = std::get_if<BytePattern>(&parsed);
        if (pattern == nullptr)
            continue;
        // Any pattern that parses must be non-empty, with one `any` flag per byte.
        if (pattern->bytes.empty() || pattern->bytes.size() != pattern->any.size())
            std::abort();
        const bool atStart = pattern->Matches(message, MatchPlace::Start);
        // A match at the start must also count as a match anywhere.
        if (atStart && !pattern->Matches(message, MatchPlace::Anywhere))
            std::abort();
    }
    return 0;
}

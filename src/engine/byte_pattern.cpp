#include "engine/byte_pattern.h"

#include "engine/hex_digit.h"
#include "res/string_table.h"

#include <algorithm>

namespace tembrel {

bool IsQuotedText(std::string_view text) { return text.size() >= 2 && text.front() == '\'' && text.back() == '\''; }

Parsed<BytePattern> ParseBytePattern(std::string_view text, bool wildcards)
{
    BytePattern pattern;
    if (IsQuotedText(text)) {
        // Only the outer quotes are stripped: "'''" yields one quote byte, and "''" is empty and
        // refused below.
        text = text.substr(1, text.size() - 2);
        pattern.bytes.assign(text.begin(), text.end());
        pattern.any.assign(text.size(), false);
    } else {
        // `high` holds a byte's first digit until its second arrives, and is -1 between bytes.
        int high = -1;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (c == ' ' || c == '\t') {
                // A space inside a pair, as in "4 1", is refused rather than read as 41.
                if (high >= 0)
                    return ParseFailure{ids::IDS_PATTERN_BAD}; // a lone digit before a space
                continue;
            }
            if (c == '?' && wildcards && high < 0 && i + 1 < text.size() && text[i + 1] == '?') {
                pattern.bytes.push_back(0);
                pattern.any.push_back(true);
                ++i;
                continue;
            }
            const int value = HexDigitValue(c);
            if (value < 0)
                return ParseFailure{ids::IDS_PATTERN_BAD};
            if (high < 0) {
                high = value;
            } else {
                // "4A" gives 0x4 << 4 | 0xA = 0x4A.
                pattern.bytes.push_back(static_cast<std::uint8_t>(high << 4 | value));
                pattern.any.push_back(false);
                high = -1;
            }
        }
        if (high >= 0)
            return ParseFailure{ids::IDS_PATTERN_BAD};
    }
    if (pattern.bytes.empty())
        return ParseFailure{ids::IDS_PATTERN_EMPTY};
    return pattern;
}

bool BytePattern::Matches(std::span<const std::uint8_t> message, MatchPlace place) const
{
    // A pattern longer than the message cannot match at any offset.
    if (message.size() < bytes.size())
        return false;
    const auto matchesAt = [&](std::size_t at) {
        for (std::size_t i = 0; i < bytes.size(); ++i)
            if (!any[i] && message[at + i] != bytes[i])
                return false;
        return true;
    };
    if (place == MatchPlace::Start)
        return matchesAt(0);
    // Anywhere tries each offset where the whole pattern fits: a 2-byte pattern over 5 bytes tries
    // offsets 0 to 3.
    for (std::size_t at = 0; at + bytes.size() <= message.size(); ++at)
        if (matchesAt(at))
            return true;
    return false;
}

} // namespace tembrel

#pragma once
// What a received message is matched against: bytes written as hexadecimal digits, with "??"
// for any byte, or a text between single quotes ('PING'), whose bytes are taken as they are.
// Hex digits may be separated by spaces. Pure functions, any thread.

#include "engine/message_fields.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace tembrel {

enum class MatchPlace : std::uint8_t { Start, Anywhere };

struct BytePattern {
    std::vector<std::uint8_t> bytes;
    std::vector<bool> any; // per byte: matches any value
    bool operator==(const BytePattern&) const = default;

    bool Matches(std::span<const std::uint8_t> message, MatchPlace place) const;
};

// A pattern; never empty. `wildcards` false refuses "??" (a reply is bytes, not a pattern).
Parsed<BytePattern> ParseBytePattern(std::string_view text, bool wildcards = true);

// A pattern text is a quoted text: 'PING'.
bool IsQuotedText(std::string_view text);

} // namespace tembrel

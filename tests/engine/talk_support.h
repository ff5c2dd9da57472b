#pragma once
// What the talk tests of every port kind share: messages with the checksums a device puts on
// them, field specs, the mark of a message that failed its check, and reply times.

#include "engine/checksum.h"
#include "engine/display_code_page.h"
#include "engine/message_fields.h"
#include "engine/port_counters.h"
#include "engine/reply_times.h"
#include "res/string_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace tembrel::test {

inline std::span<const std::uint8_t> Span(const std::string& bytes)
{
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

// `body` with its CRC-16/MODBUS, low byte first, as a device sends it.
inline std::string WithModbusCrc(std::string body)
{
    const std::uint32_t crc = ComputeChecksum(ChecksumAlgorithm::Crc16Modbus, Span(body));
    body += static_cast<char>(crc & 0xFF);
    body += static_cast<char>(crc >> 8);
    return body;
}

inline ChecksumField Field(std::string_view text) { return std::get<ChecksumField>(ParseChecksumField(text)); }

inline const std::string& BadMark()
{
    static const std::string mark = ToDisplayCodePage(LoadResourceString(ids::IDS_MARK_BAD_CHECKSUM));
    return mark;
}

inline std::size_t Occurrences(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// What a port shows and counts once a good message and then a bad one (whose checksum fails)
// came, given as their hex display texts: both kept, only the bad one marked.
inline void ExpectOnlyTheBadOneMarked(const std::string& text, const PortCounts& counts, const std::string& goodHex,
                                      const std::string& badHex)
{
    EXPECT_EQ(Occurrences(text, BadMark()), 1u) << text;
    EXPECT_NE(text.find("<" + goodHex + "\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("<" + badHex + BadMark()), std::string::npos) << text;
    EXPECT_EQ(counts.badChecksum, 1u);
    EXPECT_EQ(counts.received, 2u);
}

// The reply times of `count` answers that each came at least `leastMs` after its request.
// Bounds only: the figures themselves are measured in bench/.
inline void ExpectReplyTimes(const ReplyTimeFigures& figures, std::uint64_t count, double leastMs)
{
    EXPECT_EQ(figures.count, count);
    EXPECT_GE(figures.minMs, leastMs);
    EXPECT_LE(figures.minMs, figures.p50Ms);
    EXPECT_LE(figures.p99Ms, figures.maxMs);
    EXPECT_LT(figures.maxMs, 5000.0);
}

} // namespace tembrel::test

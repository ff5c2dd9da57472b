#pragma once
// What the talk tests of every port kind share: messages with the checksums a device puts on
// them, field specs, and the mark of a message that failed its check.

#include "engine/checksum.h"
#include "engine/display_code_page.h"
#include "engine/message_fields.h"
#include "res/string_table.h"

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

} // namespace tembrel::test

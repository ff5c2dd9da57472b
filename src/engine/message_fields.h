#pragma once
// The fields a message can carry beyond its text: a line ending on ASCII text, a checksum at
// its end and a counter that goes up with every send; and, on receive, the same checksum
// checked and a sequence number watched. The records here are plain settings, written by the
// dialogs, the command line and the message file; their parsers read the forms that the
// command line and the message file share. Pure functions, any thread.

#include "engine/checksum.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace tembrel {

enum class ByteOrder : std::uint8_t { Little, Big };
enum class LineEnding : std::uint8_t { None, Cr, Lf, CrLf };

// A checksum appended to a message (or checked at the end of a received one), computed over
// bytes `from`..`to` of what comes before the field: 0-based, `to` included, a negative
// index counts from the end (-1 is the last byte). Indices past either end are taken as the
// end; a range that ends before it starts covers nothing.
struct ChecksumField {
    ChecksumAlgorithm algorithm = ChecksumAlgorithm::Crc16Modbus;
    std::int32_t from = 0;
    std::int32_t to = -1;
    ByteOrder order = ByteOrder::Little;
    bool operator==(const ChecksumField&) const = default;
};

// A number of `width` bytes (1, 2 or 4) at byte `offset` of a message: the send counter (which
// starts at 0 and wraps) or the sequence number watched on receive.
struct CounterField {
    std::uint16_t offset = 0;
    std::uint8_t width = 1;
    ByteOrder order = ByteOrder::Big;
    bool operator==(const CounterField&) const = default;
};

// What a sent message carries besides its text. The default changes nothing.
struct MessageFields {
    LineEnding lineEnding = LineEnding::None; // on ASCII texts only
    std::optional<ChecksumField> checksum;
    std::optional<CounterField> counter;
    bool operator==(const MessageFields&) const = default;
};

// A text that could not be read: the string-table text that says why.
struct ParseFailure {
    int stringId = 0;
    bool operator==(const ParseFailure&) const = default;
};
template <typename T>
using Parsed = std::variant<T, ParseFailure>;

// "none", "cr", "lf", "crlf".
Parsed<LineEnding> ParseLineEnding(std::string_view text);
std::string_view LineEndingName(LineEnding ending);
std::string_view LineEndingBytes(LineEnding ending);

// ALG[:FROM[:TO]][:le|be], e.g. "crc16-modbus", "crc32:2:-1:le", "sum8:1". Without an order,
// CRC-16/MODBUS is low byte first and every other checksum high byte first.
Parsed<ChecksumField> ParseChecksumField(std::string_view text);
// The shortest text that ParseChecksumField reads back as `field`.
std::string ChecksumFieldText(const ChecksumField& field);

// OFFSET:WIDTH[:le|be], e.g. "0:2", "4:4:le"; high byte first without an order. The field
// must fit in a message (offset + width <= MaxPayload).
Parsed<CounterField> ParseCounterField(std::string_view text);
std::string CounterFieldText(const CounterField& field);

// The checksum of `bytes` (the message before the field) over the field's range.
std::uint32_t ChecksumOver(const ChecksumField& field, std::span<const std::uint8_t> bytes);
// Writes `value` into `out` (as many bytes as `width`) in `order`.
void PutNumber(std::uint32_t value, int width, ByteOrder order, std::uint8_t* out);
std::uint32_t GetNumber(const std::uint8_t* in, int width, ByteOrder order);
// True when `message` ends with its correct checksum field.
bool ChecksumHolds(const ChecksumField& field, std::span<const std::uint8_t> message);
// The number at the field's place, or nothing when the message is too short to hold it.
std::optional<std::uint32_t> ReadCounter(const CounterField& field, std::span<const std::uint8_t> message);

} // namespace tembrel

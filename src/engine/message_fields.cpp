/*
 * Parses, formats and applies the line-ending, checksum and counter settings of a message. Each
 * parser returns either the value or a ParseFailure holding a string-table id, and each text
 * function writes the form its parser reads back. ChecksumOver resolves a field's range, which may
 * be negative, against the bytes before the field and passes that slice to ComputeChecksum.
 * ChecksumHolds splits a received message into its body and its trailing checksum and compares the
 * two. PutNumber and GetNumber are the byte-order codec shared by checksums and counters.
 */
#include "engine/message_fields.h"

#include "engine/engine_limits.h"
#include "res/string_table.h"

#include <algorithm>
#include <charconv>
#include <vector>

namespace tembrel {
namespace {

// Every colon starts a new part, so the result is never empty: "" gives one empty part, and "a::b"
// gives "a", "" and "b".
std::vector<std::string_view> SplitColons(std::string_view text)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t colon; (colon = text.find(':', start)) != std::string_view::npos; start = colon + 1)
        parts.push_back(text.substr(start, colon - start));
    parts.push_back(text.substr(start));
    return parts;
}

// The whole text must be a number of type T; empty text, trailing characters such as "3x" and
// values outside T's range all give nothing.
template <typename T>
std::optional<T> Integer(std::string_view text)
{
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<ByteOrder> OrderNamed(std::string_view text)
{
    if (text == "le")
        return ByteOrder::Little;
    if (text == "be")
        return ByteOrder::Big;
    return std::nullopt;
}

std::string_view OrderName(ByteOrder order) { return order == ByteOrder::Little ? "le" : "be"; }

ByteOrder DefaultOrder(ChecksumAlgorithm algorithm)
{
    return algorithm == ChecksumAlgorithm::Crc16Modbus ? ByteOrder::Little : ByteOrder::Big;
}

constexpr ParseFailure Fail(int stringId) { return ParseFailure{stringId}; }

} // namespace

Parsed<LineEnding> ParseLineEnding(std::string_view text)
{
    // Each ending is tried against LineEndingName, so the names that are read and the names that
    // are written cannot differ.
    for (const LineEnding e : {LineEnding::None, LineEnding::Cr, LineEnding::Lf, LineEnding::CrLf})
        if (LineEndingName(e) == text)
            return e;
    return Fail(ids::IDS_FIELD_BAD_LINE_ENDING);
}

std::string_view LineEndingName(LineEnding ending)
{
    switch (ending) {
    case LineEnding::Cr: return "cr";
    case LineEnding::Lf: return "lf";
    case LineEnding::CrLf: return "crlf";
    default: return "none";
    }
}

std::string_view LineEndingBytes(LineEnding ending)
{
    switch (ending) {
    case LineEnding::Cr: return "\r";
    case LineEnding::Lf: return "\n";
    case LineEnding::CrLf: return "\r\n";
    default: return "";
    }
}

Parsed<ChecksumField> ParseChecksumField(std::string_view text)
{
    std::vector<std::string_view> parts = SplitColons(text);
    ChecksumField field;
    const auto algorithm = ChecksumNamed(parts.front());
    if (!algorithm)
        return Fail(ids::IDS_FIELD_UNKNOWN_CHECKSUM);
    field.algorithm = *algorithm;
    field.order = DefaultOrder(*algorithm);
    // The default order stays unless the last part is an order name; "sum8:1" keeps its default
    // because "1" is not one.
    if (parts.size() > 1) {
        if (const auto order = OrderNamed(parts.back())) {
            field.order = *order;
            parts.pop_back();
        }
    }
    if (parts.size() > 3)
        return Fail(ids::IDS_FIELD_BAD_RANGE);
    constexpr std::int32_t Most = static_cast<std::int32_t>(MaxPayload);
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const auto value = Integer<std::int32_t>(parts[i]);
        // Each index must lie within plus or minus MaxPayload; part 1 sets from and part 2 sets
        // to.
        if (!value || *value > Most || *value < -Most)
            return Fail(ids::IDS_FIELD_BAD_RANGE);
        (i == 1 ? field.from : field.to) = *value;
    }
    return field;
}

std::string ChecksumFieldText(const ChecksumField& field)
{
    std::string text(ChecksumName(field.algorithm));
    // The defaults 0 and -1 are left out; a TO forces FROM to be written too, because a lone
    // number is read back as FROM.
    const ChecksumField whole{field.algorithm, 0, -1, field.order};
    if (field.to != whole.to)
        text += ":" + std::to_string(field.from) + ":" + std::to_string(field.to);
    else if (field.from != whole.from)
        text += ":" + std::to_string(field.from);
    if (field.order != DefaultOrder(field.algorithm))
        text += ":" + std::string(OrderName(field.order));
    return text;
}

Parsed<CounterField> ParseCounterField(std::string_view text)
{
    std::vector<std::string_view> parts = SplitColons(text);
    CounterField field;
    // Only a third part can be an order, and it must be one: "0:2:x" fails as a bad order.
    if (parts.size() == 3) {
        const auto order = OrderNamed(parts.back());
        if (!order)
            return Fail(ids::IDS_FIELD_BAD_ORDER);
        field.order = *order;
        parts.pop_back();
    }
    if (parts.size() != 2)
        return Fail(ids::IDS_FIELD_BAD_WIDTH);
    // Width is checked before offset, so a text that is wrong in both reports the width.
    const auto width = Integer<int>(parts[1]);
    if (!width || (*width != 1 && *width != 2 && *width != 4))
        return Fail(ids::IDS_FIELD_BAD_WIDTH);
    const auto offset = Integer<int>(parts[0]);
    if (!offset || *offset < 0 || *offset + *width > static_cast<int>(MaxPayload))
        return Fail(ids::IDS_FIELD_BAD_OFFSET);
    field.offset = static_cast<std::uint16_t>(*offset);
    field.width = static_cast<std::uint8_t>(*width);
    return field;
}

std::string CounterFieldText(const CounterField& field)
{
    std::string text = std::to_string(field.offset) + ":" + std::to_string(field.width);
    if (field.order != CounterField{}.order)
        text += ":" + std::string(OrderName(field.order));
    return text;
}

std::uint32_t ChecksumOver(const ChecksumField& field, std::span<const std::uint8_t> bytes)
{
    const auto size = static_cast<std::int64_t>(bytes.size());
    // Negative indices count from the end, and both ends are clamped to the bytes. With 10 bytes,
    // from -3 and to -1 give begin 7 and end 10. A to of 100 clamps to 10. An empty or reversed
    // range gets the checksum of no bytes.
    const auto index = [size](std::int32_t i) -> std::int64_t { return i < 0 ? size + i : i; };
    const std::int64_t begin = std::clamp<std::int64_t>(index(field.from), 0, size);
    const std::int64_t end = std::clamp<std::int64_t>(index(field.to) + 1, 0, size);
    if (end <= begin)
        return ComputeChecksum(field.algorithm, {});
    return ComputeChecksum(field.algorithm, bytes.subspan(static_cast<std::size_t>(begin),
                                                          static_cast<std::size_t>(end - begin)));
}

// Byte i takes the value shifted by 8·i in little-endian order or by 8·(width-1-i) in big-endian
// order. With width 2, 0x1234 gives 12 34 big-endian and 34 12 little-endian. Bits above the width
// are dropped.
void PutNumber(std::uint32_t value, int width, ByteOrder order, std::uint8_t* out)
{
    for (int i = 0; i < width; ++i) {
        const int shift = 8 * (order == ByteOrder::Little ? i : width - 1 - i);
        out[i] = static_cast<std::uint8_t>(value >> shift);
    }
}

std::uint32_t GetNumber(const std::uint8_t* in, int width, ByteOrder order)
{
    std::uint32_t value = 0;
    for (int i = 0; i < width; ++i) {
        const int shift = 8 * (order == ByteOrder::Little ? i : width - 1 - i);
        value |= static_cast<std::uint32_t>(in[i]) << shift;
    }
    return value;
}

bool ChecksumHolds(const ChecksumField& field, std::span<const std::uint8_t> message)
{
    // The checksum is the last ChecksumWidth bytes, and a message shorter than that fails. The
    // stored value is compared with the checksum of everything before it, so the field's range
    // indexes that body.
    const auto width = static_cast<std::size_t>(ChecksumWidth(field.algorithm));
    if (message.size() < width)
        return false;
    const auto body = message.first(message.size() - width);
    return GetNumber(message.data() + body.size(), static_cast<int>(width), field.order) == ChecksumOver(field, body);
}

std::optional<std::uint32_t> ReadCounter(const CounterField& field, std::span<const std::uint8_t> message)
{
    if (static_cast<std::size_t>(field.offset) + field.width > message.size())
        return std::nullopt;
    return GetNumber(message.data() + field.offset, field.width, field.order);
}

} // namespace tembrel

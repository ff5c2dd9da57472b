/*
 * Builds send records within MaxPayload less the checksum's width. The two rotation indices are
 * function-local statics, made once on first use and then shared by every caller.
 */
#include "engine/send_schedule.h"

#include "engine/hex_digit.h"

#include <algorithm>

namespace tembrel {

void FillSendRecord(MessageRecord& record, int enabled, TextFormat format, std::string_view text,
                    const MessageFields& fields)
{
    const std::size_t room =
        MaxPayload - (fields.checksum ? static_cast<std::size_t>(ChecksumWidth(fields.checksum->algorithm)) : 0);
    record.type = static_cast<std::uint8_t>(enabled);
    record.fields = fields;
    std::size_t length = 0;
    if (format == TextFormat::Ascii) {
        const std::string_view ending = LineEndingBytes(fields.lineEnding);
        // The text is cut, not the line ending: with a room of 100 bytes and a two-byte ending, at
        // most 98 bytes of text are kept.
        text = text.substr(0, std::min(text.size(), room - ending.size()));
        std::copy(text.begin(), text.end(), record.payload.begin());
        std::copy(ending.begin(), ending.end(), record.payload.begin() + static_cast<std::ptrdiff_t>(text.size()));
        length = text.size() + ending.size();
    } else {
        // Only the input characters are capped here; the bytes written are bounded by room below.
        text = text.substr(0, std::min(text.size(), MaxPayload));
        int high = -1;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto byte = static_cast<unsigned char>(text[i]);
            if (byte >= 0x81 && byte <= 0xFE) {
                ++i; // a GBK lead byte: its trail byte may look like a letter, skip both
                continue;
            }
            const int value = HexDigitValue(text[i]);
            if (value < 0)
                continue;
            // Digits pair in order, and other characters between them do not break a pair: "1
            // a-F3" yields 0x1A and 0xF3.
            if (high < 0) {
                high = value;
            } else {
                // Pairs beyond room are still read but dropped, so the record holds at most room
                // bytes.
                if (length < room)
                    record.payload[length++] = static_cast<std::uint8_t>(high << 4 | value);
                high = -1;
            }
        }
    }
    record.length = static_cast<std::uint16_t>(length);
}

SendRotation& udpSendIndex()
{
    static SendRotation rotation;
    return rotation;
}

SendRotation& serialSendIndex()
{
    static SendRotation rotation;
    return rotation;
}

} // namespace tembrel

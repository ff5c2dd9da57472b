/*
 * Runs the message-field pieces against fixed tables: checksum algorithms, the text forms of
 * checksum and counter fields, the byte range a checksum covers, byte patterns and the sequence
 * check. Each parser returns a variant holding either the parsed value or a ParseFailure whose
 * stringId names the reason. The tests check both branches of that variant. FillSendRecord is
 * shown fitting text, line ending and checksum room into a fixed payload.
 */
#include "engine/byte_pattern.h"
#include "engine/checksum.h"
#include "engine/message_fields.h"
#include "engine/send_schedule.h"
#include "engine/sequence_check.h"
#include "res/string_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tembrel {
namespace {

// A std::string argument keeps its embedded zero bytes. A bare string literal converts through its
// C-string length and stops at its first zero byte.
std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

TEST(Checksum, EveryAlgorithmGivesItsPublishedCheckValue)
{
    struct Row {
        ChecksumAlgorithm algorithm;
        std::uint32_t check;
        int width;
    };
    // The catalogue's check values over "123456789"; sum-8 and XOR-8 worked by hand.
    const Row rows[] = {
        {ChecksumAlgorithm::Sum8, 0xDD, 1},        {ChecksumAlgorithm::Xor8, 0x31, 1},
        {ChecksumAlgorithm::Crc8, 0xF4, 1},        {ChecksumAlgorithm::Crc16Modbus, 0x4B37, 2},
        {ChecksumAlgorithm::Crc16CcittFalse, 0x29B1, 2}, {ChecksumAlgorithm::Crc32, 0xCBF43926, 4},
    };
    // Sum-8 of the ASCII digits 0x31..0x39 is 477 = 0x1DD, kept to its low byte 0xDD. XOR-ing the
    // same nine bytes leaves 0x31.
    const auto digits = Bytes("123456789");
    // Comparing the row count with AllChecksumAlgorithms makes an algorithm added without a row
    // fail here.
    ASSERT_EQ(std::size(rows), std::size(AllChecksumAlgorithms));
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(ChecksumName(r.algorithm)));
        EXPECT_EQ(ComputeChecksum(r.algorithm, digits), r.check);
        EXPECT_EQ(ChecksumWidth(r.algorithm), r.width);
        EXPECT_EQ(ChecksumNamed(ChecksumName(r.algorithm)), r.algorithm);
    }
    // Names must match exactly, so the bare family name is not taken.
    EXPECT_EQ(ChecksumNamed("crc16"), std::nullopt);
}

TEST(Checksum, TheTablesAgreeWithTheBitwiseDefinitionOnEveryByte)
{
    // CRC-16/MODBUS bit by bit, the way the protocol documents it, over each single byte and a
    // run of all of them: a table entry that is wrong shows here.
    const auto bitwise = [](std::span<const std::uint8_t> bytes) {
        // Reflected polynomial 0xA001, start value 0xFFFF and no final XOR: the MODBUS parameters.
        std::uint32_t crc = 0xFFFF;
        for (const std::uint8_t b : bytes) {
            crc ^= b;
            for (int i = 0; i < 8; ++i)
                crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
        }
        return crc;
    };
    std::vector<std::uint8_t> all;
    for (int b = 0; b < 256; ++b) {
        const std::uint8_t one[] = {static_cast<std::uint8_t>(b)};
        // ASSERT stops at the first disagreeing byte, and streaming b names it.
        ASSERT_EQ(ComputeChecksum(ChecksumAlgorithm::Crc16Modbus, one), bitwise(one)) << b;
        all.push_back(static_cast<std::uint8_t>(b));
    }
    // The 256-byte run checks how one byte's result feeds into the next, which single bytes from
    // the start value do not.
    EXPECT_EQ(ComputeChecksum(ChecksumAlgorithm::Crc16Modbus, all), bitwise(all));
}

TEST(FieldSpecs, ChecksumFieldsAreReadAndWrittenBack)
{
    struct Row {
        const char* text;
        ChecksumField field;
        const char* written; // the shortest form
    };
    using A = ChecksumAlgorithm;
    // Rows read as algorithm, first byte, last byte, byte order. Omitted parts default to 0, -1
    // and an order set by the algorithm: little for crc16-modbus, big for the others shown. The
    // written form drops a default end and a default order, so crc8:0:5:be writes as crc8:0:5 and
    // crc32:-4:-1:le as crc32:-4:le.
    const Row rows[] = {
        {"crc16-modbus", {A::Crc16Modbus, 0, -1, ByteOrder::Little}, "crc16-modbus"},
        {"crc16-ccitt", {A::Crc16CcittFalse, 0, -1, ByteOrder::Big}, "crc16-ccitt"},
        {"crc32:le", {A::Crc32, 0, -1, ByteOrder::Little}, "crc32:le"},
        {"crc16-modbus:be", {A::Crc16Modbus, 0, -1, ByteOrder::Big}, "crc16-modbus:be"},
        {"sum8:1", {A::Sum8, 1, -1, ByteOrder::Big}, "sum8:1"},
        {"xor8:2:-3", {A::Xor8, 2, -3, ByteOrder::Big}, "xor8:2:-3"},
        {"crc8:0:5:be", {A::Crc8, 0, 5, ByteOrder::Big}, "crc8:0:5"},
        {"crc32:-4:-1:le", {A::Crc32, -4, -1, ByteOrder::Little}, "crc32:-4:le"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        const auto parsed = ParseChecksumField(r.text);
        ASSERT_TRUE(std::holds_alternative<ChecksumField>(parsed));
        EXPECT_EQ(std::get<ChecksumField>(parsed), r.field);
        EXPECT_EQ(ChecksumFieldText(r.field), r.written);
        EXPECT_EQ(std::get<ChecksumField>(ParseChecksumField(r.written)), r.field);
    }
}

TEST(FieldSpecs, BadFieldsSayWhy)
{
    struct Row {
        const char* text;
        bool checksum; // else a counter
        int why;
    };
    // Checksum names are case-sensitive, and numbers beyond the int range fail as a bad range.
    // Counter fields read offset:width with an optional order. A missing width, width 0 or width 3
    // fails as a bad width. A two-byte counter at offset 1598 is accepted below, while 1599 is
    // not.
    const Row rows[] = {
        {"", true, ids::IDS_FIELD_UNKNOWN_CHECKSUM},
        {"crc16", true, ids::IDS_FIELD_UNKNOWN_CHECKSUM},
        {"CRC32", true, ids::IDS_FIELD_UNKNOWN_CHECKSUM},
        {"crc32:x", true, ids::IDS_FIELD_BAD_RANGE},
        {"crc32:1:2:3", true, ids::IDS_FIELD_BAD_RANGE},
        {"crc32:1:2:le:be", true, ids::IDS_FIELD_BAD_RANGE},
        {"crc32::", true, ids::IDS_FIELD_BAD_RANGE},
        {"sum8:99999999999", true, ids::IDS_FIELD_BAD_RANGE},
        {"", false, ids::IDS_FIELD_BAD_WIDTH},
        {"0", false, ids::IDS_FIELD_BAD_WIDTH},
        {"0:3", false, ids::IDS_FIELD_BAD_WIDTH},
        {"0:2:xe", false, ids::IDS_FIELD_BAD_ORDER},
        {"-1:2", false, ids::IDS_FIELD_BAD_OFFSET},
        {"1599:2", false, ids::IDS_FIELD_BAD_OFFSET},
        {"a:2", false, ids::IDS_FIELD_BAD_OFFSET},
        {"0:2:le:be", false, ids::IDS_FIELD_BAD_WIDTH},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        // Yields the failure's string id, or 0 when the text parsed.
        const auto why = [](const auto& parsed) {
            const auto* failure = std::get_if<ParseFailure>(&parsed);
            return failure != nullptr ? failure->stringId : 0;
        };
        EXPECT_EQ(r.checksum ? why(ParseChecksumField(r.text)) : why(ParseCounterField(r.text)), r.why);
    }
    EXPECT_EQ(std::get<CounterField>(ParseCounterField("1598:2:le")), (CounterField{1598, 2, ByteOrder::Little}));
    // Big-endian is the counter's default order and is left out of the text.
    EXPECT_EQ(CounterFieldText({4, 4, ByteOrder::Big}), "4:4");
}

TEST(FieldSpecs, TheRangeCoversWhatItSays)
{
    const auto message = Bytes("\x01\x02\x03\x04\x05");
    struct Row {
        std::int32_t from, to;
        std::uint32_t sum;
    };
    // The message holds bytes 1..5. From and to are inclusive, and negative positions count from
    // the end, so -2..-1 sums 4 + 5 = 9 and 1..-1 sums 14. Positions are clipped to the message:
    // 0..99 gives 15, and -99..0 gives the first byte, 1. A range that is reversed or starts past
    // the end (4..2, 7..9) sums to 0.
    const Row rows[] = {
        {0, -1, 15}, {1, -1, 14}, {0, 1, 3}, {-2, -1, 9}, {3, 3, 4}, {4, 2, 0}, {0, 99, 15}, {-99, 0, 1}, {7, 9, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.from) + ".." + std::to_string(r.to));
        EXPECT_EQ(ChecksumOver({ChecksumAlgorithm::Sum8, r.from, r.to, ByteOrder::Big}, message), r.sum);
    }
}

TEST(FieldSpecs, AChecksumIsCheckedInItsByteOrder)
{
    // A Modbus request with its CRC low byte first, as devices send it.
    const std::vector<std::uint8_t> request = {0x01, 0x03, 0x00, 0x00, 0x00, 0x0A, 0xC5, 0xCD};
    // The trailing C5 CD is the CRC 0xCDC5, low byte first. The default little order for
    // crc16-modbus accepts it, while the :be form reads the pair reversed and rejects it.
    const ChecksumField modbus = std::get<ChecksumField>(ParseChecksumField("crc16-modbus"));
    EXPECT_TRUE(ChecksumHolds(modbus, request));
    EXPECT_FALSE(ChecksumHolds(std::get<ChecksumField>(ParseChecksumField("crc16-modbus:be")), request));
    auto corrupted = request;
    // Flipping one bit in the body changes the CRC, so the stored value no longer holds.
    corrupted[3] ^= 0x10;
    EXPECT_FALSE(ChecksumHolds(modbus, corrupted));
    // A single byte is shorter than the two-byte checksum and is not taken as holding.
    EXPECT_FALSE(ChecksumHolds(modbus, std::span(request).first(1)));
}

TEST(SendRecord, FieldsGoWithTheRecordAndTheLineEndingIntoItsText)
{
    MessageFields fields;
    fields.lineEnding = LineEnding::CrLf;
    fields.checksum = ChecksumField{};
    MessageRecord record;
    // An ASCII text gets the line ending appended, and the whole MessageFields value is stored in
    // the record.
    FillSendRecord(record, 1, TextFormat::Ascii, "PING", fields);
    EXPECT_EQ(std::string(record.payload.begin(), record.payload.begin() + record.length), "PING\r\n");
    EXPECT_EQ(record.fields, fields);
    FillSendRecord(record, 1, TextFormat::Hex, "0d 0a", fields); // hex texts end as written
    EXPECT_EQ(record.length, 2);
    // Room is left for the checksum: text, ending and checksum fit the payload.
    FillSendRecord(record, 1, TextFormat::Ascii, std::string(2000, 'z'), fields);
    // The default ChecksumField here takes two bytes, so 2000 characters are cut to MaxPayload -
    // 2, with the CR LF kept at the end of the text.
    EXPECT_EQ(record.length, MaxPayload - 2);
    EXPECT_EQ(record.payload[MaxPayload - 3], '\n');
    FillSendRecord(record, 1, TextFormat::Hex, std::string(1600, 'e'), fields);
    // A long hex text stops at MaxHexPayload bytes.
    EXPECT_EQ(record.length, MaxHexPayload);
}

TEST(LineEnding, NamesAndBytes)
{
    struct Row {
        const char* name;
        LineEnding ending;
        const char* bytes;
    };
    const Row rows[] = {{"none", LineEnding::None, ""}, {"cr", LineEnding::Cr, "\r"}, {"lf", LineEnding::Lf, "\n"},
                        {"crlf", LineEnding::CrLf, "\r\n"}};
    for (const Row& r : rows) {
        EXPECT_EQ(std::get<LineEnding>(ParseLineEnding(r.name)), r.ending);
        EXPECT_EQ(LineEndingName(r.ending), r.name);
        EXPECT_EQ(LineEndingBytes(r.ending), r.bytes);
    }
    // Names are lower case only.
    EXPECT_TRUE(std::holds_alternative<ParseFailure>(ParseLineEnding("CRLF")));
}

TEST(BytePattern, MatchesAsWritten)
{
    using namespace std::string_literals;
    struct Row {
        const char* pattern;
        MatchPlace place;
        std::string message;
        bool matches;
    };
    const Row rows[] = {
        {"01 03", MatchPlace::Start, "\x01\x03\x00"s, true},
        {"0103", MatchPlace::Start, "\x01\x03", true},
        {"01 03", MatchPlace::Start, "\x00\x01\x03"s, false},
        {"01 03", MatchPlace::Anywhere, "\x00\x01\x03"s, true},
        {"01 ?? 03", MatchPlace::Start, "\x01\x7F\x03", true},
        {"01??03", MatchPlace::Start, "\x01\xFF\x03", true},
        {"01 ?? 03", MatchPlace::Start, "\x01\x03", false},
        {"'PING'", MatchPlace::Start, "PING\r\n", true},
        {"'PING'", MatchPlace::Start, "ping", false},
        {"'NG'", MatchPlace::Anywhere, "PING", true},
        {"'a b'", MatchPlace::Anywhere, "xa b", true},
        {"''''", MatchPlace::Start, "''", true}, // quotes inside the quotes are text
        {"'?" "?'", MatchPlace::Start, "ab", false}, // no wildcards in a text
        {"ff", MatchPlace::Anywhere, "", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.pattern + std::string(" / ") + r.message);
        const auto parsed = ParseBytePattern(r.pattern);
        ASSERT_TRUE(std::holds_alternative<BytePattern>(parsed));
        const auto message = Bytes(r.message);
        EXPECT_EQ(std::get<BytePattern>(parsed).Matches(message, r.place), r.matches);
    }
}

TEST(BytePattern, BadPatternsSayWhy)
{
    struct Row {
        const char* pattern;
        bool wildcards;
        int why;
    };
    const Row rows[] = {
        {"", true, ids::IDS_PATTERN_EMPTY},     {"''", true, ids::IDS_PATTERN_EMPTY},
        {"   ", true, ids::IDS_PATTERN_EMPTY},  {"0", true, ids::IDS_PATTERN_BAD},
        {"0 1", true, ids::IDS_PATTERN_BAD},    {"0g", true, ids::IDS_PATTERN_BAD},
        {"?", true, ids::IDS_PATTERN_BAD},      {"0?", true, ids::IDS_PATTERN_BAD},
        {"01 ??", false, ids::IDS_PATTERN_BAD}, {"'PING", true, ids::IDS_PATTERN_BAD},
        {"0x01", true, ids::IDS_PATTERN_BAD},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.pattern);
        const auto parsed = ParseBytePattern(r.pattern, r.wildcards);
        ASSERT_TRUE(std::holds_alternative<ParseFailure>(parsed));
        EXPECT_EQ(std::get<ParseFailure>(parsed).stringId, r.why);
    }
}

// A stream of sequence numbers and what the check must count for it, exactly.
struct SequenceRow {
    const char* name;
    int width;
    std::vector<std::uint32_t> numbers;
    std::int64_t lost;
    int duplicates;
    int reordered;
};

TEST(SequenceCheck, CountsGapsDuplicatesAndSwapsExactly)
{
    // Numbers wrap at the width, so 254 then 1 misses 255 and 0, and 65535 then 0 is in order. The
    // totals show a late arrival taking back a counted gap: 0, 100, 50 ends with 98 lost, not the
    // 99 numbers skipped. In the mixed row, 2, 4, 5 and 8 are skipped, and the late 2 and 5 bring
    // the loss back to 2.
    const SequenceRow rows[] = {
        {"in order", 1, {5, 6, 7, 8}, 0, 0, 0},
        {"a gap of two", 1, {0, 1, 4, 5}, 2, 0, 0},
        {"a repeat", 1, {0, 1, 1, 2}, 0, 1, 0},
        {"an old repeat", 1, {0, 1, 2, 3, 1}, 0, 1, 0},
        {"a swap", 1, {0, 2, 1, 3}, 0, 0, 1},
        {"a late one, then its repeat", 1, {0, 2, 1, 1, 3}, 0, 1, 1},
        {"wraps at the width", 1, {254, 255, 0, 1}, 0, 0, 0},
        {"a gap across the wrap", 1, {254, 1}, 2, 0, 0},
        {"two-byte wrap", 2, {65535, 0, 2}, 1, 0, 0},
        {"four bytes", 4, {0xFFFFFFFE, 0xFFFFFFFF, 0, 3}, 2, 0, 0},
        {"older than the first", 1, {10, 11, 9}, 0, 0, 1},
        {"a gap wider than the window, then a late one", 2, {0, 100, 50}, 98, 0, 1},
        {"mixed", 1, {0, 1, 3, 2, 2, 6, 5, 7, 9}, 2, 1, 2},
    };
    for (const SequenceRow& r : rows) {
        SCOPED_TRACE(r.name);
        SequenceCheck check(r.width);
        std::int64_t lost = 0;
        int duplicates = 0, reordered = 0;
        for (const std::uint32_t n : r.numbers) {
            const auto change = check.Observe(n);
            lost += change.lost;
            duplicates += change.duplicate ? 1 : 0;
            reordered += change.reordered ? 1 : 0;
        }
        EXPECT_EQ(lost, r.lost);
        EXPECT_EQ(duplicates, r.duplicates);
        EXPECT_EQ(reordered, r.reordered);
    }
}

} // namespace
} // namespace tembrel

/*
 * Checks FormatDisplayText, which turns one MessageRecord, the user's DisplaySettings and the
 * engine's FormatFlags into the exact bytes to show and their target, or into nothing when the
 * record is kept off. Cases build records with small helpers that set the type, payload, unwritten
 * count and sender. Each case starts from default settings and flags and changes only what it
 * names. Every case uses a fixed time, so time fields come out byte for byte. Separate tests cover
 * a payload of full length and the RuleMatches table behind the length rules.
 */
#include "engine/display_formatter.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>

namespace tembrel {
namespace {

// The cases show that type value 1 gets a new line but never a < or > mark, and never goes to the
// pane.
constexpr std::uint8_t Plain = 1;
constexpr auto Continuation = static_cast<std::uint8_t>(RecordType::Continuation);
constexpr auto Sent = static_cast<std::uint8_t>(RecordType::Sent);
constexpr auto Received = static_cast<std::uint8_t>(RecordType::Received);

// Writes the type byte directly rather than through a setter, so that a raw value such as Plain
// can be used.
MessageRecord Record(std::uint8_t type, std::initializer_list<std::uint8_t> bytes)
{
    MessageRecord record;
    record.type = type;
    std::copy(bytes.begin(), bytes.end(), record.payload.begin());
    record.length = static_cast<std::uint16_t>(bytes.size());
    return record;
}

// A sent record of which the line took only the payload.
MessageRecord Unwritten(MessageRecord record, std::uint16_t unwritten)
{
    // The formatter appends a notice holding this count after the payload, as the cases with 2 and
    // 1600 show.
    record.unwritten = unwritten;
    return record;
}

MessageRecord FromSender(MessageRecord record, const char* address, std::uint16_t port)
{
    inet_pton(AF_INET, address, &record.sender.sin_addr);
    record.sender.sin_port = htons(port);
    return record;
}

// The time field prints as month/day/year,hour:minute:second. tm_mon counts from zero, so 2 gives
// 03, and the year 2026 - 1900 prints as 26, which gives 03/07/26,09:05:03.
std::tm FixedTime()
{
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 2; // March
    t.tm_mday = 7;
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 3;
    return t;
}

// A null expected value means FormatDisplayText must return no value. target defaults to the main
// view.
struct Case {
    const char* name;
    MessageRecord record;
    std::function<void(DisplaySettings&, FormatFlags&)> setUp;
    const char* expected; // nullptr: not shown
    DisplayTarget target = DisplayTarget::View;
};

// Leaves everything at its defaults: hex output, no sender or time, no rules, not paused, no
// separated pane.
const auto Defaults = [](DisplaySettings&, FormatFlags&) {};

std::vector<Case> Cases()
{
    // Hex shows each byte as two lowercase digits and a space, so {0x0A, 0xFF} gives "0a ff ". A
    // line starts with \r\n, except for a continuation that is not on a new line, which gives its
    // payload alone.
    return {
        {"hex plain", Record(Plain, {0x0A, 0xFF}), Defaults, "\r\n0a ff "},
        {"hex zero byte", Record(Plain, {0x00}), Defaults, "\r\n00 "},
        {"ascii skips zero bytes", Record(Plain, {'A', 0, 'B'}),
         [](DisplaySettings& s, FormatFlags&) { s.format = TextFormat::Ascii; }, "\r\nAB"},
        {"ascii keeps high bytes as they are", Record(Plain, {0xC4, 0xE3, '\r', '\n'}),
         [](DisplaySettings& s, FormatFlags&) { s.format = TextFormat::Ascii; }, "\r\n\xC4\xE3\r\n"},
        {"unknown format shows no payload", Record(Plain, {1, 2}),
         [](DisplaySettings& s, FormatFlags&) { s.format = static_cast<TextFormat>(7); }, "\r\n"},
        {"empty record is an empty line", Record(Plain, {}), Defaults, "\r\n"},
        {"empty record keeps sender and time", Record(Plain, {}),
         [](DisplaySettings& s, FormatFlags&) { s.showSender = s.showTime = 1; },
         "\r\n(from:0.0.0.0)(time:03/07/26,09:05:03)"},
        {"sender and time in order", FromSender(Record(Plain, {1}), "192.168.7.21", 5000),
         [](DisplaySettings& s, FormatFlags&) { s.showSender = s.showTime = 1; },
         "\r\n(from:192.168.7.21)(time:03/07/26,09:05:03)01 "},
        {"received mark", Record(Received, {0x31}), Defaults, "\r\n<31 "},
        {"sent mark", Record(Sent, {0x31}), Defaults, "\r\n>31 "},
        // "（N 字节未发出）" in the display's code page.
        {"sent in part: the line says how much did not go out", Unwritten(Record(Sent, {0x31}), 2), Defaults,
         "\r\n>31 \xA3\xA8" "2 \xD7\xD6\xBD\xDA\xCE\xB4\xB7\xA2\xB3\xF6\xA3\xA9"},
        {"sent not at all: a mark and the notice", Unwritten(Record(Sent, {}), 1600),
         [](DisplaySettings& s, FormatFlags&) { s.format = TextFormat::Ascii; },
         "\r\n>\xA3\xA8" "1600 \xD7\xD6\xBD\xDA\xCE\xB4\xB7\xA2\xB3\xF6\xA3\xA9"},
        {"notice goes with the sent record to the pane", Unwritten(Record(Sent, {0x31}), 2),
         [](DisplaySettings&, FormatFlags& f) { f.separateSent = true; f.portKind = PortKind::Serial1; },
         "\r\n>31 \xA3\xA8" "2 \xD7\xD6\xBD\xDA\xCE\xB4\xB7\xA2\xB3\xF6\xA3\xA9", DisplayTarget::Separated},
        {"marks hidden", Record(Received, {0x31}),
         [](DisplaySettings& s, FormatFlags&) { s.hideSerialMarks = 1; }, "\r\n31 "},
        {"plain record never gets a mark", Record(Plain, {0x31}), Defaults, "\r\n31 "},
        {"continuation is payload only", FromSender(Record(Continuation, {0x32}), "10.0.0.1", 1),
         [](DisplaySettings& s, FormatFlags&) { s.showSender = s.showTime = 1; }, "32 "},
        {"continuation is not judged by the rules", Record(Continuation, {1, 2, 3}),
         [](DisplaySettings& s, FormatFlags&) { s.rule1Enabled = 1; s.rule1Comparison = "小于"; s.rule1Length = 3; },
         "01 02 03 "},
        {"continuation on a new line is a received line", FromSender(Record(Continuation, {0x32}), "10.0.0.1", 1),
         [](DisplaySettings& s, FormatFlags& f) { s.showSender = 1; f.continuationOnNewLine = true; },
         "\r\n<(from:10.0.0.1)32 "},
        {"continuation is paused as any record", Record(Continuation, {1}),
         [](DisplaySettings&, FormatFlags& f) { f.paused = true; }, nullptr},
        {"paused shows nothing", Record(Plain, {1}),
         [](DisplaySettings&, FormatFlags& f) { f.paused = true; }, nullptr},
        {"hidden sent on a serial port", Record(Sent, {1}),
         [](DisplaySettings& s, FormatFlags& f) { s.hideSerialSent = 1; f.portKind = PortKind::Serial2; }, nullptr},
        {"hide sent does not apply to udp ports", Record(Sent, {1}),
         [](DisplaySettings& s, FormatFlags& f) { s.hideSerialSent = 1; f.portKind = PortKind::UdpSend; }, "\r\n>01 "},
        {"separated sent record goes to the pane", Record(Sent, {1}),
         [](DisplaySettings&, FormatFlags& f) { f.separateSent = true; f.portKind = PortKind::Serial1; },
         "\r\n>01 ", DisplayTarget::Separated},
        {"separation leaves received records in the view", Record(Received, {1}),
         [](DisplaySettings&, FormatFlags& f) { f.separateSent = true; }, "\r\n<01 "},
        {"plain records never go to the pane", Record(Plain, {1}),
         [](DisplaySettings&, FormatFlags& f) { f.separateSent = true; }, "\r\n01 "},
        {"rule 1 show less than: shorter passes", Record(Plain, {1, 2}),
         [](DisplaySettings& s, FormatFlags&) { s.rule1Enabled = 1; s.rule1Comparison = "小于"; s.rule1Length = 3; },
         "\r\n01 02 "},
        {"rule 1 show less than: equal is kept off", Record(Plain, {1, 2, 3}),
         [](DisplaySettings& s, FormatFlags&) { s.rule1Enabled = 1; s.rule1Comparison = "小于"; s.rule1Length = 3; },
         nullptr},
        {"rule 2 hide equal", Record(Plain, {1, 2, 3}),
         [](DisplaySettings& s, FormatFlags&) { s.rule2Enabled = 1; s.rule2Action = "不显示"; s.rule2Length = 3; },
         nullptr},
        {"rule 2 hide equal lets others pass", Record(Plain, {1, 2}),
         [](DisplaySettings& s, FormatFlags&) { s.rule2Enabled = 1; s.rule2Action = "不显示"; s.rule2Length = 3; },
         "\r\n01 02 "},
        {"rule greater", Record(Plain, {1, 2, 3, 4}),
         [](DisplaySettings& s, FormatFlags&) { s.rule1Enabled = 1; s.rule1Comparison = "大于"; s.rule1Length = 3; },
         "\r\n01 02 03 04 "},
        {"odd action text acts as hide", Record(Plain, {1, 2}),
         [](DisplaySettings& s, FormatFlags&) { s.rule1Enabled = 1; s.rule1Action = "xyz"; s.rule1Length = 2; },
         nullptr},
        {"odd comparison text acts as less than", Record(Plain, {1}),
         [](DisplaySettings& s, FormatFlags&) { s.rule1Enabled = 1; s.rule1Comparison = "??"; s.rule1Length = 2; },
         "\r\n01 "},
        {"rule disabled does nothing", Record(Plain, {1}),
         [](DisplaySettings& s, FormatFlags&) { s.rule1Length = 0; }, "\r\n01 "},
        {"both length rules must pass", Record(Plain, {1, 2, 3}),
         [](DisplaySettings& s, FormatFlags&) {
             // Rule 1 passes because length 3 is greater than 1, but rule 2 fails because 3 is not
             // less than 3. One failing rule keeps the record off.
             s.rule1Enabled = s.rule2Enabled = 1;
             s.rule1Comparison = "大于"; s.rule1Length = 1;
             s.rule2Comparison = "小于"; s.rule2Length = 3;
         }, nullptr},
        {"rule 3 show: byte matches", Record(Plain, {0, 0xFE}),
         [](DisplaySettings& s, FormatFlags&) { s.rule3Enabled = 1; s.rule3Index = 1; s.rule3Value = 254; },
         "\r\n00 fe "},
        {"rule 3 show: byte differs", Record(Plain, {0, 0xFE}),
         [](DisplaySettings& s, FormatFlags&) { s.rule3Enabled = 1; s.rule3Index = 1; s.rule3Value = 253; }, nullptr},
        {"rule 3 hide: byte matches", Record(Plain, {0, 0xFE}),
         [](DisplaySettings& s, FormatFlags&) { s.rule3Enabled = 1; s.rule3Action = "不显示"; s.rule3Index = 1; s.rule3Value = 254; },
         nullptr},
        {"rule 3 beyond the payload does not apply", Record(Plain, {1, 2, 3, 4, 5}),
         [](DisplaySettings& s, FormatFlags&) { s.rule3Enabled = 1; s.rule3Index = 8; s.rule3Value = 0; },
         "\r\n01 02 03 04 05 "},
        {"rule 3 applies to the last byte", Record(Plain, {1, 2, 3, 4, 5}),
         [](DisplaySettings& s, FormatFlags&) { s.rule3Enabled = 1; s.rule3Index = 4; s.rule3Value = 0; }, nullptr},
    };
}

TEST(DisplayFormatter, RecordsAndSettingsGiveExactBytes)
{
    // Loaded once and shared by all cases. It maps the comparison and action texts to Comparison
    // values, and the odd-text cases show how unknown text is treated.
    const ComparisonWords words = ComparisonWords::FromStringTable();
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        // Fresh settings and flags for each case, so one case's setUp never leaks into the next.
        DisplaySettings settings;
        FormatFlags flags;
        c.setUp(settings, flags);
        const auto out = FormatDisplayText(c.record, settings, flags, words, FixedTime());
        if (c.expected == nullptr) {
            EXPECT_FALSE(out.has_value());
            continue;
        }
        // ASSERT rather than EXPECT, so that out is never dereferenced when it is empty.
        ASSERT_TRUE(out.has_value());
        EXPECT_EQ(out->text, c.expected);
        EXPECT_EQ(out->target, c.target);
    }
}

TEST(DisplayFormatter, HexPayloadOfFullLength)
{
    MessageRecord record;
    // Payload bytes are i cast to a byte, so they wrap after 255 and byte 256 is 00.
    record.length = MaxPayload;
    for (std::size_t i = 0; i < MaxPayload; ++i)
        record.payload[i] = static_cast<std::uint8_t>(i);
    const auto out = FormatDisplayText(record, {}, {}, ComparisonWords::FromStringTable(), FixedTime());
    ASSERT_TRUE(out);
    // "\r\n" plus three characters for each byte. The substring at 2 + 3 * 255 covers bytes 255,
    // 256 and 257, giving "ff 00 01 ", so this check needs MaxPayload to be at least 258.
    ASSERT_EQ(out->text.size(), 2 + 3 * MaxPayload);
    EXPECT_EQ(out->text.substr(2 + 3 * 255, 9), "ff 00 01 ");
}

TEST(DisplayFormatter, RuleMatchesTable)
{
    // show true means a record passes when its length meets the comparison. show false means it
    // passes when the comparison fails. For example, hiding Equal with 8 against 8 gives false,
    // and hiding Greater with 1600 against 255 gives false.
    struct Row {
        bool show;
        Comparison comparison;
        int length, limit;
        bool expected;
    };
    const Row rows[] = {
        {true, Comparison::Less, 7, 8, true},     {true, Comparison::Less, 8, 8, false},
        {true, Comparison::Equal, 8, 8, true},    {true, Comparison::Equal, 9, 8, false},
        {true, Comparison::Greater, 9, 8, true},  {true, Comparison::Greater, 8, 8, false},
        {false, Comparison::Equal, 8, 8, false},  {false, Comparison::Equal, 7, 8, true},
        {false, Comparison::Less, 0, 0, true},    {false, Comparison::Greater, 1600, 255, false},
    };
    // On failure, the message prints the row's show flag, its comparison as a number, its length
    // and its limit.
    for (const Row& r : rows)
        EXPECT_EQ(RuleMatches(r.show, r.comparison, r.length, r.limit), r.expected)
            << r.show << ' ' << static_cast<int>(r.comparison) << ' ' << r.length << ' ' << r.limit;
}

} // namespace
} // namespace tembrel

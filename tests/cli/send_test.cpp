// tembrel-cli send, through the real binary: the bytes that reach a listener of the test on
// 127.0.0.1, in cyclic and in single-step mode, and what the send port displays.

#include "cli/cli_test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <utility>
#include <vector>

namespace tembrel::test {
namespace {

using namespace std::string_literals;

// Each test waits at most this long for the binary to exit before the exit check fails.
constexpr std::chrono::milliseconds EndLimit{5000};

// Splits at each '\n' and keeps only finished lines, so "a\nb" gives {"a"}, "a\nb\n" gives {"a",
// "b"}, and an empty text gives none.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// A case may expect more datagrams than it stores messages, to show the rotation wrapping back to
// the first.
struct CycleCase {
    const char* name;
    std::vector<std::string> messages;
    std::vector<std::string> expected; // the first datagrams, in order
};

void PrintTo(const CycleCase& c, std::ostream* os) { *os << c.name; }

class SendCycle : public ::testing::TestWithParam<CycleCase> {};

// Cyclic mode with a 10 ms interval; the case's message options follow the interval and keep their
// order.
TEST_P(SendCycle, DeliversTheStoredMessagesInTurn)
{
    UdpSocket listener;
    ASSERT_TRUE(listener.Bind());
    std::vector<std::string> options{"--interval", "10"};
    options.insert(options.end(), GetParam().messages.begin(), GetParam().messages.end());
    CliProcess cli(SendArgs(listener.LocalPort(), options));

    ExpectDatagrams(listener, cli, GetParam().expected);
    // An ASSERT inside ExpectDatagrams only leaves that helper, so this check stops the test
    // before it signals a run whose datagrams were already wrong.
    if (HasFatalFailure())
        return;
    // Cyclic sending never ends by itself; SIGINT must give exit 0 and nothing on stderr.
    cli.Signal(SIGINT);
    EXPECT_EQ(cli.WaitForExit(EndLimit), 0);
    EXPECT_EQ(cli.Stderr(), "");
}

// Worked cases: "A5 5" keeps only a5 because the lone 5 has no partner; "0x1F" skips the x, pairs
// 01 and drops the lone F; ASCII is cut to 1600 bytes while 1000 hex bytes are cut to 800.
INSTANTIATE_TEST_SUITE_P(
    Messages, SendCycle,
    ::testing::Values(
        CycleCase{"DefaultMessage", {}, {"\x00\x11\x22\x33\x44"s, "\x00\x11\x22\x33\x44"s}},
        CycleCase{"HexDropsALoneLastDigit", {"--hex", "A5 5"}, {"\xa5"s, "\xa5"s}},
        CycleCase{"HexSkipsOtherCharacters", {"--hex", "0x1F"}, {"\x01"s}},
        CycleCase{"HexUpperCase", {"--hex", "AB CD,ef"}, {"\xab\xcd\xef"s}},
        CycleCase{"Ascii", {"--ascii", "hello, world"}, {"hello, world"s}},
        CycleCase{"AsciiCutTo1600Bytes", {"--ascii", Repeat("x", 2000)}, {Repeat("x", 1600)}},
        CycleCase{"HexAtMost800Bytes", {"--hex", Repeat("5a", 1000)}, {Repeat("\x5a", 800)}},
        CycleCase{"EmptyAsciiIsAnEmptyDatagram", {"--ascii", "", "--hex", "09"}, {""s, "\x09"s, ""s}},
        CycleCase{"RotationInOrder", {"--hex", "01", "--ascii", "B", "--hex", "03 04"},
                  {"\x01"s, "B"s, "\x03\x04"s, "\x01"s, "B"s, "\x03\x04"s}},
        CycleCase{"FourMessages", {"--hex", "01", "--hex", "02", "--hex", "03", "--hex", "04"},
                  {"\x01"s, "\x02"s, "\x03"s, "\x04"s, "\x01"s}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SendDisplay, ShowsEachSentMessageAsAPlainLineAndCountsIt)
{
    UdpSocket listener;
    ASSERT_TRUE(listener.Bind());
    // --count 4 makes the run end on its own, so the test waits for exit and sends no signal.
    CliProcess cli(SendArgs(listener.LocalPort(), {"--interval", "30", "--hex", "01", "--ascii", "AB", "--count", "4"}));
    EXPECT_EQ(cli.WaitForExit(EndLimit), 0) << cli.Stderr();

    // The port ends after four counted messages; a send already under way may still show.
    const std::vector<std::string> lines = Lines(cli.Stdout());
    // At least four lines, not exactly four, because a send already under way when the count is
    // reached may still be shown.
    ASSERT_GE(lines.size(), 4u) << cli.Stdout();
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], i % 2 == 0 ? "01 " : "41 42 ") << "line " << i;
    // The last line must end in '\n'; Lines drops an unfinished tail, so without this check a
    // cut-off line would go unnoticed.
    EXPECT_EQ(cli.Stdout().back(), '\n');
}

TEST(SendDisplay, RawOutputHasNoDirectionMarks)
{
    UdpSocket listener;
    ASSERT_TRUE(listener.Bind());
    CliProcess cli(SendArgs(listener.LocalPort(), {"--interval", "10", "--hex", "01", "--raw", "--display", "ascii",
                                                   "--ascii", "hi"}));
    // In raw output each message is shown after "\r\n" and carries no '>' mark.
    const std::string twoCycles = "\r\n\x01\r\nhi\r\n\x01\r\nhi";
    ASSERT_TRUE(cli.WaitForStdoutSize(twoCycles.size()));
    cli.Signal(SIGINT);
    EXPECT_EQ(cli.WaitForExit(EndLimit), 0);
    const std::string& out = cli.Stdout();
    // Only the prefix is compared, because more cycles may be shown before SIGINT is handled.
    EXPECT_EQ(out.substr(0, twoCycles.size()), twoCycles) << testing::PrintToString(out);
}

// Single steps: each line of stdin makes one send.
struct Step {
    std::string line;     // written to stdin
    std::string datagram; // what must arrive
};

struct SingleCase {
    const char* name;
    std::vector<std::string> messages;
    std::vector<Step> steps;
    std::string shown; // all of stdout after stdin ended
};

void PrintTo(const SingleCase& c, std::ostream* os) { *os << c.name; }

class SendSingle : public ::testing::TestWithParam<SingleCase> {};

// Each line is written and its datagram awaited before the next one is written, so every send is
// matched to the line that asked for it.
TEST_P(SendSingle, SendsOneMessagePerLineOfStdin)
{
    const SingleCase& c = GetParam();
    UdpSocket listener;
    ASSERT_TRUE(listener.Bind());
    std::vector<std::string> options{"--single"};
    options.insert(options.end(), c.messages.begin(), c.messages.end());
    CliProcess cli(SendArgs(listener.LocalPort(), options));

    for (const Step& step : c.steps) {
        cli.WriteStdin(step.line);
        const std::optional<std::string> datagram = listener.Receive();
        ASSERT_TRUE(datagram) << "nothing sent for " << testing::PrintToString(step.line) << cli.Stderr();
        // Both sides go through HexText so that a mismatch prints readable bytes.
        EXPECT_EQ(HexText(*datagram), HexText(step.datagram)) << "for " << testing::PrintToString(step.line);
    }
    // Closing stdin is what ends single-step mode; exit 0 is expected.
    cli.CloseStdin();
    EXPECT_EQ(cli.WaitForExit(EndLimit), 0);
    EXPECT_EQ(cli.Stdout(), c.shown);
    // A zero wait only looks for a datagram that has already arrived.
    EXPECT_EQ(listener.Receive(std::chrono::milliseconds(0)), std::nullopt) << "a send nobody asked for";
}

// A non-empty line is a quick send in the first message's format and does not move the rotation:
// after "C3 d4", the next empty line still sends 02. A trailing "\r\n" is stripped, and an empty
// message shows as an empty line.
INSTANTIATE_TEST_SUITE_P(
    Lines, SendSingle,
    ::testing::Values(
        SingleCase{"EmptyLinesRotate", {"--hex", "01", "--hex", "02"},
                   {{"\n", "\x01"s}, {"\n", "\x02"s}, {"\n", "\x01"s}}, "01 \n02 \n01 \n"},
        SingleCase{"DefaultMessage", {}, {{"\n", "\x00\x11\x22\x33\x44"s}}, "00 11 22 33 44 \n"},
        SingleCase{"TextIsAQuickSendInHex", {"--hex", "01", "--hex", "02"},
                   {{"\n", "\x01"s}, {"C3 d4\n", "\xc3\xd4"s}, {"\n", "\x02"s}}, "01 \nc3 d4 \n02 \n"},
        SingleCase{"TextIsAQuickSendInAscii", {"--ascii", "hi", "--hex", "07"},
                   {{"yo there\r\n", "yo there"s}, {"\n", "hi"s}, {"\n", "\x07"s}},
                   "79 6f 20 74 68 65 72 65 \n68 69 \n07 \n"},
        SingleCase{"EmptyMessageIsAnEmptyLine", {"--ascii", "", "--hex", "05"},
                   {{"\n", ""s}, {"\n", "\x05"s}}, "\n05 \n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Lines that come together (a pipe, a file) are each sent, in order: the next line's send is
// asked for only once the one before has gone, so that no two share a wake.
TEST(SendSingleBatch, EveryLineOfABatchIsSentInOrder)
{
    UdpSocket listener;
    ASSERT_TRUE(listener.Bind());
    CliProcess cli(SendArgs(listener.LocalPort(), {"--single", "--ascii", "stored", "--show-all"}));
    std::string lines;
    std::vector<std::string> expected;
    for (int i = 0; i < 200; ++i) {
        // Every tenth line (i = 9, 19, …) is empty and sends the stored message, so 200 lines give
        // 180 quick sends and 20 stored ones.
        const bool empty = i % 10 == 9; // sends the stored message
        lines += empty ? "\n" : "L" + std::to_string(i) + "\n";
        expected.push_back(empty ? "stored" : "L" + std::to_string(i));
    }
    // All 200 lines are written at once and stdin is closed before anything is read, so they reach
    // the binary as one batch.
    cli.WriteStdin(lines);
    cli.CloseStdin();
    EXPECT_EQ(cli.WaitForExit(EndLimit), 0) << cli.Stderr();
    for (const std::string& datagram : expected)
        ASSERT_EQ(listener.Receive(), datagram);
    EXPECT_EQ(listener.Receive(std::chrono::milliseconds(0)), std::nullopt) << "a send nobody asked for";
    // --show-all shows every send, so there must be exactly 200 shown lines.
    EXPECT_EQ(Lines(cli.Stdout()).size(), expected.size()) << "each shown";
}

// A message holds 1600 bytes: a longer line is cut to them, and stderr says so once for that
// line. Its length counts in GBK, the bytes that are sent.
TEST(SendSingleLongLines, ALineCutTo1600BytesSaysSoOnStderr)
{
    UdpSocket listener;
    ASSERT_TRUE(listener.Bind());
    CliProcess cli(SendArgs(listener.LocalPort(), {"--single", "--ascii", "stored"}));
    // 700 of these give 1400 GBK bytes and are not cut; 801 give 1602, cut to 1600, which is 800
    // characters.
    const std::string han = "\xe4\xb8\xad"; // 中: 3 bytes in UTF-8, 2 in GBK
    const std::vector<Step> steps = {
        {"short\n", "short"},
        {Repeat("x", 2000) + "\n", Repeat("x", 1600)},
        {Repeat("y", 1600) + "\r\n", Repeat("y", 1600)},
        {Repeat(han, 700) + "\n", Repeat("\xd6\xd0", 700)},
        {Repeat(han, 801) + "\n", Repeat("\xd6\xd0", 800)},
        {"\n", "stored"},
    };
    for (const Step& step : steps) {
        cli.WriteStdin(step.line);
        const std::optional<std::string> datagram = listener.Receive();
        ASSERT_TRUE(datagram) << cli.Stderr();
        // The pointer difference plus one gives the step's 1-based number, matching the stdin line
        // numbers on stderr.
        EXPECT_EQ(*datagram, step.datagram) << "for line " << &step - steps.data() + 1;
    }
    cli.CloseStdin();
    EXPECT_EQ(cli.WaitForExit(EndLimit), 0);
    EXPECT_EQ(cli.Stderr(), "tembrel-cli: stdin line 2 cut to 1600 bytes\n"
                            "tembrel-cli: stdin line 5 cut to 1600 bytes\n");
}

} // namespace
} // namespace tembrel::test

// tembrel-cli between the terminal's encoding and GBK, through the real binary: message texts
// given as arguments and lines typed on stdin arrive at a listener on 127.0.0.1 as GBK, the
// display comes back in the terminal's encoding, and what cannot be converted is refused.
// The locale is set in the child's environment: C.UTF-8 is always there on Debian.

#include "cli/cli_test_support.h"
#include "cli/text_encoding.h"
#include "res/string_table.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

namespace tembrel::test {
namespace {

using namespace std::string_literals;

// The longest each test waits in WaitForExit for the child to end.
constexpr std::chrono::milliseconds EndLimit{5000};
const std::string Utf8Locale = "LC_ALL=C.UTF-8";

// A CliSetup whose environment list holds just `setting`, for example "LC_ALL=C", which decides
// the encoding the child takes its terminal to use.
CliSetup InLocale(const std::string& setting)
{
    CliSetup setup;
    setup.environment = {setting};
    return setup;
}

struct ArgumentCase {
    const char* name;
    std::string locale; // LC_ALL=...
    std::vector<std::string> options;
    std::string datagram; // what arrives, in GBK
};

void PrintTo(const ArgumentCase& c, std::ostream* os) { *os << c.name; }

class MessageArgument : public ::testing::TestWithParam<ArgumentCase> {};

// --interval 10 comes before the case's options so the run keeps sending; only the first datagram
// is checked before SIGINT ends the run.
TEST_P(MessageArgument, ArrivesInGbk)
{
    const ArgumentCase& c = GetParam();
    UdpSocket listener;
    ASSERT_TRUE(listener.Bind());
    std::vector<std::string> options{"--interval", "10"};
    options.insert(options.end(), c.options.begin(), c.options.end());
    CliProcess cli(SendArgs(listener.LocalPort(), options), InLocale(c.locale));
    ExpectDatagrams(listener, cli, {c.datagram});
    cli.Signal(SIGINT);
    EXPECT_EQ(cli.WaitForExit(EndLimit), 0);
    EXPECT_EQ(cli.Stderr(), "");
}

// In the --encoding cases the argument bytes are already in the named encoding, not in the
// locale's, and must arrive as the same GBK bytes the matching UTF-8 case sends; with GBK itself
// nothing changes.
INSTANTIATE_TEST_SUITE_P(
    Texts, MessageArgument,
    ::testing::Values(
        // A UTF-8 character read as GBK would swallow the digit after it.
        ArgumentCase{"HexAfterAChineseCharacter", Utf8Locale, {"--hex", "头AA55"}, "\xaa\x55"s},
        ArgumentCase{"HexBetweenChineseCharacters", Utf8Locale, {"--hex", "头1234尾56"}, "\x12\x34\x56"s},
        ArgumentCase{"AsciiChineseThenDigits", Utf8Locale, {"--ascii", "中1234"}, "\xd6\xd0" "1234"s},
        ArgumentCase{"AsciiChineseWords", Utf8Locale, {"-a", "中文 ok"}, "\xd6\xd0\xce\xc4 ok"s},
        ArgumentCase{"AsciiFullWidthPunctuation", Utf8Locale, {"-a", "，。"}, "\xa3\xac\xa1\xa3"s},
        ArgumentCase{"CLocaleIsTakenAsUtf8", "LC_ALL=C", {"-a", "中"}, "\xd6\xd0"s},
        ArgumentCase{"EncodingOptionBig5", Utf8Locale, {"--encoding", "BIG5", "-a", "\xa4\xa4"}, "\xd6\xd0"s},
        ArgumentCase{"EncodingOptionLatin1", "LC_ALL=C", {"-e", "ISO-8859-1", "-a", "caf\xe9"}, "caf\xa8\xa6"s},
        ArgumentCase{"EncodingGbkKeepsGbk", Utf8Locale, {"--encoding=GBK", "-a", "\xd6\xd0"}, "\xd6\xd0"s}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusedCase {
    const char* name;
    std::vector<std::string> options;
    const char* reason;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class UnconvertibleArgument : public ::testing::TestWithParam<RefusedCase> {};

// The child must end with 2 before sending anything: a zero wait on the listener finds no
// datagram, and stdout stays empty.
TEST_P(UnconvertibleArgument, IsRefusedWithExit2AndNothingSent)
{
    UdpSocket listener;
    ASSERT_TRUE(listener.Bind());
    CliProcess cli(SendArgs(listener.LocalPort(), GetParam().options), InLocale(Utf8Locale));
    EXPECT_EQ(cli.WaitForExit(EndLimit), 2);
    EXPECT_NE(cli.Stderr().find(GetParam().reason), std::string::npos) << cli.Stderr();
    EXPECT_EQ(cli.Stdout(), "");
    EXPECT_EQ(listener.Receive(std::chrono::milliseconds(0)), std::nullopt);
}

// The byte in the reason counts from 0 within the message: in "ok 😀" the emoji starts after "o",
// "k" and a space, at byte 3. Messages count from 1 in command-line order, so the second -x is
// message 2; a UTF-8 sequence cut short, and the single byte given under BIG5, are refused as
// well.
INSTANTIATE_TEST_SUITE_P(
    Texts, UnconvertibleArgument,
    ::testing::Values(
        RefusedCase{"NotInGbk", {"-a", "ok 😀"}, "--ascii: message 1 cannot be converted from UTF-8 to GBK (at byte 3)"},
        RefusedCase{"InvalidUtf8", {"-x", "01", "-x", "02 \xff"}, "--hex: message 2 cannot be converted"},
        RefusedCase{"CutUtf8", {"-a", "\xe4\xb8"}, "message 1"},
        RefusedCase{"NotInTheChosenEncoding", {"-e", "BIG5", "-a", "\xa4"}, "from BIG5"}),
    [](const auto& info) { return std::string(info.param.name); });

// Lines typed on stdin (--single): each is converted before it is sent.
struct LineCase {
    const char* name;
    std::vector<std::string> messages;
    std::string line;
    std::string datagram;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class StdinLine : public ::testing::TestWithParam<LineCase> {};

// A stdin line is read in the form of the message option given: with -x 01 the line "头AA55"
// arrives as aa 55, with -a x "中1234" arrives as text.
TEST_P(StdinLine, ArrivesInGbk)
{
    UdpSocket listener;
    ASSERT_TRUE(listener.Bind());
    std::vector<std::string> options{"--single"};
    options.insert(options.end(), GetParam().messages.begin(), GetParam().messages.end());
    CliProcess cli(SendArgs(listener.LocalPort(), options), InLocale(Utf8Locale));
    // The line goes in as UTF-8 bytes because the child runs in the C.UTF-8 locale.
    cli.WriteStdin(GetParam().line);
    cli.CloseStdin(); // the last line may be one without a line break
    ExpectDatagrams(listener, cli, {GetParam().datagram});
    EXPECT_EQ(cli.WaitForExit(EndLimit), 0);
    EXPECT_EQ(cli.Stderr(), "");
}

// A line ending in CR LF loses both bytes before conversion, and a last line with no line break is
// still sent once stdin closes.
INSTANTIATE_TEST_SUITE_P(
    Lines, StdinLine,
    ::testing::Values(LineCase{"HexAfterAChineseCharacter", {"-x", "01"}, "头AA55\n", "\xaa\x55"s},
                      LineCase{"AsciiChineseThenDigits", {"-a", "x"}, "中1234\n", "\xd6\xd0" "1234"s},
                      LineCase{"AsciiWithCrLf", {"-a", "x"}, "中文\r\n", "\xd6\xd0\xce\xc4"s},
                      LineCase{"LastLineWithoutLineBreak", {"-a", "x"}, "尾", "\xce\xb2"s}),
    [](const auto& info) { return std::string(info.param.name); });

// "ok\xff" is refused at byte 2, after "o" and "k"; lines count from 1. Waiting for the second
// line's datagram before closing stdin shows the refused line did not stop the run.
TEST(StdinLine, ThatCannotBeConvertedIsToldAndNotSentAndTheNextLineIs)
{
    UdpSocket listener;
    ASSERT_TRUE(listener.Bind());
    CliProcess cli(SendArgs(listener.LocalPort(), {"--single", "-a", "x"}), InLocale(Utf8Locale));
    cli.WriteStdin("ok\xff\n中\n");
    ExpectDatagrams(listener, cli, {"\xd6\xd0"s});
    cli.CloseStdin();
    EXPECT_EQ(cli.WaitForExit(EndLimit), 0);
    EXPECT_EQ(cli.Stderr(), "tembrel-cli: stdin line 1 cannot be converted from UTF-8 to GBK (at byte 2); not sent\n");
    // After the exit a zero wait finds nothing more: the refused line was never sent.
    EXPECT_EQ(listener.Receive(std::chrono::milliseconds(0)), std::nullopt);
}

// What the display shows, back in the terminal's encoding (line mode) or as it is (raw).
struct DisplayCase {
    const char* name;
    std::string locale;
    std::vector<std::string> options;
    std::vector<std::string> datagrams;
    std::string expected; // all of stdout
};

void PrintTo(const DisplayCase& c, std::ostream* os) { *os << c.name; }

class DisplayOutput : public ::testing::TestWithParam<DisplayCase> {};

// --ascii makes the display text, so the conversion back to the terminal's encoding is what stdout
// shows; the port is bound before anything is sent.
TEST_P(DisplayOutput, IsInTheTerminalsEncodingUnlessRaw)
{
    const DisplayCase& c = GetParam();
    const std::uint16_t port = FreeUdpPort();
    std::vector<std::string> args{"receive", "--port", std::to_string(port), "--ascii"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    CliProcess cli(args, InLocale(c.locale));
    ASSERT_TRUE(WaitForReceivePort(cli, port)) << cli.Stderr();
    UdpSocket sender;
    for (const std::string& datagram : c.datagrams)
        sender.SendTo(datagram, port);
    // The last message (a plain "end") has come once stdout ends with it.
    cli.WaitForStdout([](const std::string& out) { return out.ends_with("end"); });
    cli.Signal(SIGINT);
    EXPECT_EQ(cli.WaitForExit(EndLimit), 0);
    // PrintToString shows stdout with its bytes escaped when the comparison fails.
    EXPECT_EQ(cli.Stdout(), c.expected) << testing::PrintToString(cli.Stdout());
    EXPECT_EQ(cli.Stderr(), "");
}

// A byte sequence that is not GBK becomes the UTF-8 replacement character, as does a lead byte
// left alone at a datagram's end; a character the chosen encoding lacks becomes "?". --raw skips
// conversion and writes the display's own bytes, CR LF before each message and no line break after
// the last.
INSTANTIATE_TEST_SUITE_P(
    Texts, DisplayOutput,
    ::testing::Values(
        DisplayCase{"ChineseToUtf8", Utf8Locale, {}, {"\xd6\xd0\xce\xc4"s, "end"s}, "中文\nend\n"},
        DisplayCase{"CLocaleIsTakenAsUtf8", "LC_ALL=C", {}, {"\xd6\xd0"s, "end"s}, "中\nend\n"},
        DisplayCase{"NotGbkShowsTheReplacementCharacter", Utf8Locale, {}, {"a\xff" "b"s, "end"s},
                    "a\xef\xbf\xbd" "b\nend\n"},
        DisplayCase{"LoneLeadByteAtTheEnd", Utf8Locale, {}, {"z\xd6"s, "end"s}, "z\xef\xbf\xbd\nend\n"},
        DisplayCase{"EncodingOption", Utf8Locale, {"--encoding", "BIG5"}, {"\xd6\xd0"s, "end"s}, "\xa4\xa4\nend\n"},
        DisplayCase{"CharacterTheEncodingLacks", Utf8Locale, {"-e", "ISO-8859-1"}, {"\xd6\xd0!"s, "end"s},
                    "?!\nend\n"},
        DisplayCase{"RawKeepsTheBytes", Utf8Locale, {"--raw"}, {"\xd6\xd0\xff"s, "end"s}, "\r\n\xd6\xd0\xff\r\nend"}),
    [](const auto& info) { return std::string(info.param.name); });

// The port's own messages on stderr come in the terminal's encoding too.
class PortMessage : public ::testing::TestWithParam<std::string> {};

// The holder takes the port so the receive fails with exit 1 and the string table's socket
// message, which is written in the chosen encoding while the strerror text is appended as it is.
TEST_P(PortMessage, IsInTheTerminalsEncoding)
{
    UdpSocket holder;
    ASSERT_TRUE(holder.Bind(0, INADDR_ANY));
    CliProcess cli({"receive", "--port", std::to_string(holder.LocalPort()), "--encoding", GetParam()},
                   InLocale(Utf8Locale));
    EXPECT_EQ(cli.WaitForExit(EndLimit), 1);
    auto toGbk = cli::TextToGbk::Open("UTF-8");
    ASSERT_TRUE(toGbk);
    const std::string utf8(LoadResourceString(ids::IDS_RECEIVE_SOCKET_FAILED));
    const std::string text = GetParam() == "GBK" ? toGbk->Convert(utf8).text : utf8;
    // An empty converted text would leave only the prefix and the system error to compare, so the
    // test stops here if conversion gave nothing.
    ASSERT_NE(text, "");
    EXPECT_EQ(cli.Stderr(), "tembrel-cli: " + text + " (" + std::strerror(EADDRINUSE) + ")\n");
}

// The parameters contain "-", which googletest does not allow in test names, so each case gets a
// plain name.
INSTANTIATE_TEST_SUITE_P(Encodings, PortMessage, ::testing::Values("UTF-8", "GBK"),
                         [](const auto& info) { return info.param == "GBK" ? "Gbk"s : "Utf8"s; });

} // namespace
} // namespace tembrel::test

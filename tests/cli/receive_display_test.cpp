// tembrel-cli receive, through the real binary: datagrams sent from the test on 127.0.0.1
// appear on stdout exactly as the port's display shows them, in both output modes and with
// each display option and filter rule.

#include "cli/cli_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <string>
#include <vector>

namespace tembrel::test {
namespace {

using namespace std::string_literals;

// The first n bytes of 01 02 03 ...: a datagram of length n.
std::string Bytes(int n)
{
    std::string bytes;
    for (int i = 1; i <= n; ++i)
        bytes += static_cast<char>(i);
    return bytes;
}

std::string Line(int n) { return HexText(Bytes(n)) + "\n"; }

struct DisplayCase {
    const char* name;
    std::vector<std::string> options;
    // Sent in this order, at most five (the display queue's size) so none is dropped. The
    // last one is always shown: once it is, every earlier one has been through the pump.
    std::vector<std::string> datagrams;
    std::string expected; // all of stdout, time stamps as "(time:*)"
};

void PrintTo(const DisplayCase& c, std::ostream* os) { *os << c.name; }

class ReceiveDisplay : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(ReceiveDisplay, ShowsDatagramsAsTheDisplayDoes)
{
    const DisplayCase& c = GetParam();
    const std::uint16_t port = FreeUdpPort();
    std::vector<std::string> args{"receive", "--port", std::to_string(port)};
    args.insert(args.end(), c.options.begin(), c.options.end());
    CliProcess cli(args);
    ASSERT_TRUE(WaitForReceivePort(cli, port)) << cli.Stderr();

    UdpSocket sender;
    for (const std::string& datagram : c.datagrams)
        sender.SendTo(datagram, port);

    // In line mode the last message's LF comes only when the port ends.
    const bool raw = std::find(c.options.begin(), c.options.end(), "--raw") != c.options.end();
    const std::string shown = raw ? c.expected : c.expected.substr(0, c.expected.size() - 1);
    cli.WaitForStdout([&](const std::string& out) { return MaskTimeStamps(out) == shown; });
    cli.Signal(SIGINT);
    EXPECT_EQ(cli.WaitForExit(), 0);
    EXPECT_EQ(MaskTimeStamps(cli.Stdout()), c.expected);
    EXPECT_EQ(cli.Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ReceiveDisplay,
    ::testing::Values(
        DisplayCase{"HexByDefault", {}, {"\x01\x02"s, "\xff\x00\x7f"s}, "01 02 \nff 00 7f \n"},
        DisplayCase{"HexOption", {"--ascii", "--hex"}, {"\x0a\xff"s}, "0a ff \n"},
        DisplayCase{"RawIsTheDisplaysBytes", {"--raw"}, {"\x01\x02"s, "\xff"s}, "\r\n01 02 \r\nff "},
        DisplayCase{"AsciiSkipsZeroBytes", {"--ascii"}, {"Hello"s, "A\0B"s}, "Hello\nAB\n"},
        DisplayCase{"DisplayAsciiOption", {"--display", "ascii"}, {"xyz"s}, "xyz\n"},
        DisplayCase{"AsciiLineBreakBecomesLf", {"--ascii"}, {"a\r\nb"s}, "a\nb\n"},
        DisplayCase{"RawAsciiKeepsItsBytes", {"--raw", "--ascii"}, {"a\r\nb\r"s}, "\r\na\r\nb\r"},
        DisplayCase{"Sender", {"--sender"}, {"\x01"s}, "(from:127.0.0.1)01 \n"},
        DisplayCase{"Time", {"--time"}, {"\x01"s}, "(time:*)01 \n"},
        DisplayCase{"SenderThenTime", {"--time", "--sender", "--ascii"}, {"hi"s},
                    "(from:127.0.0.1)(time:*)hi\n"},
        DisplayCase{"EmptyDatagramIsAnEmptyLine", {}, {"\x01"s, ""s, "\x02"s}, "01 \n\n02 \n"},
        DisplayCase{"EmptyDatagramFirst", {}, {""s, "\x02"s}, "\n02 \n"},
        DisplayCase{"EmptyDatagramRaw", {"--raw"}, {""s, "\x02"s}, "\r\n\r\n02 "},
        DisplayCase{"EmptyDatagramKeepsSender", {"--sender"}, {""s, "\x02"s},
                    "(from:127.0.0.1)\n(from:127.0.0.1)02 \n"}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Rules, ReceiveDisplay,
    ::testing::Values(
        DisplayCase{"ShowShorter", {"--rule1", "show,lt,3"}, {Bytes(4), Bytes(3), Bytes(1), Bytes(2)},
                    Line(1) + Line(2)},
        DisplayCase{"ShowEqual", {"--rule1", "show,eq,2"}, {Bytes(1), Bytes(2), Bytes(3), Bytes(2)},
                    Line(2) + Line(2)},
        DisplayCase{"ShowLonger", {"--rule1", "show,gt,2"}, {Bytes(1), Bytes(2), Bytes(3), Bytes(4)},
                    Line(3) + Line(4)},
        DisplayCase{"HideEqual", {"--rule1", "hide,eq,2"}, {Bytes(2), Bytes(1), Bytes(2), Bytes(3)},
                    Line(1) + Line(3)},
        DisplayCase{"HideLonger", {"--rule1", "hide,gt,2"}, {Bytes(3), Bytes(1), Bytes(4), Bytes(2)},
                    Line(1) + Line(2)},
        DisplayCase{"Rule2Alone", {"--rule2", "show,gt,1"}, {Bytes(1), Bytes(2)}, Line(2)},
        DisplayCase{"BothLengthRules", {"--rule1", "show,gt,1", "--rule2", "show,lt,4"},
                    {Bytes(1), Bytes(4), Bytes(2), Bytes(5), Bytes(3)}, Line(2) + Line(3)},
        DisplayCase{"ByteRuleShows", {"--rule3", "show,1,170"},
                    {"\x00\xaa"s, "\x00\xbb"s, "\x00"s, "\x01\xaa\x02"s}, "00 aa \n00 \n01 aa 02 \n"},
        DisplayCase{"ByteRuleHides", {"--rule3", "hide,1,170"}, {"\x00\xaa"s, "\x00\xbb"s, "\x00"s},
                    "00 bb \n00 \n"},
        DisplayCase{"ByteRuleBeyondTheEndPasses", {"--rule3", "show,0,0"}, {""s, "\x01"s, "\x00"s},
                    "\n00 \n"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tembrel::test

// tembrel-cli receive, through the real binary: the payload limit, how a run ends (message
// count, seconds, signals), failures to start and bad arguments, and multicast on loopback.

#include "cli/cli_options.h"
#include "cli/cli_test_support.h"
#include "res/string_table.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace tembrel::test {
namespace {

using namespace std::string_literals;

// The longest each test waits in WaitForExit for the child to end.
constexpr std::chrono::milliseconds EndLimit{5000};

std::vector<std::string> ReceiveArgs(std::uint16_t port, std::vector<std::string> more = {})
{
    std::vector<std::string> args{"receive", "--port", std::to_string(port)};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// A datagram of `n` bytes where byte i is i*7+3 cut to 8 bits: 03 0a 11 and so on. Since 7 is odd,
// every 256 bytes in a row hold each byte value once, so a lost or shifted byte changes the hex
// text.
std::string PatternBytes(std::size_t n)
{
    std::string bytes(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<char>(i * 7 + 3);
    return bytes;
}

// The 1601-byte datagram goes first: if it were cut to 1600 bytes rather than dropped, its hex
// text would come before the whole one and stdout would differ.
TEST(ReceiveRun, ShowsA1600ByteDatagramWholeAndDropsA1601ByteOne)
{
    const std::uint16_t port = FreeUdpPort();
    CliProcess cli(ReceiveArgs(port));
    ASSERT_TRUE(WaitForReceivePort(cli, port)) << cli.Stderr();

    UdpSocket sender;
    const std::string whole = PatternBytes(1600);
    sender.SendTo(PatternBytes(1601), port);
    sender.SendTo(whole, port);
    // The one-byte datagram sent last marks the end: once it is shown, the two before it have been
    // dealt with.
    sender.SendTo("\x77", port);
    const std::string expected = HexText(whole) + "\n77 \n";
    // In line mode the last line's LF is written only when the run ends, so stdout is one byte
    // short of `expected` until SIGINT.
    cli.WaitForStdout([&](const std::string& out) { return out.size() + 1 >= expected.size(); });
    cli.Signal(SIGINT);
    EXPECT_EQ(cli.WaitForExit(EndLimit), 0);
    EXPECT_EQ(cli.Stdout(), expected);
}

// Every datagram counts, an empty one too; the last one counted is still shown.
TEST(ReceiveRun, CountEndsAfterThatManyMessagesEmptyOnesIncluded)
{
    // No signal is sent: with --count 3 the run must end by itself after the third datagram, and
    // each empty datagram shows as an empty line.
    const std::uint16_t port = FreeUdpPort();
    CliProcess cli(ReceiveArgs(port, {"--count", "3"}));
    ASSERT_TRUE(WaitForReceivePort(cli, port)) << cli.Stderr();

    UdpSocket sender;
    sender.SendTo("", port);
    sender.SendTo("", port);
    sender.SendTo("\x01", port);
    EXPECT_EQ(cli.WaitForExit(EndLimit), 0);
    EXPECT_EQ(cli.Stdout(), "\n\n01 \n");
    EXPECT_EQ(cli.Stderr(), "");
}

TEST(ReceiveRun, SecondsEndsAnIdlePortWithNothingWritten)
{
    // Nothing is sent, so there is no need to wait for the port to be bound; 0.3 seconds must end
    // the run with exit 0 and no output at all.
    CliProcess cli(ReceiveArgs(FreeUdpPort(), {"--seconds", "0.3"}));
    EXPECT_EQ(cli.WaitForExit(EndLimit), 0);
    EXPECT_EQ(cli.Stdout(), "");
    EXPECT_EQ(cli.Stderr(), "");
}

class ReceiveStopSignal : public ::testing::TestWithParam<int> {};

TEST_P(ReceiveStopSignal, EndsTheOrderlyWayWithTheLastLineClosed)
{
    const std::uint16_t port = FreeUdpPort();
    CliProcess cli(ReceiveArgs(port));
    ASSERT_TRUE(WaitForReceivePort(cli, port)) << cli.Stderr();
    UdpSocket sender;
    sender.SendTo("\x05", port);
    // Waiting for "05 " without its LF makes sure the datagram has been shown before the signal,
    // so the LF seen afterwards comes from the orderly end.
    ASSERT_TRUE(cli.WaitForStdout([](const std::string& out) { return out == "05 "; })) << cli.Stdout();

    cli.Signal(GetParam());
    EXPECT_EQ(cli.WaitForExit(EndLimit), 0);
    EXPECT_EQ(cli.Stdout(), "05 \n");
}

// sigabbrev_np gives the signal's name without "SIG", so the cases are named INT and TERM.
INSTANTIATE_TEST_SUITE_P(Signals, ReceiveStopSignal, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

TEST(ReceiveRun, SignalEndsAnIdlePort)
{
    const std::uint16_t port = FreeUdpPort();
    CliProcess cli(ReceiveArgs(port));
    ASSERT_TRUE(WaitForReceivePort(cli, port)) << cli.Stderr();
    // With nothing received no line is open, so the orderly end writes no LF either and stdout
    // stays empty.
    cli.Signal(SIGINT);
    EXPECT_EQ(cli.WaitForExit(EndLimit), 0);
    EXPECT_EQ(cli.Stdout(), "");
}

TEST(ReceiveRun, PortInUseGivesTheSocketMessageAndExit1)
{
    UdpSocket holder;
    ASSERT_TRUE(holder.Bind(0, INADDR_ANY));
    // Port 0 in the holder lets the system pick a free port, and holding it on every address makes
    // the child's bind fail.
    CliProcess cli(ReceiveArgs(holder.LocalPort()));
    EXPECT_EQ(cli.WaitForExit(EndLimit), 1);
    // The expected stderr is exact: the program's prefix, the string table's socket message, and
    // the system's text for EADDRINUSE in parentheses.
    const std::string expected = "tembrel-cli: " + std::string(LoadResourceString(ids::IDS_RECEIVE_SOCKET_FAILED)) +
                                 " (" + std::strerror(EADDRINUSE) + ")\n";
    EXPECT_EQ(cli.Stderr(), expected);
    EXPECT_EQ(cli.Stdout(), "");
}

TEST(ReceiveRun, TimeStampIsTheLocalClockWhenShown)
{
    const std::uint16_t port = FreeUdpPort();
    CliProcess cli(ReceiveArgs(port, {"--time"}));
    ASSERT_TRUE(WaitForReceivePort(cli, port)) << cli.Stderr();
    // Formats a second in the test's local time zone the way the stamp is expected to look, for
    // comparison with what the child wrote.
    const auto stamp = [](std::time_t at) {
        std::tm local{};
        ::localtime_r(&at, &local);
        char text[32];
        std::strftime(text, sizeof text, "(time:%m/%d/%y,%H:%M:%S)", &local);
        return std::string(text);
    };
    // Any second from just before the send to just after the output is a valid stamp, so a run
    // that crosses a second boundary still passes.
    const std::time_t before = std::time(nullptr);
    UdpSocket sender;
    sender.SendTo("\x09", port);
    // The stamp "(time:mm/dd/yy,hh:mm:ss)" is 24 characters, so 27 bytes of stdout hold it and "09
    // ".
    ASSERT_TRUE(cli.WaitForStdoutSize(std::strlen("(time:mm/dd/yy,hh:mm:ss)09 ")));
    const std::time_t after = std::time(nullptr);
    // Only the stamp itself, up to its closing parenthesis, is compared.
    const std::string shown = cli.Stdout().substr(0, cli.Stdout().find(')') + 1);
    bool matches = false;
    for (std::time_t t = before; t <= after; ++t)
        matches = matches || shown == stamp(t);
    EXPECT_TRUE(matches) << shown << " is not a local time from " << stamp(before) << " to " << stamp(after);
    cli.Signal(SIGINT);
    EXPECT_EQ(cli.WaitForExit(EndLimit), 0);
}

// Multicast stays on this machine: the test sends through 127.0.0.1 with TTL 0.
class ReceiveMulticast : public ::testing::Test {
protected:
    static constexpr std::uint32_t Group = 0xEFFF4D11;      // 239.255.77.17
    static constexpr std::uint32_t OtherGroup = 0xEFFF4D12; // 239.255.77.18

    static void LoopbackOnly(UdpSocket& socket)
    {
        // INADDR_LOOPBACK is in host order, so it goes through htonl before it fills the in_addr.
        const in_addr loopback{htonl(INADDR_LOOPBACK)};
        const unsigned char ttl = 0;
        ASSERT_EQ(::setsockopt(socket.Fd(), IPPROTO_IP, IP_MULTICAST_IF, &loopback, sizeof loopback), 0);
        ASSERT_EQ(::setsockopt(socket.Fd(), IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl), 0);
    }

    // Whether the loopback interface is a member of `group`: the port joins after it binds, and
    // what is sent to the group before that is not for it.
    static bool LoopbackJoined(std::uint32_t group)
    {
        // /proc/net/igmp lists each interface on a line of its own followed by its groups on lines
        // that start with a tab.
        std::ifstream table("/proc/net/igmp");
        char address[9];
        // The group is printed as eight hexadecimal digits of its network-order value read in host
        // order: on a little-endian machine Group becomes "114DFFEF".
        std::snprintf(address, sizeof address, "%08X", htonl(group)); // as the kernel prints it
        bool onLoopback = false;
        for (std::string line; std::getline(table, line);) {
            // A line that does not start with a tab begins a new interface, so only groups listed
            // under "lo" count.
            if (!line.empty() && line[0] != '\t')
                onLoopback = line.find("\tlo ") != std::string::npos;
            else if (onLoopback && line.find(address) != std::string::npos)
                return true;
        }
        return false;
    }
};

TEST_F(ReceiveMulticast, ShowsWhatIsSentToTheJoinedGroupOnly)
{
    const std::uint16_t port = FreeUdpPort();
    CliProcess cli(ReceiveArgs(port, {"--join", "239.255.77.17", "--interface", "127.0.0.1", "--sender"}));
    ASSERT_TRUE(WaitForReceivePort(cli, port)) << cli.Stderr();
    const std::string joinFailed(LoadResourceString(ids::IDS_JOIN_MULTICAST_FAILED));
    // The child stays running when the join fails and says so on stderr; the test is then skipped
    // rather than failed.
    if (cli.Stderr().find(joinFailed) != std::string::npos)
        GTEST_SKIP() << "the kernel refused the group join on loopback: " << cli.Stderr();
    // WaitForReceivePort sees only the bind; the join may come after it, so the test also waits
    // for the membership to show.
    ASSERT_TRUE(WaitUntil([] { return LoopbackJoined(Group); }));

    // Another socket of this machine joins a second group: its traffic to the same port must
    // not reach the port, which never joined it.
    UdpSocket otherMember;
    ASSERT_TRUE(otherMember.Bind());
    // The group comes first in ip_mreq, then the interface to join it on, both in network order.
    const ip_mreq membership{{htonl(OtherGroup)}, {htonl(INADDR_LOOPBACK)}};
    ASSERT_EQ(::setsockopt(otherMember.Fd(), IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership), 0);

    UdpSocket sender;
    LoopbackOnly(sender);
    sender.SendTo("\x0b", port, OtherGroup);
    sender.SendTo("\x0a", port, Group);
    sender.SendTo("\x0c", port); // and unicast still arrives
    const std::string expected = "(from:127.0.0.1)0a \n(from:127.0.0.1)0c \n";
    // Stdout lacks the last line's LF until the run ends, hence the size plus one.
    cli.WaitForStdout([&](const std::string& out) { return out.size() + 1 >= expected.size(); });
    cli.Signal(SIGINT);
    EXPECT_EQ(cli.WaitForExit(EndLimit), 0);
    EXPECT_EQ(cli.Stdout(), expected);
    EXPECT_EQ(cli.Stderr(), "");
}

TEST(CliArguments, HelpIsWrittenToStdoutWithExit0)
{
    // --help comes with no port kind; stdout must be the usage, a line break, then the help text,
    // exactly.
    CliProcess cli({"--help"});
    EXPECT_EQ(cli.WaitForExit(EndLimit), 0);
    EXPECT_EQ(cli.Stdout(), std::string(cli::UsageText) + "\n" + cli::HelpText);
    EXPECT_EQ(cli.Stderr(), "");
}

// One refused command line; `name` names the test case.
struct BadArguments {
    const char* name;
    std::vector<std::string> args;
    const char* reason; // a part of the one-line explanation before the usage
};

void PrintTo(const BadArguments& c, std::ostream* os) { *os << c.name; }

class CliBadArguments : public ::testing::TestWithParam<BadArguments> {};

TEST_P(CliBadArguments, GiveTheReasonAndTheUsageOnStderrWithExit2)
{
    CliProcess cli(GetParam().args);
    EXPECT_EQ(cli.WaitForExit(EndLimit), 2);
    const std::string& err = cli.Stderr();
    // rfind at position 0 only matches at the start, so stderr must begin with the program's
    // prefix.
    EXPECT_EQ(err.rfind("tembrel-cli: ", 0), 0u) << err;
    EXPECT_NE(err.find(GetParam().reason), std::string::npos) << err;
    // Besides the reason, stderr must hold the full usage text.
    EXPECT_NE(err.find(cli::UsageText), std::string::npos) << err;
    EXPECT_EQ(cli.Stdout(), "");
}

// Numbers must be plain decimal within range: 65536 is past the largest port, "12a", " 5", "+5"
// and "-1" are refused, as is 0x10 for --seconds, which strtod would read as 16; 86400001 for the
// interval is one more than the milliseconds in a day. "--to" belongs to send and is refused for
// receive, an option may not come before the kind, and "--raw" after "--" is an operand that
// receive does not take.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliBadArguments,
    ::testing::Values(
        BadArguments{"NoKind", {}, "no port kind"},
        BadArguments{"UnknownKind", {"listen"}, "listen"},
        BadArguments{"UnknownOption", {"receive", "--nope"}, "--nope"},
        BadArguments{"PortTooLarge", {"receive", "--port", "65536"}, "65536"},
        BadArguments{"PortNotANumber", {"receive", "--port", "12a"}, "12a"},
        BadArguments{"MissingValue", {"receive", "--count"}, "--count"},
        BadArguments{"CountZero", {"receive", "--count", "0"}, "--count"},
        BadArguments{"BadGroup", {"receive", "--join", "239.1.2"}, "239.1.2"},
        BadArguments{"RuleComparison", {"receive", "--rule1", "show,le,3"}, "--rule1"},
        BadArguments{"RuleAction", {"receive", "--rule2", "maybe,eq,3"}, "--rule2"},
        BadArguments{"RuleLength", {"receive", "--rule1", "show,eq,256"}, "256"},
        BadArguments{"RuleParts", {"receive", "--rule3", "show,1"}, "--rule3"},
        BadArguments{"DisplayFormat", {"receive", "--display", "octal"}, "--display"},
        BadArguments{"SendWithoutDestination", {"send"}, "--to"},
        BadArguments{"SendBadDestination", {"send", "--to", "127.0.0.1:99999"}, "99999"},
        BadArguments{"FiveMessages", {"send", "--to", "127.0.0.1:9", "--hex", "1", "--hex", "2", "--hex", "3",
                                      "--hex", "4", "--hex", "5"}, "four"},
        BadArguments{"SingleAndInterval", {"send", "--to", "127.0.0.1:9", "--single", "--interval", "5"},
                     "--interval"},
        BadArguments{"SerialWithoutDevice", {"serial"}, "--device"},
        BadArguments{"SerialParity", {"serial", "--device", "/dev/null", "--parity", "mark"}, "--parity"},
        BadArguments{"SerialDataBits", {"serial", "--device", "/dev/null", "--data-bits", "9"}, "--data-bits"},
        BadArguments{"SerialStopBits", {"serial", "--device", "/dev/null", "--stop-bits", "3"}, "--stop-bits"},
        BadArguments{"SecondsNan", {"receive", "--seconds", "nan"}, "'nan'"},
        BadArguments{"SecondsInf", {"receive", "--seconds=inf"}, "'inf'"},
        BadArguments{"SecondsInfinity", {"receive", "-s", "infinity"}, "'infinity'"},
        BadArguments{"SecondsTooLargeForADouble", {"receive", "--seconds", "1e400"}, "1e400"},
        BadArguments{"SecondsBeyondTheLimit", {"receive", "--seconds", "2e9"}, "2e9"},
        BadArguments{"SecondsNegative", {"receive", "--seconds", "-0.5"}, "-0.5"},
        BadArguments{"SecondsHexFloat", {"receive", "--seconds", "0x10"}, "0x10"},
        BadArguments{"SecondsEmpty", {"receive", "--seconds="}, "--seconds"},
        BadArguments{"CountNegative", {"receive", "--count", "-3"}, "-3"},
        BadArguments{"CountBeyondLong", {"receive", "-c", "99999999999999999999"}, "99999999999999999999"},
        BadArguments{"PortNegative", {"receive", "--port", "-1"}, "'-1'"},
        BadArguments{"PortWithSpace", {"receive", "--port", " 5"}, "' 5'"},
        BadArguments{"PortWithPlus", {"receive", "-p", "+5"}, "+5"},
        BadArguments{"IntervalNegative", {"send", "--to", "127.0.0.1:9", "--interval", "-5"}, "-5"},
        BadArguments{"IntervalBeyondADay", {"send", "--to", "127.0.0.1:9", "-i", "86400001"}, "86400001"},
        BadArguments{"BaudZero", {"serial", "--device", "/dev/null", "--baud", "0"}, "--baud"},
        BadArguments{"RuleIndexNegative", {"receive", "--rule3", "show,-1,0"}, "-1"},
        BadArguments{"ValueForAFlag", {"receive", "--raw=yes"}, "--raw takes no value"},
        BadArguments{"AmbiguousAbbreviation", {"receive", "--h"}, "--h"},
        BadArguments{"UnknownShortOption", {"receive", "-q"}, "-q"},
        BadArguments{"OptionOfAnotherKind", {"receive", "--to", "127.0.0.1"}, "--to"},
        BadArguments{"ShortMissingValue", {"receive", "-p"}, "--port needs a value"},
        BadArguments{"OptionBeforeTheKind", {"--raw", "receive"}, "comes first"},
        BadArguments{"UnexpectedOperand", {"receive", "extra"}, "'extra'"},
        BadArguments{"OperandAfterDashDash", {"receive", "--", "--raw"}, "'--raw'"},
        BadArguments{"ShortDottedAddress", {"send", "--to", "10.1:9"}, "10.1"},
        BadArguments{"HostNameThatDoesNotResolve", {"send", "--to", "no such host:9"}, "no such host"},
        BadArguments{"EmptyHost", {"send", "--to", ":9"}, "--to"},
        BadArguments{"UnknownEncoding", {"receive", "--encoding", "NO-SUCH-CODE"}, "NO-SUCH-CODE"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tembrel::test

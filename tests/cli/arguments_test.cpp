// tembrel-cli's command line through the real binary: the spellings of an option, --version
// and the exit statuses.

#include "cli/cli_test_support.h"
#include "res/string_table.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

namespace tembrel::test {
namespace {

using namespace std::string_literals;

// The longest each test waits in WaitForExit for the child to end.
constexpr std::chrono::milliseconds EndLimit{5000};

// `args` with every "{port}" replaced by `port`.
std::vector<std::string> WithPort(std::vector<std::string> args, std::uint16_t port)
{
    for (std::string& arg : args)
        if (const std::size_t at = arg.find("{port}"); at != std::string::npos)
            arg.replace(at, 6, std::to_string(port));
    return args;
}

// One way of writing the same send run; `name` becomes the test's name and its printed form.
struct SpellingCase {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> datagrams; // the first ones to arrive, in order
};

// Makes googletest print a failing case by its name rather than by the bytes of its fields.
void PrintTo(const SpellingCase& c, std::ostream* os) { *os << c.name; }

class OptionSpelling : public ::testing::TestWithParam<SpellingCase> {};

// The listener's port goes into the arguments before the child starts, so every case sends to this
// test's own socket and only the datagrams it expects can arrive there.
TEST_P(OptionSpelling, MeansTheSameAsTheLongFormWithASeparateValue)
{
    UdpSocket listener;
    ASSERT_TRUE(listener.Bind());
    CliProcess cli(WithPort(GetParam().args, listener.LocalPort()));
    ExpectDatagrams(listener, cli, GetParam().datagrams);
    // ExpectDatagrams asserts inside a helper, which ends only the helper; this check stops the
    // test before it signals a child whose output was already wrong or missing.
    if (HasFatalFailure())
        return;
    // The send run repeats its messages until stopped; SIGINT must end it with status 0 and
    // nothing on stderr.
    cli.Signal(SIGINT);
    EXPECT_EQ(cli.WaitForExit(EndLimit), 0);
    EXPECT_EQ(cli.Stderr(), "");
}

// Messages are sent in turn and start over: with one --hex message "0a 0b" it arrives twice, with
// --hex and --ascii=c the order is 0a 0b, c, 0a 0b. A value after an option that takes one is used
// even when it starts with a dash, and a final "--" leaves nothing after it.
INSTANTIATE_TEST_SUITE_P(
    Forms, OptionSpelling,
    ::testing::Values(
        SpellingCase{"SeparateValues", {"send", "--to", "127.0.0.1:{port}", "--interval", "10", "--hex", "0a 0b"},
                     {"\x0a\x0b"s, "\x0a\x0b"s}},
        SpellingCase{"EqualsValues", {"send", "--to=127.0.0.1:{port}", "--interval=10", "--hex=0a 0b", "--ascii=c"},
                     {"\x0a\x0b"s, "c"s, "\x0a\x0b"s}},
        SpellingCase{"ShortForms", {"send", "-t", "127.0.0.1:{port}", "-i", "10", "-x", "0a", "-a", "c"},
                     {"\x0a"s, "c"s, "\x0a"s}},
        SpellingCase{"ShortFormsJoined", {"send", "-t127.0.0.1:{port}", "-i10", "-x0a", "-ac"}, {"\x0a"s, "c"s}},
        SpellingCase{"UnambiguousAbbreviations", {"send", "--to", "127.0.0.1:{port}", "--int=10", "--as", "ab"},
                     {"ab"s, "ab"s}},
        SpellingCase{"ValuesThatLookLikeOptions", {"send", "--to", "127.0.0.1:{port}", "-i", "10", "--ascii", "-x",
                                                   "--ascii=--", "-a", "--hex"},
                     {"-x"s, "--"s, "--hex"s}},
        SpellingCase{"DashDashEndsTheOptions", {"send", "--to", "127.0.0.1:{port}", "-i", "10", "-x", "01", "--"},
                     {"\x01"s}},
        SpellingCase{"HostName", {"send", "--to", "localhost:{port}", "-i", "10", "-x", "02"}, {"\x02"s}}),
    [](const auto& info) { return std::string(info.param.name); });

// --count=2 ends the receive run by itself after two datagrams, so no signal is needed; waiting
// for the bound port first keeps "hi" from being lost.
TEST(OptionSpelling, ReceiveTakesShortFormsAndEqualsValues)
{
    const std::uint16_t port = FreeUdpPort();
    CliProcess cli({"receive", "-p", std::to_string(port), "--count=2", "-a", "--display=ascii"});
    ASSERT_TRUE(WaitForReceivePort(cli, port)) << cli.Stderr();
    UdpSocket sender;
    sender.SendTo("hi", port);
    sender.SendTo("yo", port);
    EXPECT_EQ(cli.WaitForExit(EndLimit), 0) << cli.Stderr();
    EXPECT_EQ(cli.Stdout(), "hi\nyo\n");
}

class Version : public ::testing::TestWithParam<std::vector<std::string>> {};

// TEMBREL_VERSION is joined to the neighbouring literals at compile time, so it must expand to a
// string literal.
TEST_P(Version, PrintsTheProgramAndItsVersionWithExit0)
{
    CliProcess cli(GetParam());
    EXPECT_EQ(cli.WaitForExit(EndLimit), 0);
    EXPECT_EQ(cli.Stdout(), "tembrel-cli " TEMBREL_VERSION "\n");
    EXPECT_EQ(cli.Stderr(), "");
}

// The third form asks for the version after a port kind and with a --to value lacking a port
// number, and still has to print it and end with 0.
INSTANTIATE_TEST_SUITE_P(Spellings, Version,
                         ::testing::Values(std::vector<std::string>{"--version"}, std::vector<std::string>{"-V"},
                                           std::vector<std::string>{"send", "--version", "--to", "127.0.0.1"}));

// Exit statuses. "{busy}" is a UDP port the test holds on every address.
struct ExitCase {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string stderrPart; // empty: nothing on stderr
};

void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

class ExitStatus : public ::testing::TestWithParam<ExitCase> {};

// Port 0 lets the system pick a free port; holding it on every address for the whole test makes
// "{busy}" a port the child cannot bind.
TEST_P(ExitStatus, TellsHowTheRunEnded)
{
    UdpSocket holder;
    ASSERT_TRUE(holder.Bind(0, INADDR_ANY));
    std::vector<std::string> args = GetParam().args;
    for (std::string& arg : args)
        if (arg == "{busy}")
            arg = std::to_string(holder.LocalPort());
    CliProcess cli(args);
    EXPECT_EQ(cli.WaitForExit(EndLimit), GetParam().status) << cli.Stderr();
    // An empty stderrPart demands an empty stderr; otherwise the text only has to appear somewhere
    // in it.
    if (GetParam().stderrPart.empty())
        EXPECT_EQ(cli.Stderr(), "");
    else
        EXPECT_NE(cli.Stderr().find(GetParam().stderrPart), std::string::npos) << cli.Stderr();
}

// Status 0 is a run that ended as asked, 1 a port or file that could not be opened, 2 arguments
// the program refused. Failure texts come from the string table, so a changed message does not
// break these cases.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExitStatus,
    ::testing::Values(
        ExitCase{"Help", {"receive", "-h"}, 0, ""},
        ExitCase{"SecondsRanOut", {"receive", "--port", "0", "--seconds", "0.05"}, 0, ""},
        ExitCase{"CountReached", {"send", "--to", "127.0.0.1:9", "-i", "1", "--count", "3"}, 0, ""},
        ExitCase{"PortInUse", {"receive", "--port", "{busy}"}, 1,
                 std::string(LoadResourceString(ids::IDS_RECEIVE_SOCKET_FAILED))},
        ExitCase{"NoSuchSerialDevice", {"serial", "--device", "/dev/tembrel-no-such-line"}, 1,
                 std::string(LoadResourceString(ids::IDS_SERIAL_OPEN_FAILED))},
        ExitCase{"NotASerialDevice", {"serial", "--device", "/dev/null"}, 1,
                 std::string(LoadResourceString(ids::IDS_SERIAL_OPEN_FAILED))},
        ExitCase{"UnknownOption", {"receive", "--nope"}, 2, "--nope"},
        ExitCase{"BadNumber", {"receive", "--seconds", "nan"}, 2, "nan"},
        ExitCase{"NoKind", {}, 2, "no port kind"},
        ExitCase{"StatsIntervalNotANumber", {"receive", "--stats=soon"}, 2, "soon"},
        ExitCase{"StatsIntervalZero", {"receive", "--stats=0"}, 2, "--stats"},
        ExitCase{"CaptureAndLogTogether", {"receive", "--capture", "a.pcapng", "--log", "a.txt"}, 2, "exclude"},
        ExitCase{"CaptureFileCannotBeCreated", {"receive", "--port", "0", "--capture", "/nonexistent-folder/a.pcapng"},
                 1, "/nonexistent-folder/a.pcapng: No such file or directory"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tembrel::test

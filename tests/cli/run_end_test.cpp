// How a tembrel-cli run ends, through the real binary: when the reader of its output leaves,
// when its output cannot be written, when a stop signal comes right after the start, and
// after a stdin line of megabytes.

#include "cli/cli_test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

namespace tembrel::test {
namespace {

using namespace std::string_literals;

constexpr std::chrono::milliseconds EndLimit{5000};

// A receive port with "{port}" in its arguments gets a free port and a first datagram once it
// is bound; any other kind starts showing by itself.
struct ReaderCase {
    const char* name;
    std::vector<std::string> args;
    bool sendAfterLeaving; // a datagram after the reader has gone
};

void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.name; }

class ReaderLeaves : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(ReaderLeaves, EndsTheRunTheOrderlyWay)
{
    const ReaderCase& c = GetParam();
    const std::uint16_t port = FreeUdpPort();
    std::vector<std::string> args = c.args;
    for (std::string& arg : args)
        if (arg == "{port}")
            arg = std::to_string(port);
    CliProcess cli(args);
    UdpSocket sender;
    if (args[0] == "receive") {
        ASSERT_TRUE(WaitForReceivePort(cli, port)) << cli.Stderr();
        sender.SendTo("\x01", port);
    }
    ASSERT_TRUE(cli.WaitForStdoutSize(1)) << cli.Stderr();
    cli.CloseStdout();
    if (c.sendAfterLeaving)
        sender.SendTo("\x02", port);
    EXPECT_EQ(cli.WaitForExit(EndLimit), 0);
    EXPECT_EQ(cli.Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Ports, ReaderLeaves,
    ::testing::Values(ReaderCase{"IdleReceivePort", {"receive", "--port", "{port}"}, false},
                      ReaderCase{"ReceivePortThatGoesOnShowing", {"receive", "--port", "{port}"}, true},
                      ReaderCase{"BusySendPort", {"send", "--to", "127.0.0.1:9", "--interval", "1"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// stdout that cannot be written: on /dev/full every write fails with ENOSPC; a closed one
// fails with EBADF.
struct OutputCase {
    const char* name;
    std::vector<std::string> args;
    bool closed; // else /dev/full
};

void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.name; }

class UnwritableOutput : public ::testing::TestWithParam<OutputCase> {};

TEST_P(UnwritableOutput, EndsWithAMessageAndExit1)
{
    CliSetup setup;
    setup.stdoutClosed = GetParam().closed;
    setup.stdoutPath = GetParam().closed ? "" : "/dev/full";
    CliProcess cli(GetParam().args, setup);
    EXPECT_EQ(cli.WaitForExit(EndLimit), 1);
    const std::string reason = std::strerror(GetParam().closed ? EBADF : ENOSPC);
    EXPECT_EQ(cli.Stderr(), "tembrel-cli: cannot write to stdout (" + reason + ")\n");
}

INSTANTIATE_TEST_SUITE_P(
    Writers, UnwritableOutput,
    ::testing::Values(OutputCase{"FullWhileSending", {"send", "--to", "127.0.0.1:9", "-i", "1"}, false},
                      OutputCase{"FullVersion", {"--version"}, false},
                      OutputCase{"FullHelp", {"--help"}, false},
                      OutputCase{"ClosedWhileSending", {"send", "--to", "127.0.0.1:9", "-i", "1"}, true},
                      OutputCase{"ClosedVersion", {"-V"}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A stop signal right after the start ends the run the orderly way: exit 0, never killed by
// the signal. Either the parent left the signal blocked (it is delivered once the handler is
// in place), or it comes the moment the handler is, while the port is still being set up.
struct EarlySignalCase {
    const char* name;
    int signal;
    bool blockedAtStart;
};

void PrintTo(const EarlySignalCase& c, std::ostream* os) { *os << c.name; }

class EarlySignal : public ::testing::TestWithParam<EarlySignalCase> {};

TEST_P(EarlySignal, EndsTheRunWithExit0EveryTime)
{
    constexpr int Starts = 50; // the moment varies from start to start
    const EarlySignalCase& c = GetParam();
    CliSetup setup;
    setup.stopSignalsBlocked = c.blockedAtStart;
    for (int i = 0; i < Starts; ++i) {
        CliProcess cli({"send", "--to", "127.0.0.1:9", "--single"}, setup);
        if (!c.blockedAtStart) {
            ASSERT_TRUE(WaitUntil([&] { return cli.Catches(c.signal) || !cli.Running(); })) << "start " << i;
        }
        cli.Signal(c.signal);
        ASSERT_EQ(cli.WaitForExit(EndLimit), 0) << "start " << i << "; stderr: " << cli.Stderr();
        ASSERT_EQ(cli.Stdout(), "") << "start " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Moments, EarlySignal,
                         ::testing::Values(EarlySignalCase{"SigintBlockedAtStart", SIGINT, true},
                                           EarlySignalCase{"SigtermBlockedAtStart", SIGTERM, true},
                                           EarlySignalCase{"SigintAsSoonAsCaught", SIGINT, false},
                                           EarlySignalCase{"SigtermAsSoonAsCaught", SIGTERM, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LongStdinLine, IsSentCutToTheMessageLimitAndTheNextLineStillCounts)
{
    UdpSocket listener;
    ASSERT_TRUE(listener.Bind());
    CliProcess cli({"send", "--to", "127.0.0.1:" + std::to_string(listener.LocalPort()), "--single", "-x", "01"});
    cli.WriteStdin(Repeat("5a", 1024 * 1024) + "\n"); // 2 MB
    ExpectDatagrams(listener, cli, {std::string(800, '\x5a')});
    // Only now: a send asked for before the last one has gone is served by the same wake.
    cli.WriteStdin("\n");
    ExpectDatagrams(listener, cli, {"\x01"s});
    cli.CloseStdin();
    EXPECT_EQ(cli.WaitForExit(EndLimit), 0);
}

} // namespace
} // namespace tembrel::test

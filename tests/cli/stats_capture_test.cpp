// tembrel-cli --stats, --capture and --log through the real binary: every datagram of a
// bounded burst accounted for, the pcapng read back by tshark, the text log's lines.

#include "cli/cli_test_support.h"
#include "fixtures/capture_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace tembrel::test {
namespace {

// Runs tembrel-cli as a child process and checks three of its outputs: the stats lines on stderr,
// the pcapng capture read back through tshark, and the text log. Each test starts the binary with
// its options and drives it with UDP datagrams sent to a free port. It waits on the periodic or
// final stats line rather than on fixed sleeps, then stops the binary with SIGINT or lets it end
// by itself. The counters are checked as sums that must balance, such as received plus kernel
// drops equalling what was sent. EndLimit bounds every wait and every exit, so a hung binary fails
// the test instead of blocking it.
constexpr std::chrono::milliseconds EndLimit{10000};

// One parameterised burst: options are appended to the receive command line, count datagrams are
// sent, and lengths gives their sizes in turn. With {1600, 1601, 0, 4000}, the second and fourth
// of every four are over 1600 bytes, so 30 of 60.
struct BurstCase {
    const char* name;
    std::vector<std::string> options;
    std::size_t count;
    std::vector<std::size_t> lengths; // cycled through
};

// Makes gtest print a failing parameter by its name instead of dumping the struct's bytes.
void PrintTo(const BurstCase& c, std::ostream* os) { *os << c.name; }

class StatsOfABurst : public ::testing::TestWithParam<BurstCase> {};

TEST_P(StatsOfABurst, EveryDatagramIsAccountedForAndTheCaptureHoldsEveryReceivedOne)
{
    const BurstCase& burst = GetParam();
    ScratchFolder folder;
    const std::string capture = folder.File("burst.pcapng");
    const std::uint16_t port = FreeUdpPort();
    // --stats=0.05 asks for a stats line every 0.05 s, which the wait below polls; the checks
    // after exit expect at least two lines.
    std::vector<std::string> args{"receive", "--port", std::to_string(port), "--stats=0.05", "--capture", capture};
    args.insert(args.end(), burst.options.begin(), burst.options.end());
    CliProcess cli(args);
    ASSERT_TRUE(WaitForReceivePort(cli, port)) << cli.Stderr();

    UdpSocket sender;
    std::size_t oversize = 0;
    for (std::size_t i = 0; i < burst.count; ++i) {
        // Each datagram takes its length from lengths in turn, and its bytes are one letter
        // cycling from a to z, so neighbouring datagrams differ.
        const std::size_t length = burst.lengths[i % burst.lengths.size()];
        sender.SendTo(std::string(length, static_cast<char>('a' + i % 26)), port);
        // Counts the datagrams over 1600 bytes, the number dropped_oversize must equal whenever
        // the kernel dropped none.
        oversize += length > 1600;
    }
    // The port's own periodic line tells when it has taken in the whole burst.
    ASSERT_TRUE(WaitUntil([&] {
        // StatsLines yields no value while stderr holds nothing it can parse, hence the check on
        // the optional before the last line's counters are read.
        const auto lines = StatsLines(cli.Stderr());
        return lines && !lines->empty() && lines->back().at("received") + lines->back().at("dropped_kernel") == burst.count;
    }, EndLimit)) << cli.Stderr();
    // The process is interrupted only after the whole burst is accounted for, so the final line
    // cannot miss datagrams still in flight; status 0 shows SIGINT is an orderly end.
    cli.Signal(SIGINT);
    ASSERT_EQ(cli.WaitForExit(EndLimit), 0) << cli.Stderr();

    const auto lines = StatsLines(cli.Stderr());
    ASSERT_TRUE(lines && lines->size() >= 2) << cli.Stderr();
    const Stats& s = lines->back();
    EXPECT_EQ(s.at("received") + s.at("dropped_kernel"), burst.count);
    // Every received datagram ends in exactly one of three places: shown, dropped from the
    // display, or dropped as oversize.
    EXPECT_EQ(s.at("received"), s.at("shown") + s.at("dropped_display") + s.at("dropped_oversize"));
    EXPECT_EQ(s.at("sent"), 0u);
    // The capture takes every received datagram, including oversize and undisplayed ones, so it
    // must match received with no capture drops.
    EXPECT_EQ(s.at("captured"), s.at("received"));
    EXPECT_EQ(s.at("dropped_capture"), 0u);
    // A kernel drop may fall on an oversize datagram, so the exact oversize count is checked only
    // when the kernel dropped none.
    if (s.at("dropped_kernel") == 0) {
        EXPECT_EQ(s.at("dropped_oversize"), oversize);
    }
    // tshark prints one frame.number per record, so the row count is the number of packets the
    // pcapng really holds.
    EXPECT_EQ(TsharkFields(capture, {"frame.number"}).size(), s.at("captured"));
    // Only with --show-all must the display drop nothing, so each shown datagram is exactly one
    // stdout line.
    if (burst.options == std::vector<std::string>{"--show-all"}) {
        EXPECT_EQ(s.at("dropped_display"), 0u);
        EXPECT_EQ(std::count(cli.Stdout().begin(), cli.Stdout().end(), '\n'), static_cast<long>(s.at("shown")));
    }
}

// The lambda names each instance by its name field, so a failure shows as
// Bursts/StatsOfABurst.Small and so on.
INSTANTIATE_TEST_SUITE_P(
    Bursts, StatsOfABurst,
    ::testing::Values(BurstCase{"Small", {}, 20, {32}},
                      BurstCase{"BeyondTheDisplayQueue", {}, 3000, {32}},
                      BurstCase{"OversizeAmongThem", {}, 60, {1600, 1601, 0, 4000}},
                      BurstCase{"AllHiddenByARule", {"--rule1", "hide,gt,0"}, 200, {8}},
                      BurstCase{"EveryMessageShown", {"--show-all"}, 2000, {32}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StatsLine, OnlyAtTheEndWithoutAnInterval)
{
    const std::uint16_t port = FreeUdpPort();
    CliProcess cli({"receive", "--port", std::to_string(port), "--stats", "--seconds", "0.3"});
    ASSERT_EQ(cli.WaitForExit(EndLimit), 0);
    const auto lines = StatsLines(cli.Stderr());
    ASSERT_TRUE(lines.has_value()) << cli.Stderr();
    ASSERT_EQ(lines->size(), 1u);
    EXPECT_EQ(lines->front(), (Stats{{"received", 0}, {"sent", 0}, {"shown", 0}, {"dropped_display", 0},
                                     {"dropped_oversize", 0}, {"dropped_kernel", 0}, {"captured", 0},
                                     {"dropped_capture", 0}, {"bad_checksum", 0}, {"seq_lost", 0},
                                     {"seq_dup", 0}, {"seq_reordered", 0}, {"auto_replies", 0},
                                     {"auto_replies_dropped", 0}, {"cycle_missed", 0}, {"dropped_unsent", 0}}));
}

// A cycle held up for many intervals (here the whole process, stopped and continued as a
// machine-wide pause would) goes on from the stall's end without a burst, and counts the
// sends that fell in the stall.
TEST(StatsLine, ACycleThatFallsBehindCountsTheSendsItSkipped)
{
    using Clock = std::chrono::steady_clock;
    constexpr std::chrono::milliseconds Interval{10};
    constexpr std::chrono::milliseconds Stall{400}; // the test's input: 40 intervals
    // peer is the UDP endpoint the send port targets; its first receive proves the cycle has
    // started before the process is stopped.
    LoopbackUdpSocket peer;
    const auto started = Clock::now();
    CliProcess cli({"send", "--to", "127.0.0.1:" + std::to_string(peer.LocalPort()), "--interval",
                    std::to_string(Interval.count()), "--ascii", "c", "--stats"});
    ASSERT_EQ(peer.Receive(), "c") << cli.Stderr();
    // SIGSTOP freezes the whole process, so nothing is sent until SIGCONT.
    cli.Signal(SIGSTOP);
    const auto stopped = Clock::now();
    std::this_thread::sleep_for(Stall);
    // The stall is measured rather than assumed, since the sleep can overrun; 400 ms at a 10 ms
    // interval puts about 40 intervals inside it.
    const auto stalled = Clock::now() - stopped;
    cli.Signal(SIGCONT);
    // One more datagram after SIGCONT shows the cycle resumed instead of ending at the stall.
    ASSERT_EQ(peer.Receive(), "c") << "the cycle goes on";
    cli.Signal(SIGINT);
    ASSERT_EQ(cli.WaitForExit(EndLimit), 0) << cli.Stderr();
    // elapsed spans the whole run from before the start, so it bounds how many intervals could
    // have come due; a 600 ms run allows at most 61 sends and misses together.
    const auto elapsed = Clock::now() - started;
    const auto lines = StatsLines(cli.Stderr());
    ASSERT_TRUE(lines && lines->size() == 1) << cli.Stderr();
    // With a measured stall of 403 ms, the lower bound below is 40 - 2 = 38 missed cycles.
    const Stats& s = lines->front();
    // Every interval due within the stall, give or take the one at each edge, is missed...
    EXPECT_GE(s.at("cycle_missed"), static_cast<std::uint64_t>(stalled / Interval) - 2) << cli.Stderr();
    // ...and no interval is counted twice: sent and missed together never exceed the run.
    EXPECT_LE(s.at("sent") + s.at("cycle_missed"), static_cast<std::uint64_t>(elapsed / Interval) + 1)
        << cli.Stderr();
}

// With --single, the send port sends its --ascii message once per stdin line. Twelve newlines give
// twelve datagrams, each read by the peer before the next line is written.
TEST(StatsLine, SendPortCountsWhatItSentAndTheCaptureRecordsItOutbound)
{
    ScratchFolder folder;
    const std::string capture = folder.File("send.pcapng");
    LoopbackUdpSocket peer;
    CliProcess cli({"send", "--to", "127.0.0.1:" + std::to_string(peer.LocalPort()), "--single", "--ascii", "m",
                    "--stats", "--capture", capture});
    constexpr std::size_t Sends = 12;
    for (std::size_t i = 0; i < Sends; ++i) {
        cli.WriteStdin("\n");
        ASSERT_EQ(peer.Receive(), "m");
    }
    // Closing stdin ends the run in order, which prints the one final stats line.
    cli.CloseStdin();
    ASSERT_EQ(cli.WaitForExit(EndLimit), 0) << cli.Stderr();
    const auto lines = StatsLines(cli.Stderr());
    ASSERT_TRUE(lines && lines->size() == 1) << cli.Stderr();
    const Stats& s = lines->front();
    EXPECT_EQ(s.at("sent"), Sends);
    EXPECT_EQ(s.at("received"), 0u);
    // A send port shows what it sends, so sent splits into shown and display drops, just as
    // received does on a receive port.
    EXPECT_EQ(s.at("sent"), s.at("shown") + s.at("dropped_display"));
    EXPECT_EQ(s.at("captured"), Sends);
    // Each row gives a captured packet's destination port, its payload as hex and its pcapng
    // direction flags. 6d is the byte m, and a direction value of 2 marks an outbound packet. Base
    // 0 in stoul accepts the value whether tshark prints it in hex or decimal.
    const auto rows = TsharkFields(capture, {"udp.dstport", "udp.payload", "frame.packet_flags_direction"});
    ASSERT_EQ(rows.size(), Sends);
    for (const auto& row : rows) {
        EXPECT_EQ(row[0], std::to_string(peer.LocalPort()));
        EXPECT_EQ(row[1], "6d");
        EXPECT_EQ(std::stoul(row[2], nullptr, 0), 2u);
    }
}

// --count counts what arrives, not what the display shows: the run ends once that many
// datagrams have come, every one of them in the file.
TEST(CountWithCapture, EndsOnceThatManyDatagramsHaveArrivedWithEveryOneInTheFile)
{
    ScratchFolder folder;
    const std::string capture = folder.File("count.pcapng");
    const std::uint16_t port = FreeUdpPort();
    constexpr std::size_t Count = 2000;
    // --count makes the run end by itself once 2000 datagrams have arrived, so no signal is sent;
    // --stats=0.02 gives the lines the waits poll.
    CliProcess cli({"receive", "--port", std::to_string(port), "--count", std::to_string(Count), "--capture", capture,
                    "--stats=0.02"});
    ASSERT_TRUE(WaitForReceivePort(cli, port)) << cli.Stderr();
    UdpSocket sender;
    // In groups the port has taken in, so that the kernel drops none.
    constexpr std::size_t Group = 200;
    for (std::size_t sent = 0; sent < Count;) {
        for (std::size_t i = 0; i < Group; ++i, ++sent)
            sender.SendTo(std::string(32, static_cast<char>('a' + sent % 26)), port);
        // Each wait ends when the last stats line shows every datagram sent so far as received, or
        // once the process has exited after the final group; 2000 in groups of 200 makes ten
        // waits.
        ASSERT_TRUE(WaitUntil([&] {
            const auto lines = StatsLines(cli.Stderr());
            return !cli.Running() || (lines && !lines->empty() && lines->back().at("received") == sent);
        }, EndLimit)) << cli.Stderr();
    }
    // Nothing else stops the process, so exit 0 here means the run ended on its count.
    ASSERT_EQ(cli.WaitForExit(EndLimit), 0) << cli.Stderr();
    const auto lines = StatsLines(cli.Stderr());
    ASSERT_TRUE(lines && !lines->empty()) << cli.Stderr();
    EXPECT_EQ(lines->back().at("received"), Count);
    EXPECT_EQ(lines->back().at("captured"), Count);
    EXPECT_EQ(TsharkFields(capture, {"frame.number"}).size(), Count);
}

// A recording that reaches the file size limit (as a full disk would stop it) says so once,
// when it starts losing, keeps a file of whole messages that `captured` counts exactly, and
// the run ends with status 1.
TEST(RecordingFailure, AFileThatCannotGrowIsToldOnceCutToWholeMessagesAndFailsTheRun)
{
    ScratchFolder folder;
    const std::string capture = folder.File("limited.pcapng");
    const std::uint16_t port = FreeUdpPort();
    CliSetup setup;
    constexpr rlim_t Limit = 20000;
    // Caps the child's file size at 20000 bytes; the notice awaited below names EFBIG, the error
    // writes past such a limit report.
    setup.fileSizeLimit = Limit;
    CliProcess cli({"receive", "--port", std::to_string(port), "--capture", capture, "--stats"}, setup);
    ASSERT_TRUE(WaitForReceivePort(cli, port)) << cli.Stderr();
    UdpSocket sender;
    for (std::size_t i = 0; i < 400; ++i) // about 60 kB of pcapng
        sender.SendTo(std::string(100, 'f'), port);
    // The notice is matched whole, including the system's own text for EFBIG and the trailing
    // newline.
    const std::string told = "tembrel-cli: the recording loses messages from here on (" +
                             std::string(std::strerror(EFBIG)) + ")\n";
    ASSERT_TRUE(WaitUntil([&] { return cli.Stderr().find(told) != std::string::npos; }, EndLimit)) << cli.Stderr();
    // A datagram sent after the notice is lost to the recording as well, and must not bring a
    // second notice.
    sender.SendTo("after", port);
    cli.Signal(SIGINT);
    // A recording that lost messages turns an otherwise orderly SIGINT end into status 1.
    EXPECT_EQ(cli.WaitForExit(EndLimit), 1) << cli.Stderr();

    const std::string& err = cli.Stderr();
    // The notice must come first on stderr, and the rest must parse as exactly one stats line, so
    // nothing was told twice.
    ASSERT_EQ(err.find(told), 0u) << err;
    const auto lines = StatsLines(err.substr(told.size()));
    ASSERT_TRUE(lines && lines->size() == 1) << "told once: " << err;
    const Stats& s = lines->front();
    EXPECT_GT(s.at("dropped_capture"), 0u);
    // Every received datagram is either in the file or counted as a capture drop.
    EXPECT_EQ(s.at("captured") + s.at("dropped_capture"), s.at("received"));
    // file_size confirms the limit held the file at or under 20000 bytes.
    EXPECT_LE(std::filesystem::file_size(capture), Limit);
    EXPECT_EQ(TsharkFields(capture, {"frame.number"}).size(), s.at("captured")) << "read to its end, nothing cut short";
}

TEST(TextLog, OneCrlfLinePerDatagramInTheDisplaysFormatWithMilliseconds)
{
    ScratchFolder folder;
    const std::string log = folder.File("receive.txt");
    const std::uint16_t port = FreeUdpPort();
    // --count 3 ends the run after the third datagram; each one is awaited on stdout before the
    // next is sent, so all three are logged, in order, by exit.
    CliProcess cli({"receive", "--port", std::to_string(port), "--display", "ascii", "--sender", "--log", log,
                    "--count", "3"});
    ASSERT_TRUE(WaitForReceivePort(cli, port)) << cli.Stderr();
    LoopbackUdpSocket sender;
    for (const char* text : {"one", "two", "three"}) {
        sender.SendTo(text, port);
        ASSERT_TRUE(cli.WaitForStdout([&](const std::string& out) { return out.find(text) != std::string::npos; }));
    }
    ASSERT_EQ(cli.WaitForExit(EndLimit), 0) << cli.Stderr();
    // The regex matches each timestamp, with its three millisecond digits, and replaces it with
    // (time:*), so the expected log bytes are fixed.
    const std::regex stamp(R"(\(time:\d\d/\d\d/\d\d,\d\d:\d\d:\d\d\.\d{3}\))");
    EXPECT_EQ(std::regex_replace(FileBytes(log), stamp, "(time:*)"),
              "(from:127.0.0.1)(time:*)one\r\n(from:127.0.0.1)(time:*)two\r\n(from:127.0.0.1)(time:*)three\r\n");
}

} // namespace
} // namespace tembrel::test

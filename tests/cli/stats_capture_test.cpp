// tembrel-cli --stats, --capture and --log through the real binary: every datagram of a
// bounded burst accounted for, the pcapng read back by tshark, the text log's lines.

#include "cli/cli_test_support.h"
#include "fixtures/capture_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace tembrel::test {
namespace {

constexpr std::chrono::milliseconds EndLimit{10000};

using Stats = std::map<std::string, std::uint64_t>;

const std::regex& StatsLinePattern()
{
    static const std::regex line(
        "tembrel-cli: stats received=(\\d+) sent=(\\d+) shown=(\\d+) dropped_display=(\\d+) "
        "dropped_oversize=(\\d+) dropped_kernel=(\\d+) captured=(\\d+) dropped_capture=(\\d+)\n");
    return line;
}

// Every stats line on `err`, in order; nothing when a line there is not one.
std::optional<std::vector<Stats>> StatsLines(const std::string& err)
{
    static const char* const names[] = {"received",         "sent",           "shown",    "dropped_display",
                                        "dropped_oversize", "dropped_kernel", "captured", "dropped_capture"};
    std::vector<Stats> lines;
    std::size_t at = 0;
    for (std::smatch m; at < err.size() && std::regex_search(err.cbegin() + static_cast<std::ptrdiff_t>(at), err.cend(), m,
                                                               StatsLinePattern(), std::regex_constants::match_continuous);
         at += static_cast<std::size_t>(m.length())) {
        Stats stats;
        for (std::size_t i = 0; i < std::size(names); ++i)
            stats[names[i]] = std::stoull(m[i + 1]);
        lines.push_back(stats);
    }
    if (at != err.size())
        return std::nullopt;
    return lines;
}

struct BurstCase {
    const char* name;
    std::vector<std::string> options;
    std::size_t count;
    std::vector<std::size_t> lengths; // cycled through
};

void PrintTo(const BurstCase& c, std::ostream* os) { *os << c.name; }

class StatsOfABurst : public ::testing::TestWithParam<BurstCase> {};

TEST_P(StatsOfABurst, EveryDatagramIsAccountedForAndTheCaptureHoldsEveryReceivedOne)
{
    const BurstCase& burst = GetParam();
    ScratchFolder folder;
    const std::string capture = folder.File("burst.pcapng");
    const std::uint16_t port = FreeUdpPort();
    std::vector<std::string> args{"receive", "--port", std::to_string(port), "--stats=0.05", "--capture", capture};
    args.insert(args.end(), burst.options.begin(), burst.options.end());
    CliProcess cli(args);
    ASSERT_TRUE(WaitForReceivePort(cli, port)) << cli.Stderr();

    UdpSocket sender;
    std::size_t oversize = 0;
    for (std::size_t i = 0; i < burst.count; ++i) {
        const std::size_t length = burst.lengths[i % burst.lengths.size()];
        sender.SendTo(std::string(length, static_cast<char>('a' + i % 26)), port);
        oversize += length > 1600;
    }
    // The port's own periodic line tells when it has taken in the whole burst.
    ASSERT_TRUE(WaitUntil([&] {
        const auto lines = StatsLines(cli.Stderr());
        return lines && !lines->empty() && lines->back().at("received") + lines->back().at("dropped_kernel") == burst.count;
    }, EndLimit)) << cli.Stderr();
    cli.Signal(SIGINT);
    ASSERT_EQ(cli.WaitForExit(EndLimit), 0) << cli.Stderr();

    const auto lines = StatsLines(cli.Stderr());
    ASSERT_TRUE(lines && lines->size() >= 2) << cli.Stderr();
    const Stats& s = lines->back();
    EXPECT_EQ(s.at("received") + s.at("dropped_kernel"), burst.count);
    EXPECT_EQ(s.at("received"), s.at("shown") + s.at("dropped_display") + s.at("dropped_oversize"));
    EXPECT_EQ(s.at("sent"), 0u);
    EXPECT_EQ(s.at("captured"), s.at("received"));
    EXPECT_EQ(s.at("dropped_capture"), 0u);
    if (s.at("dropped_kernel") == 0) {
        EXPECT_EQ(s.at("dropped_oversize"), oversize);
    }
    EXPECT_EQ(TsharkFields(capture, {"frame.number"}).size(), s.at("captured"));
    if (burst.options == std::vector<std::string>{"--show-all"}) {
        EXPECT_EQ(s.at("dropped_display"), 0u);
        EXPECT_EQ(std::count(cli.Stdout().begin(), cli.Stdout().end(), '\n'), static_cast<long>(s.at("shown")));
    }
}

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
                                     {"dropped_capture", 0}}));
}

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
    cli.CloseStdin();
    ASSERT_EQ(cli.WaitForExit(EndLimit), 0) << cli.Stderr();
    const auto lines = StatsLines(cli.Stderr());
    ASSERT_TRUE(lines && lines->size() == 1) << cli.Stderr();
    const Stats& s = lines->front();
    EXPECT_EQ(s.at("sent"), Sends);
    EXPECT_EQ(s.at("received"), 0u);
    EXPECT_EQ(s.at("sent"), s.at("shown") + s.at("dropped_display"));
    EXPECT_EQ(s.at("captured"), Sends);
    const auto rows = TsharkFields(capture, {"udp.dstport", "udp.payload", "frame.packet_flags_direction"});
    ASSERT_EQ(rows.size(), Sends);
    for (const auto& row : rows) {
        EXPECT_EQ(row[0], std::to_string(peer.LocalPort()));
        EXPECT_EQ(row[1], "6d");
        EXPECT_EQ(std::stoul(row[2], nullptr, 0), 2u);
    }
}

TEST(TextLog, OneCrlfLinePerDatagramInTheDisplaysFormatWithMilliseconds)
{
    ScratchFolder folder;
    const std::string log = folder.File("receive.txt");
    const std::uint16_t port = FreeUdpPort();
    CliProcess cli({"receive", "--port", std::to_string(port), "--display", "ascii", "--sender", "--log", log,
                    "--count", "3"});
    ASSERT_TRUE(WaitForReceivePort(cli, port)) << cli.Stderr();
    LoopbackUdpSocket sender;
    for (const char* text : {"one", "two", "three"}) {
        sender.SendTo(text, port);
        ASSERT_TRUE(cli.WaitForStdout([&](const std::string& out) { return out.find(text) != std::string::npos; }));
    }
    ASSERT_EQ(cli.WaitForExit(EndLimit), 0) << cli.Stderr();
    const std::regex stamp(R"(\(time:\d\d/\d\d/\d\d,\d\d:\d\d:\d\d\.\d{3}\))");
    EXPECT_EQ(std::regex_replace(FileBytes(log), stamp, "(time:*)"),
              "(from:127.0.0.1)(time:*)one\r\n(from:127.0.0.1)(time:*)two\r\n(from:127.0.0.1)(time:*)three\r\n");
}

} // namespace
} // namespace tembrel::test

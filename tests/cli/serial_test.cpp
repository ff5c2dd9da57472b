// tembrel-cli serial, through the real binary, over a pseudo-terminal pair: the test holds the
// far end of the "cable". Pseudo-terminals have no line timing: these tests check the data
// paths (what is shown, what arrives), not line settings.

#include "cli/cli_test_support.h"
#include "cli/serial_far_end.h"
#include "engine/engine_limits.h"
#include "fixtures/pty_pair.h"
#include "res/string_table.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tembrel::test {
namespace {

using namespace std::string_literals;

constexpr std::chrono::milliseconds EndLimit{5000};

// The port joins a piece to the line before it when it comes within 10 polls (about 20 ms)
// of the last data, and starts a new line after a longer quiet time: these gaps are the
// input of the tests, not a way to wait for something.
constexpr std::chrono::milliseconds QuietGap{150};
constexpr std::chrono::milliseconds CloseGap{2};

class SerialPort : public ::testing::Test {
protected:
    // Starts tembrel-cli on the first device and waits until it has the line open and the
    // line has been quiet long enough for the next data to start a new message.
    std::unique_ptr<CliProcess> Start(std::vector<std::string> options)
    {
        auto cli = StartSerial(pair.first(), std::move(options));
        std::this_thread::sleep_for(QuietGap);
        return cli;
    }

    PtyPair pair;
    FarEnd farEnd{pair.second()};
};

struct Piece {
    std::chrono::milliseconds gapBefore;
    std::string bytes;
};

struct ReceiveCase {
    const char* name;
    std::vector<std::string> options;
    std::vector<Piece> pieces;
    std::string expected; // all of stdout, time stamps as "(time:*)"
};

void PrintTo(const ReceiveCase& c, std::ostream* os) { *os << c.name; }

class SerialReceive : public SerialPort, public ::testing::WithParamInterface<ReceiveCase> {};

TEST_P(SerialReceive, ShowsWhatTheLineDelivers)
{
    const ReceiveCase& c = GetParam();
    ASSERT_TRUE(farEnd.IsOpen());
    const auto cli = Start(c.options);
    for (const Piece& piece : c.pieces) {
        std::this_thread::sleep_for(piece.gapBefore);
        farEnd.Write(piece.bytes);
    }
    const bool raw = std::find(c.options.begin(), c.options.end(), "--raw") != c.options.end();
    const std::string shown = raw ? c.expected : c.expected.substr(0, c.expected.size() - 1);
    cli->WaitForStdout([&](const std::string& out) { return MaskTimeStamps(out) == shown; });
    cli->Signal(SIGINT);
    EXPECT_EQ(cli->WaitForExit(EndLimit), 0);
    EXPECT_EQ(MaskTimeStamps(cli->Stdout()), c.expected);
    EXPECT_EQ(cli->Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Pieces, SerialReceive,
    ::testing::Values(
        ReceiveCase{"HexMarkedReceived", {}, {{{}, "\x01\x02"s}}, "<01 02 \n"},
        ReceiveCase{"AsciiDisplay", {"--display", "ascii"}, {{{}, "hello"s}}, "<hello\n"},
        ReceiveCase{"HideMarks", {"--hide-marks"}, {{{}, "\x0f"s}}, "0f \n"},
        ReceiveCase{"RawOutput", {"--raw", "--display", "ascii"}, {{{}, "a\r\nb"s}}, "\r\n<a\r\nb"},
        ReceiveCase{"PiecesCloseTogetherShareALine", {"--display", "ascii"},
                    {{{}, "ab"s}, {CloseGap, "cd"s}, {CloseGap, "ef"s}}, "<abcdef\n"},
        ReceiveCase{"AQuietGapStartsANewLine", {"--display", "ascii"},
                    {{{}, "ab"s}, {QuietGap, "cd"s}, {CloseGap, "e"s}}, "<ab\n<cde\n"},
        ReceiveCase{"SenderAndTimeOnlyAtTheStartOfALine", {"--sender", "--time"},
                    {{{}, "\x01"s}, {CloseGap, "\x02"s}}, "<(from:0.0.0.0)(time:*)01 02 \n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SerialPort, SingleStepsAreWrittenAndShownAsSentBetweenWhatArrives)
{
    ASSERT_TRUE(farEnd.IsOpen());
    const auto cli = Start({"--single", "--hex", "01 02"});
    cli->WriteStdin("\n");
    EXPECT_EQ(HexText(farEnd.ReceiveAtLeast(2)), "01 02 ");
    ASSERT_TRUE(cli->WaitForStdout([](const std::string& out) { return out == ">01 02 "; })) << cli->Stdout();

    farEnd.Write("\xaa");
    ASSERT_TRUE(cli->WaitForStdout([](const std::string& out) { return out == ">01 02 \n<aa "; })) << cli->Stdout();

    cli->WriteStdin("0D 0e\n"); // text: a quick send in the first message's format (hex)
    EXPECT_EQ(HexText(farEnd.ReceiveAtLeast(4)), "01 02 0d 0e ");
    cli->CloseStdin();
    EXPECT_EQ(cli->WaitForExit(EndLimit), 0);
    EXPECT_EQ(cli->Stdout(), ">01 02 \n<aa \n>0d 0e \n");
    EXPECT_EQ(cli->Stderr(), "");
}

// Lines that come together are each written, in order, none skipped by a full send queue.
TEST_F(SerialPort, EveryLineOfABatchIsWrittenInOrder)
{
    ASSERT_TRUE(farEnd.IsOpen());
    const auto cli = Start({"--single", "--ascii", "s", "--show-all"});
    std::string lines;
    std::string written;
    for (int i = 0; i < 100; ++i) {
        const bool empty = i % 10 == 9; // the stored message
        lines += empty ? "\n" : "L" + std::to_string(i) + "\n";
        written += empty ? "s" : "L" + std::to_string(i);
    }
    cli->WriteStdin(lines);
    EXPECT_EQ(farEnd.ReceiveAtLeast(written.size()), written);
    cli->CloseStdin();
    EXPECT_EQ(cli->WaitForExit(EndLimit), 0) << cli->Stderr();
    const std::string& out = cli->Stdout();
    EXPECT_EQ(std::count(out.begin(), out.end(), '>'), 100) << "each shown: " << out;
}

TEST_F(SerialPort, CyclicSendingWritesTheMessagesInTurn)
{
    ASSERT_TRUE(farEnd.IsOpen());
    const auto cli = Start({"--interval", "20", "--ascii", "ping", "--ascii", "pong", "--display", "ascii"});
    const std::string expected = "pingpongpingpong";
    EXPECT_EQ(farEnd.ReceiveAtLeast(expected.size()).substr(0, expected.size()), expected);
    ASSERT_TRUE(cli->WaitForStdoutSize(std::strlen(">ping\n>pong\n>ping")));
    cli->Signal(SIGINT);
    EXPECT_EQ(cli->WaitForExit(EndLimit), 0);
    EXPECT_EQ(cli->Stdout().substr(0, 18), ">ping\n>pong\n>ping\n");
}

TEST_F(SerialPort, AnEmptyMessageWritesNothingAndShowsAnEmptySentLine)
{
    ASSERT_TRUE(farEnd.IsOpen());
    const auto cli = Start({"--single", "--ascii", "", "--display", "ascii"});
    cli->WriteStdin("\n");
    ASSERT_TRUE(cli->WaitForStdout([](const std::string& out) { return out == ">"; })) << cli->Stdout();
    cli->WriteStdin("x\n"); // a quick send in ASCII, the first message's format
    // The first byte to arrive is the quick send's: the empty message wrote nothing.
    EXPECT_EQ(farEnd.ReceiveAtLeast(1), "x");
    cli->CloseStdin();
    EXPECT_EQ(cli->WaitForExit(EndLimit), 0);
    EXPECT_EQ(cli->Stdout(), ">\n>x\n");
}

struct HiddenCase {
    const char* name;
    std::vector<std::string> options;
    std::string expected;
};

void PrintTo(const HiddenCase& c, std::ostream* os) { *os << c.name; }

class SerialSentShown : public SerialPort, public ::testing::WithParamInterface<HiddenCase> {};

TEST_P(SerialSentShown, FollowsTheDisplayOptions)
{
    ASSERT_TRUE(farEnd.IsOpen());
    std::vector<std::string> options{"--single", "--hex", "01"};
    options.insert(options.end(), GetParam().options.begin(), GetParam().options.end());
    const auto cli = Start(options);
    cli->WriteStdin("\n");
    // The sent record is queued for the display before its bytes can arrive, so before the
    // answer: the display sees them in this order.
    EXPECT_EQ(HexText(farEnd.ReceiveAtLeast(1)), "01 ");
    farEnd.Write("\x02");
    const std::string& expected = GetParam().expected;
    cli->WaitForStdout([&](const std::string& out) { return out + "\n" == expected; });
    cli->CloseStdin();
    EXPECT_EQ(cli->WaitForExit(EndLimit), 0);
    EXPECT_EQ(cli->Stdout(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Options, SerialSentShown,
    ::testing::Values(HiddenCase{"Marked", {}, ">01 \n<02 \n"},
                      HiddenCase{"HideSent", {"--hide-sent"}, "<02 \n"},
                      HiddenCase{"HideMarks", {"--hide-marks"}, "01 \n02 \n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SerialOpen, MissingDeviceGivesTheLineMessageWithTheReasonAndExit1)
{
    CliProcess cli({"serial", "--device", "/dev/tembrel-no-such-line"});
    EXPECT_EQ(cli.WaitForExit(EndLimit), 1);
    EXPECT_EQ(cli.Stderr(), "tembrel-cli: " + std::string(LoadResourceString(ids::IDS_SERIAL_OPEN_FAILED)) + " (" +
                                std::strerror(ENOENT) + ")\n");
    EXPECT_EQ(cli.Stdout(), "");
}

TEST_F(SerialPort, ALineInUseByAnotherPortDoesNotOpen)
{
    const auto first = Start({});
    CliProcess second({"serial", "--device", pair.first()});
    EXPECT_EQ(second.WaitForExit(EndLimit), 1);
    const std::string message = "tembrel-cli: " + std::string(LoadResourceString(ids::IDS_SERIAL_OPEN_FAILED)) + " (";
    EXPECT_EQ(second.Stderr().rfind(message, 0), 0u) << second.Stderr();
    EXPECT_EQ(second.Stderr(), message + std::string(LoadResourceString(ids::IDS_SERIAL_LINE_BUSY)) + ")\n")
        << "says the line is held, not \"Resource temporarily unavailable\"";
    EXPECT_TRUE(first->Running());
    first->Signal(SIGINT);
    EXPECT_EQ(first->WaitForExit(EndLimit), 0);
}

TEST_F(SerialPort, StopsAtOnceWhileTheLineTakesNothing)
{
    // Nobody reads the far end: once socat's buffers and the line's queue are full, writes
    // find no room, and a message the line did not take says so in its line.
    ASSERT_TRUE(farEnd.IsOpen());
    const auto cli = Start({"--interval", "1", "--ascii", std::string(MaxPayload, 'A'), "--display", "ascii"});
    ASSERT_TRUE(cli->WaitForStdout([](const std::string& out) { return out.find("字节未发出）") != std::string::npos; },
                                   std::chrono::seconds(60)));
    cli->Signal(SIGTERM);
    EXPECT_EQ(cli->WaitForExit(EndLimit), 0);
}

// How often the main thread of process `pid` has gone to sleep and woken again.
long MainThreadWakeups(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/status");
    long total = 0;
    for (std::string line; std::getline(status, line);)
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
            total += std::stol(line.substr(line.find(':') + 1));
    return total;
}

// While a line's send is out (here held a second by a line that takes nothing), the program
// waits for the send to be done, not looking again and again meanwhile.
TEST_F(SerialPort, ALineWhoseSendIsOutIsWaitedForWithoutPolling)
{
    ASSERT_TRUE(farEnd.IsOpen()); // and nobody reads it
    const auto cli = Start({"--single", "--ascii", "x", "--display", "ascii"});
    const std::string notice = "字节未发出）";
    const auto notices = [&](const std::string& out) {
        std::size_t n = 0;
        for (std::size_t at = out.find(notice); at != std::string::npos; at = out.find(notice, at + 1))
            ++n;
        return n;
    };
    // More lines than the line's buffers take (about 35 kB here), fewer than the stdin pipe
    // holds: the last of them stall, a second each.
    cli->WriteStdin(Repeat(std::string(MaxPayload, 'A') + "\n", 40));
    ASSERT_TRUE(cli->WaitForStdout([&](const std::string& out) { return notices(out) != 0; }, std::chrono::seconds(60)))
        << cli->Stderr();
    // From now on each line's send is out until the line gives it up.
    const std::size_t first = notices(cli->Stdout());
    const long before = MainThreadWakeups(cli->Pid());
    ASSERT_TRUE(cli->WaitForStdout([&](const std::string& out) { return notices(out) > first; }, std::chrono::seconds(10)));
    const long meanwhile = MainThreadWakeups(cli->Pid()) - before;
    EXPECT_LT(meanwhile, 100) << "a send out for a second woke the program " << meanwhile << " times";
    cli->Signal(SIGTERM);
    EXPECT_EQ(cli->WaitForExit(EndLimit), 0);
}

// A serial line reachable by fixed paths, whose peer is killed and started again.
class SerialLoss : public ::testing::Test {
protected:
    static std::string LinkPath(const char* end)
    {
        return "/tmp/tembrel-cli-loss-" + std::to_string(::getpid()) + "-" + end;
    }
    std::unique_ptr<CliProcess> Start(std::vector<std::string> options)
    {
        return StartSerial(pair.first(), std::move(options));
    }
    static std::string Message(int stringId) { return "tembrel-cli: " + std::string(LoadResourceString(stringId)); }

    const std::string lost = Message(ids::IDS_SERIAL_LINE_LOST) + " (" + std::strerror(EIO) + ")";
    PtyPair pair{LinkPath("port"), LinkPath("far")};
};

TEST_F(SerialLoss, VanishedDeviceEndsThePortWithStatus1)
{
    const auto cli = Start({});
    pair.kill();
    EXPECT_EQ(cli->WaitForExit(EndLimit), 1);
    EXPECT_EQ(cli->Stderr(), lost + "\n");
}

TEST_F(SerialLoss, ReconnectWaitsForTheDeviceAndGoesOn)
{
    const auto cli = Start({"--reconnect", "--display", "ascii"});
    pair.kill();
    ASSERT_TRUE(WaitUntil([&] { return cli->Stderr().find(lost) != std::string::npos; })) << cli->Stderr();
    EXPECT_TRUE(cli->Running());

    pair.restart();
    const std::string restored = Message(ids::IDS_SERIAL_LINE_RESTORED);
    ASSERT_TRUE(WaitUntil([&] { return cli->Stderr().find(restored) != std::string::npos; }, std::chrono::seconds(10)))
        << cli->Stderr();
    FarEnd farEnd(pair.second());
    ASSERT_TRUE(farEnd.IsOpen());
    farEnd.Write("hi");
    EXPECT_TRUE(cli->WaitForStdout([](const std::string& out) { return out == "<hi"; })) << cli->Stdout();

    cli->Signal(SIGINT);
    EXPECT_EQ(cli->WaitForExit(EndLimit), 0);
    EXPECT_EQ(cli->Stderr(), lost + " " + std::string(LoadResourceString(ids::IDS_SERIAL_WILL_RECONNECT)) + "\n" +
                                 restored + " " + pair.first() + "\n");
}

} // namespace
} // namespace tembrel::test

// tembrel-cli talking to a device, through the real binary: serial ports over pseudo-terminal
// pairs whose far end the test plays (or a second tembrel-cli does), and UDP and TCP ports on
// 127.0.0.1. Pseudo-terminals have no line timing: these tests check what is sent, checked,
// counted and answered; the times themselves are measured in bench/.

#include "cli/cli_test_support.h"
#include "cli/serial_far_end.h"
#include "engine/checksum.h"
#include "fixtures/capture_files.h"
#include "fixtures/pty_pair.h"
#include "fixtures/tcp_peer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

namespace tembrel::test {
namespace {

using namespace std::string_literals;
using namespace std::chrono_literals;

// Drives tembrel-cli against a far end the test controls. That far end is a pseudo-terminal pair
// whose second end a FarEnd reads and writes, a loopback UDP socket, a TCP peer, or a second
// tembrel-cli acting as the device. Most tests pass --single, feed stdin lines that each cause one
// send, then close stdin or send SIGINT for an orderly end. They then read the final stats line
// from stderr. Table tests loop over rows under SCOPED_TRACE so a failure names its row, and
// EndLimit bounds every exit wait.
constexpr std::chrono::milliseconds EndLimit{10000};

// Appends the CRC-16/Modbus of body, low byte first; the checksum arrives as a 32-bit value of
// which only the low 16 bits are appended.
std::string WithModbusCrc(std::string body)
{
    const std::uint32_t crc = ComputeChecksum(
        ChecksumAlgorithm::Crc16Modbus, {reinterpret_cast<const std::uint8_t*>(body.data()), body.size()});
    return body + static_cast<char>(crc & 0xFF) + static_cast<char>(crc >> 8);
}

// A script's queries to a simulated device: a tembrel-cli client with `options` and --single,
// fed `lines`, ends with `status` and says `stderrPart` on stderr.
struct Query {
    const char* name;
    std::vector<std::string> options;
    // The stdin text, written all at once before stdin closes.
    std::string lines;
    int status;
    std::string stderrPart;
};

// Runs each query through a client that `start(arguments)` starts.
template <class Start>
void RunQueries(const std::vector<Query>& queries, Start start)
{
    for (const Query& q : queries) {
        SCOPED_TRACE(q.name);
        std::vector<std::string> args = q.options;
        // --single goes after the query's own options.
        args.push_back("--single");
        const std::unique_ptr<CliProcess> client = start(args);
        // All lines are written before stdin closes, so the client reads them at its own pace and
        // decides its exit status by itself.
        client->WriteStdin(q.lines);
        client->CloseStdin();
        EXPECT_EQ(client->WaitForExit(EndLimit), q.status) << client->Stderr();
        EXPECT_NE(client->Stderr().find(q.stderrPart), std::string::npos) << client->Stderr();
    }
}

// Each test gets a fresh pseudo-terminal pair: tembrel-cli opens the first end as its serial port,
// and a FarEnd on the second plays the device.
class TalkingSerial : public ::testing::Test {
protected:
    // Runs tembrel-cli with `options` and --single on the near end, feeds it `lines` and
    // waits for its orderly end.
    void RunSingle(std::vector<std::string> options, const std::string& lines)
    {
        options.push_back("--single");
        auto cli = StartSerial(pair.first(), options);
        cli->WriteStdin(lines);
        cli->CloseStdin();
        ASSERT_EQ(cli->WaitForExit(EndLimit), 0) << cli->Stderr();
    }

    PtyPair pair;
    // pair is declared before device, so it is built first and destroyed last, and the far end
    // never outlives its terminal.
    FarEnd device{pair.second()};
};

TEST_F(TalkingSerial, LineEndingsGoOnTextsOnlyWhereAsked)
{
    struct Row {
        const char* name;
        std::vector<std::string> options;
        std::string lines;
        std::string sent;
    };
    // Without --eol, a blank stdin line sends the -a text and a non-blank line sends itself, with
    // nothing added, so AT then AT+X arrive joined. With -x the texts are hex and --eol adds
    // nothing, so 41 54 then 42 gives ATB.
    const Row rows[] = {
        {"by default nothing changes", {"-a", "AT"}, "\nAT+X\n", "ATAT+X"},
        {"crlf", {"-a", "AT", "--eol", "crlf"}, "\nAT+X\n", "AT\r\nAT+X\r\n"},
        {"cr", {"-a", "AT", "--eol", "cr"}, "\n", "AT\r"},
        {"lf", {"-a", "AT", "--eol", "lf"}, "\n", "AT\n"},
        {"hex texts end as written", {"-x", "41 54", "--eol", "crlf"}, "\n42\n", "ATB"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        RunSingle(r.options, r.lines);
        // Each row's bytes are taken from the far end before the next row runs, so rows cannot
        // mix.
        EXPECT_EQ(device.TakeAtLeast(r.sent.size()), r.sent);
    }
}

TEST_F(TalkingSerial, AModbusRequestCarriesTheCrcAndCounterTheDeviceChecks)
{
    // The expected bytes show the counter as the one byte after the first five, starting at 0 and
    // rising by one per send, and the CRC covers the counted bytes. Three 8-byte frames make the
    // 24 bytes taken.
    RunSingle({"-x", "01 03 00 00 00 00", "--counter", "5:1", "--checksum", "crc16-modbus"}, "\n\n\n");
    const std::string body = "\x01\x03\x00\x00\x00"s;
    EXPECT_EQ(device.TakeAtLeast(24),
              WithModbusCrc(body + '\0') + WithModbusCrc(body + '\1') + WithModbusCrc(body + '\2'));
}

TEST_F(TalkingSerial, ALineEndingAtTheEndOfAReceivedMessageShowsNoEmptyLine)
{
    auto cli = StartSerial(pair.first(), {"--display", "ascii", "--single"});
    // Gives tembrel-cli time to open its end before the device writes.
    std::this_thread::sleep_for(100ms);
    device.Write("OK\r\n");
    std::this_thread::sleep_for(100ms); // a quiet line: the next is a message of its own
    device.Write("READY\r\n");
    ASSERT_TRUE(cli->WaitForStdout([](const std::string& out) { return out.find("READY") != std::string::npos; }));
    cli->Signal(SIGINT);
    ASSERT_EQ(cli->WaitForExit(EndLimit), 0);
    // Received messages print after a <, and each trailing CRLF is dropped rather than shown as an
    // extra empty line.
    EXPECT_EQ(cli->Stdout(), "<OK\n<READY\n");
}

TEST_F(TalkingSerial, ABadCrcIsMarkedAndCountedAndTheMessageKept)
{
    auto cli = StartSerial(pair.first(), {"--check", "crc16-modbus", "--stats", "--single"});
    std::this_thread::sleep_for(100ms);
    const std::string good = WithModbusCrc("\x01\x03\x02\x00\x2a"s);
    std::string bad = good;
    // bad differs from good only in its last data byte, index 4, so its CRC no longer fits.
    bad[4] = 0x2b;
    device.Write(good);
    std::this_thread::sleep_for(100ms);
    device.Write(bad);
    ASSERT_TRUE(cli->WaitForStdout([](const std::string& out) { return out.find("校验错") != std::string::npos; }))
        << cli->Stdout();
    cli->Signal(SIGINT);
    ASSERT_EQ(cli->WaitForExit(EndLimit), 0);
    // Both messages print in full as hex, and only the bad one carries the marker: a bad CRC marks
    // the message but keeps it.
    EXPECT_EQ(cli->Stdout(), "<" + HexText(good) + "\n<" + HexText(bad) + "校验错\n");
    const auto stats = StatsLines(cli->Stderr());
    ASSERT_TRUE(stats && stats->size() == 1) << cli->Stderr();
    EXPECT_EQ(stats->back().at("bad_checksum"), 1u);
    EXPECT_EQ(stats->back().at("received"), 2u);
}

TEST(TalkingSerialPair, ADeviceSimulatedByTembrelAnswersTembrelsQueries)
{
    // The device on one end of the cable, a script's client on the other, which each query
    // opens afresh.
    PtyPair pair;
    auto simulated = StartSerial(pair.first(), {"--reply", "'PING'='PONG'", "--reply", "01 03 ?" "?=01 03 02 00 2a",
                                                "--eol", "crlf", "--checksum", "crc16-modbus", "--stats", "--single"});
    RunQueries(
        {
            {"every line answered", {"-a", "x", "--eol", "crlf", "--expect", "'PONG'", "--timeout", "3000"},
             "PING\nPING\n", 0, ""},
            {"a modbus query", {"-x", "00", "--expect", "01 03 02 00 2a", "--check", "crc16-modbus", "--stats"},
             "01 03 00 00 00 01\n", 0, "bad_checksum=0"},
            {"a line with no answer", {"-a", "x", "--expect", "'PONG'", "--timeout", "300"}, "PING\nHELLO\nPING\n",
             1, "no message matching --expect came within 300 ms of sending stdin line 2"},
        },
        [&](const std::vector<std::string>& args) { return StartSerial(pair.second(), args); });
    simulated->Signal(SIGINT);
    ASSERT_EQ(simulated->WaitForExit(EndLimit), 0);
    const auto stats = StatsLines(simulated->Stderr());
    ASSERT_TRUE(stats && !stats->empty()) << simulated->Stderr();
    // In the third query the client gives up at HELLO, so its last PING is never sent. That makes
    // 5 received (PING, PING, the modbus request, PING, HELLO) and 4 answered, every reply being
    // the device's only sends.
    EXPECT_EQ(stats->back().at("auto_replies"), 4u);
    EXPECT_EQ(stats->back().at("sent"), 4u);
    EXPECT_EQ(stats->back().at("received"), 5u);
}

TEST_F(TalkingSerial, RepliesAreTimedAgainstADeviceThatAnswersLate)
{
    auto cli = StartSerial(pair.first(), {"-a", "ask", "--single", "--timeout", "500", "--stats", "--display", "ascii"});
    constexpr int Asked = 3;
    for (int i = 0; i < Asked; ++i) {
        cli->WriteStdin("\n");
        // Each round sends one ask, waits 30 ms, then answers ok.
        EXPECT_EQ(device.TakeAtLeast(3), "ask");
        std::this_thread::sleep_for(30ms); // the device thinks
        device.Write("ok");
        ASSERT_TRUE(cli->WaitForStdout([&](const std::string& out) {
            // Each round adds two k to stdout, one in the shown ask and one in the device's ok, so
            // the wait ends once round i's answer shows: 2, 4, then 6.
            return static_cast<int>(std::count(out.begin(), out.end(), 'k')) == 2 * (i + 1);
        })) << cli->Stdout();
    }
    cli->WriteStdin("\n"); // never answered
    EXPECT_EQ(device.TakeAtLeast(3), "ask");
    // 600 ms outlasts the 500 ms --timeout, so the fourth ask is counted as unanswered before
    // stdin closes.
    std::this_thread::sleep_for(600ms);
    cli->CloseStdin();
    ASSERT_EQ(cli->WaitForExit(EndLimit), 0) << cli->Stderr();
    const auto stats = StatsLines(cli->Stderr());
    ASSERT_TRUE(stats && stats->size() == 1) << cli->Stderr();
    EXPECT_EQ(stats->back().at("replies"), 3u);
    EXPECT_EQ(stats->back().at("no_reply"), 1u);
    // Bounds only: the figures are measured in bench/.
    const double p50 = std::stod(StatsFigure(cli->Stderr(), "reply_ms_p50").value_or("0"));
    const double p99 = std::stod(StatsFigure(cli->Stderr(), "reply_ms_p99").value_or("0"));
    EXPECT_GE(p50, 30.0);
    EXPECT_GE(p99, p50);
    EXPECT_LT(p99, 5000.0);
}

class TalkingUdp : public ::testing::Test {
protected:
    // Returns only once the port is bound; if it never is, a failure is recorded, but the process
    // is still returned so the test can go on and report.
    std::unique_ptr<CliProcess> StartReceive(std::vector<std::string> options)
    {
        std::vector<std::string> args{"receive", "--port", std::to_string(port)};
        args.insert(args.end(), options.begin(), options.end());
        auto cli = std::make_unique<CliProcess>(args);
        EXPECT_TRUE(WaitForReceivePort(*cli, port)) << cli->Stderr();
        return cli;
    }

    // Chosen when the fixture is built, before any process starts.
    std::uint16_t port = FreeUdpPort();
    LoopbackUdpSocket peer;
};

TEST_F(TalkingUdp, ExpectEndsWithZeroOnAMatchAndOneWithout)
{
    struct Row {
        const char* name;
        std::vector<std::string> options;
        std::vector<std::string> datagrams;
        int status;
    };
    // Lowercase ready does not match 'READY'; in the last row a count of one ends the run before
    // any match, which also gives status 1.
    const Row rows[] = {
        {"a text anywhere", {"--expect", "'READY'", "--timeout", "5000"}, {"boot", "xxREADYxx"}, 0},
        {"hex with a wildcard", {"--expect", "55 ?? aa", "--timeout", "5000"}, {"\x01\x55\x00\xaa"s}, 0},
        {"nothing matching in time", {"--expect", "'READY'", "--timeout", "300"}, {"boot", "ready"}, 1},
        {"ended by a count first", {"--expect", "'READY'", "--count", "1"}, {"boot"}, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        auto cli = StartReceive(r.options);
        for (const std::string& datagram : r.datagrams)
            peer.SendTo(datagram, port);
        EXPECT_EQ(cli->WaitForExit(EndLimit), r.status) << cli->Stderr();
    }
}

TEST_F(TalkingUdp, ASequenceStreamIsCountedExactly)
{
    // Each datagram carries its number n as one byte right after the #, at offset 1, where --seq
    // 1:1 reads it.
    auto cli = StartReceive({"--seq", "1:1", "--stats=0.05"});
    for (const int n : {7, 8, 11, 10, 10, 12, 9, 13, 14})
        peer.SendTo("#"s + static_cast<char>(n) + "payload", port);
    ASSERT_TRUE(WaitUntil([&] {
        const auto lines = StatsLines(cli->Stderr());
        // Nine datagrams make up the stream, so the wait ends once all are received.
        return lines && !lines->empty() && lines->back().at("received") == 9;
    }, EndLimit)) << cli->Stderr();
    cli->Signal(SIGINT);
    ASSERT_EQ(cli->WaitForExit(EndLimit), 0) << cli->Stderr();
    const auto stats = StatsLines(cli->Stderr());
    ASSERT_TRUE(stats && !stats->empty()) << cli->Stderr();
    EXPECT_EQ(stats->back().at("seq_lost"), 0u);      // 9 and 10 were late, not lost
    EXPECT_EQ(stats->back().at("seq_dup"), 1u);       // the second 10
    EXPECT_EQ(stats->back().at("seq_reordered"), 2u); // 10 after 11, 9 after 12
}

TEST_F(TalkingUdp, AReceivePortAnswersEachSenderWithTheFirstRuleThatMatches)
{
    auto cli = StartReceive({"--reply", "'GET'='VALUE'", "--reply", "?" "?=3f", "--eol", "lf", "--counter", "6:1", "--stats"});
    peer.SendTo("GET temperature", port);
    EXPECT_EQ(peer.Receive(), "VALUE\n\0"s);
    // This datagram holds no GET, so the wildcard rule answers. Its hex reply 3f takes no line
    // ending, and the counter at offset 6 fills bytes 1 to 5 with zeros.
    peer.SendTo("\x01", port);
    EXPECT_EQ(peer.Receive(), "?\0\0\0\0\0\1"s); // the counter goes up with every reply
    cli->Signal(SIGINT);
    ASSERT_EQ(cli->WaitForExit(EndLimit), 0);
    const auto stats = StatsLines(cli->Stderr());
    ASSERT_TRUE(stats && stats->size() == 1) << cli->Stderr();
    EXPECT_EQ(stats->back().at("auto_replies"), 2u);
    EXPECT_EQ(stats->back().at("sent"), 2u);
    EXPECT_EQ(StatsFigure(cli->Stderr(), "replies"), std::nullopt); // a receive port sends nothing of its own
}

TEST(TalkingTcp, ExpectEndsAClientWithZeroOnAMatchAndOneWithout)
{
    struct Row {
        const char* name;
        std::vector<std::string> options;
        std::string said; // by the server
        int status;
    };
    const Row rows[] = {
        {"a text anywhere", {"--expect", "'READY'", "--timeout", "5000"}, "boot...xxREADYxx", 0},
        {"hex with a wildcard", {"--expect", "55 ?? aa", "--timeout", "5000"}, "\x01\x55\x00\xaa"s, 0},
        {"nothing matching in time", {"--expect", "'READY'", "--timeout", "300"}, "ready", 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // A fresh server for each row; the test accepts the client's connection and speaks as the
        // server.
        TcpServer server;
        std::vector<std::string> args{"tcp-client", "--to", "127.0.0.1:" + std::to_string(server.Port())};
        args.insert(args.end(), r.options.begin(), r.options.end());
        CliProcess cli(args);
        TcpPeer peer = server.Accept();
        ASSERT_TRUE(peer.IsOpen()) << cli.Stderr();
        peer.Send(r.said);
        EXPECT_EQ(cli.WaitForExit(EndLimit), r.status) << cli.Stderr();
    }
}

TEST(TalkingTcp, ADeviceSimulatedByATcpServerAnswersOnlyTheClientThatAsked)
{
    // A port with nothing listening, so the server's listen can be awaited by connecting.
    const std::uint16_t port = ClosedTcpPort();
    CliProcess simulated({"tcp-server", "--port", std::to_string(port), "--bind", "127.0.0.1", "--single", "--reply",
                          "'PING'='PONG'", "--eol", "crlf", "--stats"});
    TcpPeer bystander;
    // The bystander connects first and stays silent, so any reply reaching it would mean answers
    // go to every connection.
    ASSERT_TRUE(bystander.ConnectWhenListening(port)) << simulated.Stderr();
    // Each client is fed its lines at once: they wait for its connection.
    RunQueries(
        {
            {"every line answered", {"-a", "x", "--expect", "'PONG'", "--timeout", "3000"}, "PING\nPING\n", 0, ""},
            {"a line with no answer", {"-a", "x", "--expect", "'PONG'", "--timeout", "300"}, "PING\nHELLO\n", 1,
             "no message matching --expect came within 300 ms of sending stdin line 2"},
        },
        [&](std::vector<std::string> args) {
            // tcp-client and its target go before the query's own options.
            args.insert(args.begin(), {"tcp-client", "--to", "127.0.0.1:" + std::to_string(port)});
            return std::make_unique<CliProcess>(args);
        });
    // A 100 ms read that returns nothing shows that none of the three PONGs reached the bystander.
    EXPECT_EQ(bystander.Read(1, 100ms), "");
    simulated.Signal(SIGINT);
    ASSERT_EQ(simulated.WaitForExit(EndLimit), 0) << simulated.Stderr();
    const auto stats = StatsLines(simulated.Stderr());
    ASSERT_TRUE(stats && !stats->empty()) << simulated.Stderr();
    // Three replies: both PINGs of the first query and the first PING of the second, whose HELLO
    // goes unanswered before the client gives up.
    EXPECT_EQ(stats->back().at("auto_replies"), 3u);
    EXPECT_EQ(stats->back().at("sent"), 3u);
}

class MessageFileOption : public ::testing::Test {
protected:
    // Writes content in binary mode, so its bytes and line endings stay exactly as given, and
    // returns the path.
    std::string Write(const std::string& name, const std::string& content)
    {
        const std::string path = folder.File(name);
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    ScratchFolder folder;
};

TEST_F(MessageFileOption, AFileGivesTheMessagesAndRules)
{
    PtyPair pair;
    FarEnd device(pair.second());
    // A comment line, a message sent on each blank stdin line with a CRLF ending, and a reply rule
    // that answers OK with ack plus an xor8 checksum.
    const std::string file = Write("device.txt", "# a device\n"
                                                 "message format=ascii text=\"温度?\" eol=crlf\n"
                                                 "reply match=\"'OK'\" format=ascii text=\"ack\" checksum=xor8\n");
    auto cli = StartSerial(pair.first(), {"--messages", file, "--single", "--stats"});
    cli->WriteStdin("\n");
    EXPECT_EQ(device.TakeAtLeast(7), "\xce\xc2\xb6\xc8?\r\n"); // in GBK, the display's code page
    device.Write("OK");
    // The xor8 checksum here is the XOR of the reply's three bytes, appended as a fourth.
    EXPECT_EQ(device.TakeAtLeast(4), "ack"s + static_cast<char>('a' ^ 'c' ^ 'k'));
    cli->CloseStdin();
    ASSERT_EQ(cli->WaitForExit(EndLimit), 0) << cli->Stderr();
}

TEST_F(MessageFileOption, AMalformedFileIsRefusedWithItsLine)
{
    struct Row {
        const char* content;
        const char* where; // the line named in the message
    };
    const Row rows[] = {
        {"message text=1\nmesage text=2\n", ":2: "},
        {"\n\n\nreply match='' text=1\n", ":4: "},
        {"message text=\"open\n", ":1: "},
        {"message text=1 checksum=crc99\n", ":1: "},
        {"message text=1\nmessage text=2\nmessage text=3\nmessage text=4\nmessage text=5\n", ":5: "},
        {"receive seq=0:3\n", ":1: "},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.content);
        const std::string path = Write("bad.txt", r.content);
        CliProcess cli({"receive", "--port", "0", "--messages", path});
        EXPECT_EQ(cli.WaitForExit(EndLimit), 2);
        // The message names the option, the path and the line, as path:N: .
        EXPECT_NE(cli.Stderr().find("--messages: " + path + r.where), std::string::npos) << cli.Stderr();
    }
    // A file that does not exist is refused with status 2, saying it cannot be read.
    CliProcess missing({"receive", "--messages", folder.File("none.txt")});
    EXPECT_EQ(missing.WaitForExit(EndLimit), 2);
    EXPECT_NE(missing.Stderr().find("cannot read"), std::string::npos) << missing.Stderr();
}

TEST(TalkOptions, BadValuesAreRefusedWithTheReason)
{
    struct Row {
        std::vector<std::string> args;
        const char* part;
    };
    const Row rows[] = {
        {{"send", "-t", "127.0.0.1", "--eol", "CRLF"}, "--eol: "},
        {{"send", "-t", "127.0.0.1", "--checksum", "crc16"}, "--checksum: "},
        {{"send", "-t", "127.0.0.1", "--counter", "0:3"}, "--counter: "},
        {{"receive", "--seq", "x:1"}, "--seq: "},
        {{"receive", "--check", "md5"}, "--check: "},
        {{"receive", "--reply", "PING"}, "--reply takes PATTERN=REPLY"},
        {{"receive", "--reply", "0g=01"}, "--reply: '0g'"},
        {{"receive", "--reply", "01=??"}, "--reply: '?" "?'"},
        {{"receive", "--reply-delay", "10001"}, "--reply-delay: "},
        {{"receive", "--expect", "'"}, "--expect: "},
        {{"receive", "--timeout", "0"}, "--timeout: "},
        {{"send", "-t", "127.0.0.1", "--expect", "01"}, "option --expect"},
        {{"send", "-t", "127.0.0.1", "-x", "01", "--messages", "f"}, "exclude each other"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.part);
        CliProcess cli(r.args);
        EXPECT_EQ(cli.WaitForExit(EndLimit), 2);
        EXPECT_NE(cli.Stderr().find(r.part), std::string::npos) << cli.Stderr();
    }
}

} // namespace
} // namespace tembrel::test

// Talking to a device over TCP through the real workers, on sockets of 127.0.0.1: a client
// port against a server the test scripts, and a server port simulating a device for several
// clients at once. What is sent, checked, counted and answered, not how fast.
#include "engine/connection_board.h"
#include "talk_support.h"
#include "tcp_port_support.h"

#include <gtest/gtest.h>

#include <thread>
#include <utility>
#include <vector>

namespace tembrel {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using test::BadMark;
using test::Field;
using test::PortUnderTest;
using test::TcpPeer;
using test::WithModbusCrc;

// Gives the connection state on the port's board.
ConnectionStatus Status(PortUnderTest& port) { return port.engine.Connections().Status(); }

ReplyRule Rule(std::string pattern, StoredMessage reply, MatchPlace place = MatchPlace::Start, int delayMs = 0)
{
    ReplyRule rule;
    rule.pattern = std::move(pattern);
    rule.reply = std::move(reply);
    rule.place = place;
    rule.delayMs = delayMs;
    return rule;
}

// Connects the port, as a TCP client, to a server that the test holds. Each test edits `settings`
// and then calls Start.
class TalkingClient : public ::testing::Test {
protected:
    // The port is started first so that Accept takes the connection it opens; the server side of
    // that connection becomes `peer`.
    void Start(const PortSettings& settings)
    {
        port.Start(settings);
        peer = server.Accept();
        ASSERT_TRUE(peer.IsOpen());
        ASSERT_TRUE(port.ServeUntil([&] { return Status(port).phase == ConnectionPhase::Connected; }));
    }
    // After every test body, the port must close cleanly.
    void TearDown() override { EXPECT_TRUE(port.Close()); }
    PortCounts Counts() { return port.engine.Counters().Read(); }

    test::TcpServer server;
    TcpPeer peer;
    PortUnderTest port{PortKind::TcpClient};
    // Members are built in declaration order, so `server` exists and has its port by the time this
    // runs.
    PortSettings settings = test::TcpClientSettings(server.Port());
};

TEST_F(TalkingClient, RequestsCarryTheirFieldsAndTheServersAnswersAreTimed)
{
    // Each request is 8 bytes: "ask", CR LF, a one-byte counter that reads 0, 1, 2 on successive
    // sends, and then the two-byte Modbus CRC, as the Read below shows.
    settings.messages[0] = {1, TextFormat::Ascii, "ask", {LineEnding::CrLf, Field("crc16-modbus"), CounterField{5, 1, ByteOrder::Big}}};
    // A request left unanswered for 300 ms is counted as noReply.
    settings.talk.noReplyTimeoutMs = 300;
    Start(settings);
    constexpr auto ServerDelay = 40ms;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(test::StoredSendStep(port));
        ASSERT_EQ(peer.Read(8), WithModbusCrc("ask\r\n"s + static_cast<char>(i)));
        // The server answers 40 ms after reading, and ExpectReplyTimes checks the figures against
        // that 40.0.
        std::this_thread::sleep_for(ServerDelay);
        peer.Send("ok");
        ASSERT_TRUE(port.ServeUntil([&] { return Counts().replies == static_cast<std::uint64_t>(i + 1); }));
    }
    ASSERT_TRUE(test::StoredSendStep(port)); // never answered
    // The unanswered fourth request still goes out in full, all 8 bytes.
    ASSERT_EQ(peer.Read(8).size(), 8u);
    ASSERT_TRUE(port.ServeUntil([&] { return Counts().noReply == 1; }));
    EXPECT_EQ(Counts().replies, 3u);
    test::ExpectReplyTimes(port.engine.Replies().Figures(), 3, 40.0);
}

TEST_F(TalkingClient, AnAnswerWithABadCrcIsShownMarkedCountedAndKept)
{
    // Every received message is checked against a Modbus CRC.
    settings.talk.check = Field("crc16-modbus");
    Start(settings);
    // A five-byte frame followed by its two CRC bytes.
    const std::string good = WithModbusCrc("\x01\x03\x02\x00\x2a"s);
    std::string bad = good;
    bad[4] = 0x2b; // one bit flipped on the way
    peer.Send(good);
    ASSERT_TRUE(port.ServeUntil([&] { return Counts().received == 1; }));
    peer.Send(bad); // a message of its own: the first was handed on after a quiet gap
    ASSERT_TRUE(port.TextContains(BadMark()));
    // Both frames are passed as hex so the helper can find each one in the text and check that
    // only the second carries the mark.
    test::ExpectOnlyTheBadOneMarked(port.window.Text(), Counts(), test::HexText(good), test::HexText(bad));
}

TEST_F(TalkingClient, ARuleAnswersTheServer)
{
    // A message that starts with "PING" is answered with "PONG" followed by CR LF.
    settings.talk.replyRules = {Rule("'PING'", {0, TextFormat::Ascii, "PONG", {LineEnding::CrLf, {}, {}}})};
    Start(settings);
    peer.Send("PING");
    EXPECT_EQ(peer.Read(6), "PONG\r\n");
    // The automatic answer counts as a send as well as an autoReply, and it shows as a '>' line of
    // sent bytes.
    ASSERT_TRUE(port.ServeUntil([&] { return Counts().sent == 1; }));
    EXPECT_EQ(Counts().autoReplies, 1u);
    EXPECT_TRUE(port.TextContains(">" + test::HexText("PONG\r\n")));
}

// Each test builds its own server port, so the table test can start a fresh one for each row.
class TalkingServer : public ::testing::Test {
protected:
    // Starts the server with `settings` and connects `count` clients.
    void Start(PortUnderTest& port, PortSettings settings, std::size_t count)
    {
        // This listen port replaces the port that TcpServerSettings set in `settings`.
        const std::uint16_t listenPort = test::ClosedTcpPort();
        settings.receivePort = listenPort;
        port.Start(settings);
        ASSERT_TRUE(port.ServeUntil([&] { return Status(port).phase == ConnectionPhase::Listening; }));
        clients.resize(count);
        for (TcpPeer& client : clients)
            ASSERT_TRUE(client.Connect(listenPort));
        ASSERT_TRUE(port.ServeUntil([&] { return Status(port).clients == count; }));
    }

    std::vector<TcpPeer> clients;
};

TEST_F(TalkingServer, AReplyGoesToTheClientWhoseMessageMatchedAndToNobodyElse)
{
    const StoredMessage pong{0, TextFormat::Ascii, "PONG", {LineEnding::CrLf, {}, {}}};
    const std::string modbusAnswer = WithModbusCrc("\x01\x03\x02\x00\x2a"s);
    // The size of `answers` sets how many clients connect, so every row uses three.
    struct Row {
        const char* name;
        ReplyRule rule;
        std::vector<std::pair<std::size_t, std::string>> requests; // client, bytes; back to back
        std::vector<std::string> answers;                          // what each client gets
    };
    const Row rows[] = {
        {"a text rule", Rule("'PING'", pong), {{1, "PING\r\n"}}, {"", "PONG\r\n", ""}},
        {"a hex rule anywhere, with its checksum",
         Rule("01 03 ??", {0, TextFormat::Hex, "01 03 02 00 2a", {LineEnding::None, Field("crc16-modbus"), {}}},
              MatchPlace::Anywhere),
         {{0, "\xff\x01\x03\x00"s}, {2, "\x01\x03\x07"s}},
         {modbusAnswer, "", modbusAnswer}},
        {"two clients asking at once get one answer each", Rule("'PING'", pong), {{2, "PING"}, {0, "PING"}},
         {"PONG\r\n", "", "PONG\r\n"}},
        {"a delayed reply still finds its asker", Rule("'?'", {0, TextFormat::Ascii, "!"}, MatchPlace::Start, 150),
         {{1, "?"}, {2, "x"}},
         {"", "!", ""}},
        {"the counter goes up with every answer, whoever asked",
         Rule("'GET'", {0, TextFormat::Ascii, "V", {LineEnding::None, {}, CounterField{1, 1, ByteOrder::Big}}}),
         {{0, "GET"}, {1, "GET"}},
         {"V\0"s, "V\1"s, ""}},
        {"no rule matches: nobody is answered", Rule("'PING'", pong), {{0, "ping"}}, {"", "", ""}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // A fresh port for each row, so the counters start at zero.
        PortUnderTest port{PortKind::TcpServer};
        PortSettings settings = test::TcpServerSettings(0);
        settings.talk.replyRules = {r.rule};
        Start(port, settings, r.answers.size());
        for (const auto& [client, bytes] : r.requests)
            clients[client].Send(bytes);
        // Counts the clients that expect an answer; no client expects more than one, so this is
        // also the number of sends.
        std::uint64_t answered = 0;
        for (std::size_t i = 0; i < clients.size(); ++i) {
            EXPECT_EQ(clients[i].Read(r.answers[i].size()), r.answers[i]) << "client " << i;
            answered += r.answers[i].empty() ? 0 : 1;
        }
        // Every request handed on, every reply it asked for sent: nothing more comes to anyone.
        ASSERT_TRUE(port.ServeUntil([&] {
            const PortCounts c = port.engine.Counters().Read();
            // Each request is one received message and each answer one send.
            return c.received == r.requests.size() && c.sent == answered;
        })) << port.window.Text();
        for (std::size_t i = 0; i < clients.size(); ++i)
            EXPECT_EQ(clients[i].Read(1, 100ms), "") << "client " << i;
        const PortCounts counts = port.engine.Counters().Read();
        EXPECT_EQ(counts.autoReplies, answered);
        EXPECT_EQ(counts.autoRepliesDropped, 0u);
        EXPECT_TRUE(port.Close());
    }
}

TEST_F(TalkingServer, AClientStillTalkingAfterItsRequestCostsNoOtherClientItsAnswer)
{
    PortUnderTest port{PortKind::TcpServer};
    PortSettings settings = test::TcpServerSettings(0);
    // Delayed, so that a reply's going out does not end the message that asked for it.
    settings.talk.replyRules = {Rule("'PING'", {0, TextFormat::Ascii, "PONG"}, MatchPlace::Start, 200)};
    Start(port, settings, 2);
    clients[0].Send("PING");
    clients[1].Send("PING"); // while the first client's message is still coming
    // The first client's message goes on within the gap, so the second one's ends first.
    for (int i = 0; i < 20; ++i) {
        // Twenty dots 5 ms apart keep client 0's message growing for about 100 ms.
        clients[0].Send(".");
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(clients[1].Read(4), "PONG");
    EXPECT_EQ(clients[0].Read(4), "PONG");
    // `>=` lets an unwanted third reply end the wait too; the exact check below then catches it.
    ASSERT_TRUE(port.ServeUntil([&] { return port.engine.Counters().Read().autoReplies >= 2; }));
    for (TcpPeer& client : clients)
        EXPECT_EQ(client.Read(1, 100ms), ""); // one answer each
    EXPECT_EQ(port.engine.Counters().Read().autoReplies, 2u);
    EXPECT_TRUE(port.Close());
}

TEST_F(TalkingServer, EachClientsSequenceNumbersAreWatchedOnTheirOwn)
{
    PortUnderTest port{PortKind::TcpServer};
    PortSettings settings = test::TcpServerSettings(0);
    // The sends below put each sequence number in the first byte of a message.
    settings.talk.sequence = CounterField{0, 1, ByteOrder::Big};
    Start(port, settings, 2);
    // Both count from 0; the first loses its 2.
    const std::pair<int, int> rounds[] = {{0, 0}, {1, 1}, {3, 2}};
    std::uint64_t received = 0;
    for (const auto& [first, second] : rounds) {
        clients[0].Send(std::string(1, static_cast<char>(first)) + "x");
        clients[1].Send(std::string(1, static_cast<char>(second)) + "x");
        received += 2; // each a message of its own: the next round waits for the stream to go quiet
        ASSERT_TRUE(port.ServeUntil([&] { return port.engine.Counters().Read().received == received; }));
    }
    const PortCounts counts = port.engine.Counters().Read();
    EXPECT_EQ(counts.seqLost, 1u);
    EXPECT_EQ(counts.seqDup, 0u);
    EXPECT_EQ(counts.seqReordered, 0u);
    EXPECT_TRUE(port.Close());
}

TEST_F(TalkingServer, EachClientsAnswerTimesOnlyWhatThatClientWasSent)
{
    PortUnderTest port{PortKind::TcpServer};
    PortSettings settings = test::TcpServerSettings(0);
    settings.messages[0] = {1, TextFormat::Ascii, "ask"};
    settings.talk.noReplyTimeoutMs = 300;
    Start(port, settings, 2);
    ASSERT_TRUE(test::StoredSendStep(port)); // to both
    for (TcpPeer& client : clients)
        ASSERT_EQ(client.Read(3), "ask");
    // Client 0 answers and client 1 never does, so after 300 ms there is one reply and one
    // noReply.
    clients[0].Send("ok"); // the other never answers
    ASSERT_TRUE(port.ServeUntil([&] { return port.engine.Counters().Read().noReply == 1; }));
    EXPECT_EQ(port.engine.Counters().Read().replies, 1u);
    // Only the answered request gives a reply-time figure.
    EXPECT_EQ(port.engine.Replies().Figures().count, 1u);
    EXPECT_TRUE(port.Close());
}

} // namespace
} // namespace tembrel

// The TCP client port on real sockets of 127.0.0.1: bytes both ways, framing by gap,
// connection lines, reconnects, drops while disconnected, a stop during a connect that never
// completes, and the recording followed by tshark.
#include "engine/connection_board.h"
#include "engine/display_code_page.h"
#include "res/string_table.h"
#include "fixtures/capture_files.h"
#include "fixtures/tcp_peer.h"
#include "tcp_port_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace tembrel {
namespace {

using namespace std::chrono_literals;
using test::AllByteValues;
using test::HexText;
using test::LineBytes;
using test::PortUnderTest;
using test::TcpPeer;
using test::TcpServer;

class ClientPort : public ::testing::Test {
protected:
    // Starts the client toward `serverPort` and, when `accept`, takes its connection.
    void Start(std::uint16_t serverPort, bool accept = true)
    {
        test::ShowEverything(port->engine);
        port->Start(test::TcpClientSettings(serverPort));
        if (accept) {
            peer = server->Accept();
            ASSERT_TRUE(peer.IsOpen());
            ASSERT_TRUE(WaitForPhase(ConnectionPhase::Connected));
        }
    }
    bool WaitForPhase(ConnectionPhase phase)
    {
        return port->ServeUntil([&] { return port->engine.Connections().Status().phase == phase; });
    }
    ConnectionStatus Status() const { return port->engine.Connections().Status(); }
    std::string Text() const { return port->window.Text(); }
    static std::string Gbk(int stringId) { return ToDisplayCodePage(LoadResourceString(stringId)); }
    bool Shows(const std::string& part) { return port->TextContains(part); }

    std::unique_ptr<TcpServer> server = std::make_unique<TcpServer>();
    TcpPeer peer;
    std::unique_ptr<PortUnderTest> port = std::make_unique<PortUnderTest>(PortKind::TcpClient);
};

TEST_F(ClientPort, EveryByteValueGoesBothWaysExactlyAndTheCountsBalance)
{
    Start(server->Port());
    const std::string all = AllByteValues();
    peer.Send(all);
    ASSERT_TRUE(port->ServeUntil([&] { return LineBytes(Text(), '<').size() >= all.size(); })) << Text();
    EXPECT_EQ(LineBytes(Text(), '<'), all);

    ASSERT_TRUE(test::QuickSendStep(*port, TextFormat::Hex, HexText(all)));
    EXPECT_EQ(peer.Read(all.size()), all);
    ASSERT_TRUE(port->ServeUntil([&] { return LineBytes(Text(), '>') == all; })) << Text();

    ASSERT_TRUE(port->ServeUntil([&] { return test::CountsBalance(port->engine.Counters().Read()); }));
    const PortCounts c = port->engine.Counters().Read();
    EXPECT_EQ(c.sent, 1u);
    EXPECT_GE(c.received, 1u);
    EXPECT_EQ(c.droppedUnsent, 0u);
}

TEST_F(ClientPort, BytesWithinTheGapJoinOneMessageAndALongerQuietTimeEndsIt)
{
    Start(server->Port());
    peer.Send("ab");
    peer.Send("cd"); // well within the gap of the bytes before
    ASSERT_TRUE(Shows("61 62 63 64 "));
    EXPECT_EQ(port->engine.Counters().Read().received, 1u) << Text();

    peer.Send("ef"); // the line above is only shown once the gap has passed
    ASSERT_TRUE(Shows("\r\n<65 66 "));
    EXPECT_EQ(port->engine.Counters().Read().received, 2u) << Text();
}

TEST_F(ClientPort, AServerThatClosesIsSaidOnceAndARestartedServerIsConnectedAgain)
{
    Start(server->Port());
    const std::uint16_t serverPort = server->Port();
    peer.Close();
    server.reset();
    ASSERT_TRUE(Shows(Gbk(ids::IDS_TCP_REASON_PEER_CLOSED)));
    ASSERT_TRUE(WaitForPhase(ConnectionPhase::Waiting));
    EXPECT_EQ(Status().reason, ReasonPeerClosed);

    server = std::make_unique<TcpServer>(serverPort);
    peer = server->Accept(10s);
    ASSERT_TRUE(peer.IsOpen()) << "no reconnect";
    ASSERT_TRUE(WaitForPhase(ConnectionPhase::Connected));
    peer.Send("back");
    EXPECT_TRUE(Shows("62 61 63 6b "));
}

TEST_F(ClientPort, ARefusedConnectIsSaidOnceHoweverOftenItIsTriedThenTheServerIsReached)
{
    const std::uint16_t closed = test::ClosedTcpPort();
    Start(closed, false);
    const std::string refused = Gbk(ids::IDS_TCP_REASON_REFUSED);
    ASSERT_TRUE(Shows(refused));
    EXPECT_EQ(Status().phase, ConnectionPhase::Waiting);
    EXPECT_EQ(Status().reason, ECONNREFUSED);
    // Tries at 0.5 s and 1.5 s after the first are refused too, without another line.
    const std::uint64_t changes = Status().changes;
    port->ServeUntil([] { return false; }, 1700ms);
    EXPECT_EQ(Text().find(refused), Text().rfind(refused)) << Text();
    EXPECT_EQ(Status().changes, changes);

    TcpServer late(closed);
    EXPECT_TRUE(late.Accept(10s).IsOpen());
    EXPECT_TRUE(WaitForPhase(ConnectionPhase::Connected));
}

TEST_F(ClientPort, AResetByTheServerIsSaidWithItsReason)
{
    Start(server->Port());
    peer.Reset();
    EXPECT_TRUE(Shows(Gbk(ids::IDS_TCP_REASON_RESET)));
    EXPECT_TRUE(WaitForPhase(ConnectionPhase::Waiting));
    EXPECT_EQ(Status().reason, ECONNRESET);
}

TEST_F(ClientPort, MessagesToSendWithoutAConnectionAreDroppedCountedAndNeverShownAsSent)
{
    Start(test::ClosedTcpPort(), false);
    ASSERT_TRUE(WaitForPhase(ConnectionPhase::Waiting));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(test::QuickSendStep(*port, TextFormat::Ascii, "lost"));
    ASSERT_TRUE(port->ServeUntil([&] { return port->engine.Counters().Read().droppedUnsent == 3; }));
    const PortCounts c = port->engine.Counters().Read();
    EXPECT_EQ(c.sent, 0u);
    EXPECT_EQ(Text().find("\r\n>"), std::string::npos) << Text();
}

TEST_F(ClientPort, AStopDuringAConnectThatNeverCompletesEndsThePortAtOnce)
{
    test::UnansweredListener listener;
    Start(listener.Port(), false);
    ASSERT_TRUE(WaitForPhase(ConnectionPhase::Connecting));
    port->ServeUntil([] { return false; }, 300ms);
    ASSERT_EQ(Status().phase, ConnectionPhase::Connecting) << "the connect was answered after all";
    const auto asked = std::chrono::steady_clock::now();
    port->engine.ClosePort();
    ASSERT_TRUE(port->WaitStopped());
    // A connect left to the system would take minutes; a generous bound tells them apart.
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 3s);
}

// A recording that cannot keep up with the stream holds the stream back, as TCP lets a
// receiver do, and loses nothing: here its ring holds a few hundred kilobytes while the peer
// sends flat out.
TEST_F(ClientPort, ARecordingSlowerThanTheStreamHoldsItBackAndLosesNothing)
{
    const test::ScratchFolder folder;
    const std::string path = folder.File("held.pcapng");
    port->engine.StartCapture(path, CaptureFormat::Pcapng, 256u << 10);
    port->Start(test::TcpClientSettings(server->Port()));
    peer = server->Accept();
    ASSERT_TRUE(peer.IsOpen());
    constexpr std::size_t Size = 32u << 20;
    std::thread sender([&] {
        peer.Send(std::string(Size, '\x5a'));
        peer.Close();
    });
    // The stream has ended once the port has seen the peer close.
    const bool ended = port->ServeUntil([&] { return Status().losses >= 1; }, 60s);
    sender.join();
    ASSERT_TRUE(ended);
    const auto counters = port->engine.SharedCounters();
    ASSERT_TRUE(port->Close());
    port->engine.StopCapture();
    port.reset(); // the engine's end waits for the file to be complete
    EXPECT_EQ(counters->Read().droppedCapture, 0u);
    EXPECT_EQ(test::PcapngTcpPayloadBytes(path), static_cast<long long>(Size));
}

TEST_F(ClientPort, TheRecordingGivesTsharkEveryByteOfEachDirection)
{
    const test::ScratchFolder folder;
    const std::string path = folder.File("client.pcapng");
    port->engine.StartCapture(path, CaptureFormat::Pcapng);
    Start(server->Port());
    const std::string all = AllByteValues();
    peer.Send(all);
    ASSERT_TRUE(test::QuickSendStep(*port, TextFormat::Hex, HexText(all + all)));
    EXPECT_EQ(peer.Read(512), all + all);
    ASSERT_TRUE(port->ServeUntil([&] { return LineBytes(Text(), '<').size() == 256; }));
    const std::uint16_t localPort = test::PortOf(peer.Fd(), true);
    ASSERT_TRUE(port->Close());
    port->engine.StopCapture();
    ASSERT_TRUE(peer.WaitForEnd());
    port.reset(); // the engine's end waits for the file to be complete
    const auto stream = test::TsharkFollowTcp(path, 0);
    EXPECT_EQ(stream.node0, "127.0.0.1:" + std::to_string(localPort));
    EXPECT_EQ(stream.fromNode0, all + all);
    EXPECT_EQ(stream.fromNode1, all);
}

} // namespace
} // namespace tembrel

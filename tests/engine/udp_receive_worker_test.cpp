// A UDP receive port with real sockets on 127.0.0.1.
#include "fixtures/capture_files.h"
#include "fixtures/descriptors.h"
#include "fixtures/udp_socket.h"
#include "port_under_test.h"
#include "res/string_table.h"
#include "transport/blocking_socket.h"

#include <gtest/gtest.h>

namespace tembrel {
namespace {

using test::FreeUdpPort;
using test::LoopbackUdpSocket;
using test::UdpPortBound;
using test::UdpSocket;

// Sets only the receive port; everything else keeps its default.
PortSettings ReceiveOn(std::uint16_t port)
{
    PortSettings settings;
    settings.receivePort = port;
    return settings;
}

// SetUp starts the port on a free UDP port, and each test sends to it from `peer` on loopback.
class UdpReceivePort : public ::testing::Test {
protected:
    void SetUp() override
    {
        localPort = FreeUdpPort();
        port.Start(ReceiveOn(localPort));
        // The test waits for the bind, since datagrams sent before it would find no socket.
        ASSERT_TRUE(test::WaitUntil([&] { return UdpPortBound(localPort); }));
    }
    void TearDown() override { EXPECT_TRUE(port.Close()); }

    LoopbackUdpSocket peer;
    std::uint16_t localPort = 0;
    test::PortUnderTest port{PortKind::UdpReceive};
};

TEST_F(UdpReceivePort, ShowsUpToFullPayloadAndDropsLonger)
{
    // The port may still be binding: repeat a probe until it shows.
    peer.SendTo(std::string(MaxPayload + 1, '\x7A'), localPort);
    // The oversized datagram (MaxPayload + 1 bytes of 7a) goes first. The full one showing while
    // no "7a" appears anywhere shows the longer datagram was dropped whole rather than cut.
    peer.SendTo(std::string(MaxPayload, '\x5A'), localPort);
    std::string full;
    // Each byte shows as two hex digits and a space, so the expected line holds 3 × MaxPayload
    // characters.
    for (std::size_t i = 0; i < MaxPayload; ++i)
        full += "5a ";
    // The leading CR LF anchors the match to the start of the line, so the datagram must show from
    // its first byte.
    ASSERT_TRUE(port.TextContains("\r\n" + full));
    EXPECT_EQ(port.window.Text().find("7a"), std::string::npos);
}

TEST_F(UdpReceivePort, EmptyDatagramIsAnEmptyLineAndNotCounted)
{
    port.engine.SetDisplaySettings([] {
        DisplaySettings s;
        s.showSender = 1;
        return s;
    }());
    peer.SendTo("\x01", localPort);
    // Waits for the first datagram before noting the count and the length of the text.
    ASSERT_TRUE(port.ServeUntil([&] { return port.counted == 1; }));
    const long before = port.counted;
    const std::size_t lines = port.window.Text().size();
    peer.SendTo("", localPort);
    peer.SendTo("\x02", localPort);
    // The empty datagram gives a line with only its tag, followed directly by the tagged line for
    // 02.
    ASSERT_TRUE(port.TextContains("(from:127.0.0.1)\r\n(from:127.0.0.1)02 "));
    EXPECT_GT(port.window.Text().size(), lines);
    // Only the 02 datagram adds to `counted`. This wait is not asserted; the EXPECT below checks
    // the same condition.
    port.ServeUntil([&] { return port.counted == before + 1; });
    EXPECT_EQ(port.counted, before + 1);
}

TEST_F(UdpReceivePort, RestartRebindsToTheNewPort)
{
    peer.SendTo("\x11", localPort);
    ASSERT_TRUE(port.ServeUntil([&] { return port.counted == 1; }));
    const std::uint16_t newPort = FreeUdpPort();
    // A new receive port forces a rebind: the wait needs the new port bound and the old one
    // released.
    port.engine.ApplySettings(false, ReceiveOn(newPort), {});
    ASSERT_TRUE(test::WaitUntil([&] { return UdpPortBound(newPort) && !UdpPortBound(localPort); }));
    peer.SendTo("\x22", newPort);
    ASSERT_TRUE(port.TextContains("22 "));
    // The old port is let go: another socket can bind it now.
    CBlockingSocket old;
    old.Create();
    // Binding the old port again succeeds only if the port under test let it go.
    EXPECT_NO_THROW(old.Bind(MakeSocketAddress(0, localPort)));
    old.CloseQuietly();
}

// New settings that leave the socket as it was (here: the checks on receive) keep it open, so
// nothing sent meanwhile is turned away while a new one would bind.
TEST_F(UdpReceivePort, SettingsThatKeepTheSocketLoseNoDatagram)
{
    // 20 rounds of 50 datagrams, 1000 in all. Each round follows a settings change that touches
    // only the reply time-out.
    constexpr int Rounds = 20;
    constexpr int PerRound = 50;
    PortSettings settings = ReceiveOn(localPort);
    for (int round = 0; round < Rounds; ++round) {
        settings.talk.noReplyTimeoutMs = 100 + round;
        port.engine.ApplySettings(false, settings, {});
        for (int i = 0; i < PerRound; ++i)
            peer.SendTo("\x33", localPort);
    }
    EXPECT_TRUE(port.ServeUntil([&] { return port.engine.Counters().Read().received == Rounds * PerRound; }))
        << port.engine.Counters().Read().received;
    // No datagram is counted as droppedKernel either.
    EXPECT_EQ(port.engine.Counters().Read().droppedKernel, 0u);
}

TEST(UdpReceivePortFailure, PortInUseShowsTheMessageAndStops)
{
    LoopbackUdpSocket holder;
    CBlockingSocket busy;
    busy.Create();
    const std::uint16_t taken = FreeUdpPort();
    // Takes the port first, so the port under test fails to bind it.
    busy.Bind(MakeSocketAddress(0, taken));

    test::PortUnderTest port(PortKind::UdpReceive);
    port.Start(ReceiveOn(taken));
    // The port stops on its own. The window shows exactly one message, and that message carries
    // the OS error from the bind.
    ASSERT_TRUE(port.WaitStopped());
    EXPECT_EQ(port.window.Shown(), std::vector<int>{ids::IDS_RECEIVE_SOCKET_FAILED});
    EXPECT_EQ(port.window.LastOsError(), EADDRINUSE);
    EXPECT_EQ(port.engine.stopped.load(), 1);
}

TEST(UdpReceivePortFailure, RestartOnABusyPortShowsTheMessageAndStops)
{
    test::PortUnderTest port(PortKind::UdpReceive);
    port.Start(ReceiveOn(FreeUdpPort()));
    CBlockingSocket busy;
    busy.Create();
    const std::uint16_t taken = FreeUdpPort();
    busy.Bind(MakeSocketAddress(0, taken));
    // A restart onto a busy port fails in the same way as a first start.
    port.engine.ApplySettings(false, ReceiveOn(taken), {});
    ASSERT_TRUE(port.WaitStopped());
    EXPECT_EQ(port.window.Shown(), std::vector<int>{ids::IDS_RECEIVE_SOCKET_FAILED});
}

// Multicast on loopback only: joined on 127.0.0.1, sent through 127.0.0.1 with TTL 0.
TEST(UdpReceiveMulticast, JoinedGroupIsReceivedOnLoopback)
{
    const std::uint32_t group = 0xEFFF4D4D; // 239.255.77.77
    const std::uint16_t localPort = FreeUdpPort();
    // The second argument is the local address; here it is the loopback address the comment above
    // joins on.
    test::PortUnderTest port(PortKind::UdpReceive, 0x7F000001);
    PortSettings settings = ReceiveOn(localPort);
    settings.joinMulticast = 1;
    settings.multicastGroup = group;
    port.Start(settings);

    CBlockingSocket sender;
    sender.Create();
    ASSERT_TRUE(sender.SetMulticastInterface(0x7F000001));
    // TTL 0 keeps the datagrams on this host.
    ASSERT_TRUE(sender.SetMulticastTtl(0));
    const std::uint8_t byte = 0x4D;
    ASSERT_TRUE(test::WaitUntil([&] { return UdpPortBound(localPort); }));
    auto next = std::chrono::steady_clock::now();
    const bool shown = port.ServeUntil([&] {
        if (std::chrono::steady_clock::now() >= next) { // the join follows the bind closely
            sender.SendDatagram(&byte, 1, MakeSocketAddress(group, localPort), 1);
            // Resends every 200 ms until the byte shows or the port reports a failure, because the
            // join may come after the first sends.
            next += std::chrono::milliseconds(200);
        }
        return port.window.Text().find("4d ") != std::string::npos || !port.window.Shown().empty();
    });
    // A message on the window means the join was refused, so the test is skipped rather than
    // failed.
    if (!port.window.Shown().empty())
        GTEST_SKIP() << "this kernel refuses a group join on loopback";
    EXPECT_TRUE(shown);
    EXPECT_TRUE(port.Close());
}

TEST(UdpReceiveMulticast, FailedJoinShowsItsMessageAndUnicastGoesOn)
{
    const std::uint16_t localPort = FreeUdpPort();
    test::PortUnderTest port(PortKind::UdpReceive, 0xFFFFFFFF); // no usable local address
    PortSettings settings = ReceiveOn(localPort);
    settings.joinMulticast = 1;
    port.Start(settings);
    // The join failure is reported while the port goes on running.
    ASSERT_TRUE(port.ServeUntil([&] { return !port.window.Shown().empty(); }));
    EXPECT_EQ(port.window.Shown(), std::vector<int>{ids::IDS_JOIN_MULTICAST_FAILED});
    ASSERT_TRUE(test::WaitUntil([&] { return UdpPortBound(localPort); }));
    LoopbackUdpSocket peer;
    peer.SendTo("\x33", localPort);
    // Unicast to the bound port still arrives after the failed join.
    EXPECT_TRUE(port.TextContains("33 "));
    EXPECT_TRUE(port.Close());
}

TEST(UdpReceiveStop, PausedPortStillCountsAndCloses)
{
    const std::uint16_t localPort = FreeUdpPort();
    test::PortUnderTest port(PortKind::UdpReceive);
    port.Start(ReceiveOn(localPort));
    // The port is paused before any datagram arrives.
    port.engine.TogglePause();
    ASSERT_TRUE(test::WaitUntil([&] { return UdpPortBound(localPort); }));
    LoopbackUdpSocket peer;
    peer.SendTo("\x44", localPort);
    peer.SendTo("\x44", localPort);
    // Both datagrams are counted during the pause, yet nothing is shown.
    ASSERT_TRUE(port.ServeUntil([&] { return port.counted == 2; }));
    EXPECT_EQ(port.window.Text(), "");
    port.engine.TogglePause();
    EXPECT_TRUE(port.Close());
    // After unpausing and closing, none of what arrived during the pause appears.
    EXPECT_EQ(port.window.Text().find("44"), std::string::npos) << "records of the pause never show";
}

// A port that has received nothing waits on its socket and its wake together, with no
// time-out to end the wait: the end of a recording, a change of settings and a stop each
// wake it, however long the socket stays quiet. (Its worker once looked at them only when a
// one-second receive time-out ended, so every stop of an idle port waited for it.)
TEST(UdpReceiveStop, AnIdlePortWakesForItsRecordingItsSettingsAndItsStop)
{
    test::ScratchFolder folder;
    const std::string path = folder.File("idle.pcapng");
    const std::uint16_t localPort = FreeUdpPort();
    test::PortUnderTest port(PortKind::UdpReceive);
    // The capture starts before the port, so its file is open while the port waits.
    port.engine.StartCapture(path, CaptureFormat::Pcapng);
    port.Start(ReceiveOn(localPort));
    ASSERT_TRUE(test::WaitUntil([&] { return UdpPortBound(localPort); }));
    // A descriptor on the path shows that the recording's file is open.
    ASSERT_GE(test::DescriptorOf(path), 0);

    port.engine.StopCapture();
    EXPECT_TRUE(test::WaitUntil([&] { return test::DescriptorOf(path) < 0; })) << "the recording's file is closed";

    const std::uint16_t newPort = FreeUdpPort();
    port.engine.ApplySettings(false, ReceiveOn(newPort), {});
    EXPECT_TRUE(test::WaitUntil([&] { return UdpPortBound(newPort) && !UdpPortBound(localPort); }));

    EXPECT_TRUE(port.Close());
    // The counters stay all zero through all three wakes.
    EXPECT_EQ(port.engine.Counters().Read(), PortCounts{}) << "all of it without a datagram";
}

} // namespace
} // namespace tembrel

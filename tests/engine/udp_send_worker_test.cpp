// A UDP send port sending to a peer on 127.0.0.1.
#include "fixtures/udp_socket.h"
#include "port_under_test.h"

#include <gtest/gtest.h>

#include <thread>

namespace tembrel {
namespace {

using test::FreeUdpPort;
using test::LoopbackUdpSocket;
using test::UdpPortBound;
using test::UdpSocket;

PortSettings SendTo(std::uint16_t port, std::array<int, 4> enabled = {1, 0, 0, 0})
{
    PortSettings settings;
    settings.portKind = PortKind::UdpSend;
    settings.destinationAddress = 0x7F000001;
    settings.destinationPort = port;
    settings.sendMode = SendMode::SingleStep;
    for (std::size_t i = 0; i < 4; ++i)
        settings.messages[i] = {enabled[i], TextFormat::Ascii, std::string(1, static_cast<char>('0' + i))};
    return settings;
}

class UdpSendPort : public ::testing::Test {
protected:
    // The rotation index is shared between send ports (see TwoPortsShareTheRotation), so each test
    // starts it from the beginning.
    void SetUp() override { udpSendIndex().ResetForTest(); }
    void TearDown() override { EXPECT_TRUE(port.Close()); }
    LoopbackUdpSocket peer;
    test::PortUnderTest port{PortKind::UdpSend};
};

TEST_F(UdpSendPort, SingleStepsRotateOverEnabledMessagesAndShowThemPlain)
{
    port.Start(SendTo(peer.LocalPort(), {1, 0, 1, 0}));
    for (const char* expected : {"0", "2", "0", "2"}) {
        port.engine.SendCommand();
        EXPECT_EQ(peer.Receive(), expected);
    }
    // Each datagram shows as its hex byte on a line of its own: 30 for "0" and 32 for "2".
    EXPECT_TRUE(port.TextContains("\r\n30 \r\n32 \r\n30 \r\n32 "));
    // No '>' marker appears on this port's lines.
    EXPECT_EQ(port.window.Text().find('>'), std::string::npos);
}

TEST_F(UdpSendPort, DefaultMessageAndEmptyMessage)
{
    PortSettings settings = SendTo(peer.LocalPort());
    // Restores the default stored messages; the first is the five bytes 00 11 22 33 44. Message 1
    // is then set to empty hex.
    settings.messages = PortSettings{}.messages;
    settings.messages[1] = {1, TextFormat::Hex, ""};
    port.Start(settings);
    port.engine.SendCommand();
    EXPECT_EQ(peer.Receive(), std::string("\x00\x11\x22\x33\x44", 5));
    port.engine.SendCommand();
    EXPECT_EQ(peer.Receive(), ""); // an empty datagram, shown as an empty line
    EXPECT_TRUE(port.TextContains("\r\n00 11 22 33 44 \r\n"));
}

TEST_F(UdpSendPort, QuickSendGoesBeforeTheNextStoredMessage)
{
    port.Start(SendTo(peer.LocalPort(), {1, 1, 0, 0}));
    port.engine.SendCommand();
    EXPECT_EQ(peer.Receive(), "0");
    // Mixed-case hex with a space still gives the two bytes AB CD. It goes out at once, without a
    // SendCommand.
    port.engine.QuickSend(TextFormat::Hex, "AB cd");
    EXPECT_EQ(peer.Receive(), "\xAB\xCD");
    port.engine.SendCommand();
    // The rotation resumes at message 1 despite the quick send in between.
    EXPECT_EQ(peer.Receive(), "1");
}

TEST_F(UdpSendPort, RestartUsesItsWakeAndTakesTheNewDestination)
{
    port.Start(SendTo(peer.LocalPort()));
    port.engine.SendCommand();
    ASSERT_EQ(peer.Receive(), "0");
    LoopbackUdpSocket other;
    // The new settings enable only message 1 and send to `other`.
    port.engine.ApplySettings(false, SendTo(other.LocalPort(), {0, 1, 0, 0}), {});
    EXPECT_FALSE(other.Receive(std::chrono::milliseconds(100)).has_value()) << "a restart sends nothing";
    port.engine.SendCommand();
    EXPECT_EQ(other.Receive(), "1");
    // Nothing more reaches the old destination.
    EXPECT_FALSE(peer.Receive(std::chrono::milliseconds(50)).has_value());
}

TEST_F(UdpSendPort, NothingEnabledSendsNothing)
{
    port.Start(SendTo(peer.LocalPort(), {0, 0, 0, 0}));
    port.engine.SendCommand();
    // Waits 200 ms for any datagram.
    EXPECT_FALSE(peer.Receive(std::chrono::milliseconds(200)).has_value());
}

TEST(UdpSendPorts, TwoPortsShareTheRotation)
{
    udpSendIndex().ResetForTest();
    LoopbackUdpSocket peer;
    test::PortUnderTest a(PortKind::UdpSend), b(PortKind::UdpSend);
    a.Start(SendTo(peer.LocalPort(), {1, 1, 1, 1}));
    b.Start(SendTo(peer.LocalPort(), {1, 1, 1, 1}));
    std::string order;
    // Alternating turns: a sends 0, b sends 1, a sends 2, b sends 3.
    for (int turn = 0; turn < 2; ++turn) {
        for (test::PortUnderTest* p : {&a, &b}) {
            p->engine.SendCommand();
            order += peer.Receive().value_or("?");
            // The index moves on just after the send: the ports take turns, not race.
            const int next = static_cast<int>(order.size() % StoredMessageCount);
            ASSERT_TRUE(test::WaitUntil([&] { return udpSendIndex().Index() == next; }));
        }
    }
    EXPECT_EQ(order, "0123"); // a sent 0 and 2, b sent 1 and 3
    EXPECT_TRUE(a.Close());
    EXPECT_TRUE(b.Close());
}

// Under ThreadSanitizer this is the one that matters: fast cycling while the settings are
// applied again and quick sends arrive, from the user-interface thread.
TEST(UdpSendPorts, FastCycleWithSettingsAndQuickSendsStaysConsistent)
{
    LoopbackUdpSocket peer;
    test::PortUnderTest port(PortKind::UdpSend);
    PortSettings settings = SendTo(peer.LocalPort(), {1, 1, 1, 1});
    port.Start(settings);
    // 3000 timer ticks. Every 50th tick rewrites one message to tick % 900 x's and applies the
    // settings; at tick 100, message 2 gets 100 x's. Every 37th tick adds a quick send.
    for (int tick = 0; tick < 3000; ++tick) {
        port.engine.OnTimer();
        if (tick % 50 == 0) {
            settings.messages[tick / 50 % 4].text = std::string(static_cast<std::size_t>(tick % 900), 'x');
            port.engine.ApplySettings(false, settings, {});
        }
        if (tick % 37 == 0)
            port.engine.QuickSend(TextFormat::Ascii, "quick");
        // Serve handles the port's pending events on this thread between ticks.
        port.Serve();
        if (tick % 100 == 0)
            std::this_thread::yield();
    }
    EXPECT_TRUE(port.Close());
    int received = 0;
    while (peer.Receive(std::chrono::milliseconds(50)))
        ++received;
    // Only checks that something arrived; the exact number depends on timing.
    EXPECT_GT(received, 0);
}

TEST(UdpSendStop, CloseRightAfterASettingsChangeStillStops)
{
    LoopbackUdpSocket peer;
    // Twenty fresh ports, each started, given new settings and closed at once.
    for (int attempt = 0; attempt < 20; ++attempt) {
        test::PortUnderTest port(PortKind::UdpSend);
        port.Start(SendTo(peer.LocalPort()));
        port.engine.ApplySettings(false, SendTo(peer.LocalPort()), {});
        ASSERT_TRUE(port.Close()) << "attempt " << attempt; // both signals may merge into one wake
    }
}

TEST(UdpSendStop, CloseWakesTheWorker)
{
    LoopbackUdpSocket peer;
    test::PortUnderTest port(PortKind::UdpSend);
    port.Start(SendTo(peer.LocalPort()));
    EXPECT_TRUE(port.Close()); // no send was ever asked for: the close itself wakes it
    EXPECT_EQ(port.engine.stopped.load(), 1);
}

} // namespace
} // namespace tembrel

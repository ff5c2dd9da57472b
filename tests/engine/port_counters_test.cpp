// Every message of a port accounted for: bursts from a socket of the test on 127.0.0.1 and
// the port's counters once the burst has been taken in.
#include "fixtures/udp_socket.h"
#include "port_under_test.h"
#include "res/string_table.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace tembrel {
namespace {

using test::FreeUdpPort;
using test::LoopbackUdpSocket;
using test::UdpPortBound;

// Default settings apart from the receive port, so each test binds the port it just found free.
PortSettings ReceiveOn(std::uint16_t port)
{
    PortSettings settings;
    settings.receivePort = port;
    return settings;
}

// Datagram lengths of a burst: `count` datagrams cycling through `lengths`.
std::vector<std::size_t> Burst(std::size_t count, std::vector<std::size_t> lengths)
{
    // `lengths` must not be empty, since the index is taken modulo its size. Burst(5, {0, 1})
    // gives 0, 1, 0, 1, 0.
    std::vector<std::size_t> burst;
    for (std::size_t i = 0; i < count; ++i)
        burst.push_back(lengths[i % lengths.size()]);
    return burst;
}

// Every message received or sent must be counted once: as shown, as dropped by the display, or as
// dropped for size. Kernel losses never reach the port, so they stay out of this sum.
void ExpectDisplayConserves(const PortCounts& c)
{
    EXPECT_EQ(c.received + c.sent, c.shown + c.droppedDisplay + c.droppedOversize)
        << "received " << c.received << " sent " << c.sent << " shown " << c.shown << " display-dropped "
        << c.droppedDisplay << " oversize " << c.droppedOversize;
}

// One parameter set: a name used as the test's suffix, the datagram lengths to send in order, and
// whether the display is paused first.
struct BurstCase {
    const char* name;
    std::vector<std::size_t> lengths;
    bool paused;
};

class ReceiveBurst : public ::testing::TestWithParam<BurstCase> {};

TEST_P(ReceiveBurst, EveryDatagramIsReceivedOrDroppedByTheKernelAndThenShownOrDropped)
{
    const BurstCase& burst = GetParam();
    const std::uint16_t localPort = FreeUdpPort();
    test::PortUnderTest port(PortKind::UdpReceive);
    port.Start(ReceiveOn(localPort));
    // The pause comes before any datagram goes out, so the whole burst meets a paused display.
    if (burst.paused)
        port.engine.TogglePause();
    // A datagram sent before the socket is bound never reaches the port and would be counted
    // nowhere.
    ASSERT_TRUE(test::WaitUntil([&] { return UdpPortBound(localPort); }));

    LoopbackUdpSocket peer;
    std::size_t oversize = 0;
    for (const std::size_t length : burst.lengths) {
        peer.SendTo(std::string(length, 'x'), localPort);
        // Each datagram longer than MaxPayload should appear in the port's oversize count.
        oversize += length > MaxPayload;
    }
    const std::uint64_t sent = burst.lengths.size();
    PortCounters& counters = port.engine.Counters();
    // Serve runs inside the wait because the engine's posted window messages are handled only
    // there. The wait ends once every datagram is either received or dropped by the kernel.
    ASSERT_TRUE(port.ServeUntil([&] {
        const PortCounts c = counters.Read();
        return c.received + c.droppedKernel == sent;
    }, std::chrono::seconds(10))) << "received " << counters.Read().received << " kernel-dropped "
                                  << counters.Read().droppedKernel << " of " << sent;
    // Closing first stops the worker, so the counters are read when nothing still updates them.
    ASSERT_TRUE(port.Close());

    const PortCounts c = counters.Read();
    EXPECT_EQ(c.received + c.droppedKernel, sent);
    ExpectDisplayConserves(c);
    EXPECT_EQ(c.sent, 0u);
    // Oversize is compared only when the kernel lost nothing, since a kernel drop may take an
    // oversize datagram before the port sees it.
    if (c.droppedKernel == 0) {
        EXPECT_EQ(c.droppedOversize, oversize);
    }
    // No capture was started, so neither capture counter may move.
    EXPECT_EQ(c.captured + c.droppedCapture, 0u) << "nothing records";
    if (burst.paused) {
        EXPECT_EQ(port.window.Text(), "") << "counted as shown, kept off the screen by the pause";
    }
}

// The lambda turns each case's name into the test's suffix. The paused case cycles 32 and 1601
// bytes, so it also exercises the size drop.
INSTANTIATE_TEST_SUITE_P(
    Counters, ReceiveBurst,
    ::testing::Values(BurstCase{"few_small", Burst(4, {32}), false},
                      BurstCase{"limits_and_oversize", Burst(24, {0, 1, MaxPayload, MaxPayload + 1, 9000}), false},
                      BurstCase{"more_than_the_display_queue", Burst(3000, {32}), false},
                      BurstCase{"paused_display", Burst(300, {32, 1601}), true}),
    [](const auto& info) { return std::string(info.param.name); });

// A worker held by an unanswered message box reads nothing: the kernel's receive buffer fills
// and drops the rest, which the port must count as the kernel's loss.
TEST(ReceiveCounters, KernelDropsWhileTheWorkerIsHeldAreCounted)
{
    const std::uint16_t localPort = FreeUdpPort();
    test::PortUnderTest port(PortKind::UdpReceive, 0xFFFFFFFF); // the join fails: a message box
    // Holding before Start makes the failed join's ShowMessage block the worker before it reads
    // anything.
    port.window.HoldMessages();
    PortSettings settings = ReceiveOn(localPort);
    settings.joinMulticast = 1;
    port.Start(settings);
    // Once a message is shown, the worker is known to be stuck inside ShowMessage.
    ASSERT_TRUE(test::WaitUntil([&] { return !port.window.Shown().empty(); }));
    ASSERT_TRUE(UdpPortBound(localPort));

    LoopbackUdpSocket peer;
    // 4000 datagrams of 1000 bytes, 4,000,000 bytes in all, while nobody reads; the test expects
    // this to exceed the socket's receive buffer.
    constexpr std::uint64_t Sent = 4000;
    for (std::uint64_t i = 0; i < Sent; ++i)
        peer.SendTo(std::string(1000, 'k'), localPort);
    // The release comes only after the whole burst, so the worker starts reading from a buffer
    // that has already dropped datagrams.
    port.window.ReleaseMessages();

    PortCounters& counters = port.engine.Counters();
    ASSERT_TRUE(port.ServeUntil([&] {
        const PortCounts c = counters.Read();
        return c.received + c.droppedKernel == Sent;
    }, std::chrono::seconds(10)));
    ASSERT_TRUE(port.Close());
    const PortCounts c = counters.Read();
    EXPECT_GT(c.droppedKernel, 0u) << "a full receive buffer drops datagrams";
    EXPECT_GT(c.received, 0u);
    EXPECT_EQ(c.received + c.droppedKernel, Sent);
    ExpectDisplayConserves(c);
}

// With every message shown, a burst far beyond the display queue is shown whole, in order,
// in batches, with the arrival time to the millisecond.
TEST(ShowAll, ABurstIsShownWholeInOrderWithMillisecondTimes)
{
    const std::uint16_t localPort = FreeUdpPort();
    test::PortUnderTest port(PortKind::UdpReceive);
    DisplaySettings display;
    display.format = TextFormat::Ascii;
    display.showTime = 1;
    // Showing every message is meant to bypass display-queue drops; the checks after Close expect
    // droppedDisplay to stay 0.
    display.showAllMessages = 1;
    port.engine.SetDisplaySettings(display);
    port.Start(ReceiveOn(localPort));
    ASSERT_TRUE(test::WaitUntil([&] { return UdpPortBound(localPort); }));

    LoopbackUdpSocket peer;
    constexpr std::uint64_t Sent = 2000;
    for (std::uint64_t i = 0; i < Sent; ++i)
        peer.SendTo("m" + std::to_string(i), localPort);
    PortCounters& counters = port.engine.Counters();
    ASSERT_TRUE(port.ServeUntil([&] {
        const PortCounts c = counters.Read();
        // The display lags behind reception, so the wait also needs shown to catch up with
        // received.
        return c.received + c.droppedKernel == Sent && c.shown == c.received;
    }, std::chrono::seconds(10)));
    ASSERT_TRUE(port.Close());
    const PortCounts c = counters.Read();
    EXPECT_EQ(c.droppedDisplay, 0u);
    ExpectDisplayConserves(c);

    // Each line: CRLF, the time to the ms, the payload; numbers rising, none twice.
    const std::string text = port.window.Text();
    // Captures the number after "m" on each line. The time needs three millisecond digits after
    // the seconds, so a line without them is not counted.
    const std::regex line(R"(\r\n\(time:\d\d/\d\d/\d\d,\d\d:\d\d:\d\d\.\d{3}\)m(\d+))");
    std::uint64_t lines = 0;
    // Starting at -1 lets m0 pass the strictly-greater check.
    long previous = -1;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it) {
        const long number = std::stol((*it)[1]);
        EXPECT_GT(number, previous);
        previous = number;
        ++lines;
    }
    // A shown message missing from the text, or a line in another form, would leave this count
    // short.
    EXPECT_EQ(lines, c.shown);
    // `counted` is the number of UM_RECORD_ARRIVED messages that Serve handled.
    EXPECT_EQ(port.counted, static_cast<long>(c.shown)) << "every shown message counted in the window";
}

TEST(SendCounters, EverySentMessageIsShownOrDropped)
{
    // The UDP send index is shared, so an earlier test could leave it on another slot.
    udpSendIndex().ResetForTest();
    LoopbackUdpSocket peer;
    test::PortUnderTest port(PortKind::UdpSend);
    PortSettings settings;
    settings.portKind = PortKind::UdpSend;
    settings.destinationAddress = 0x7F000001;
    settings.destinationPort = peer.LocalPort();
    settings.sendMode = SendMode::SingleStep;
    // Only slot 0 is enabled, so every step sends the same one-byte "s".
    settings.messages[0] = {1, TextFormat::Ascii, "s"};
    port.Start(settings);
    constexpr std::uint64_t Steps = 40;
    std::uint64_t arrived = 0;
    for (std::uint64_t i = 0; i < Steps; ++i) {
        port.engine.SendCommand();
        arrived += peer.Receive().has_value(); // one at a time: each wake is one send
    }
    ASSERT_TRUE(port.Close());
    const PortCounts c = port.engine.Counters().Read();
    // Together with the sum check below, this requires each send to be counted once and then shown
    // or dropped.
    EXPECT_EQ(c.sent, Steps);
    EXPECT_EQ(arrived, Steps);
    EXPECT_EQ(c.received, 0u);
    ExpectDisplayConserves(c);
}

} // namespace
} // namespace tembrel

// Talking to a device through the real workers: a serial port over a pseudo-terminal pair
// whose far end the test plays as a scripted device, and UDP ports on 127.0.0.1. Pseudo-
// terminals have no line timing: these tests check what is sent, checked, counted and
// answered, not how fast.
#include "cli/cli_test_support.h"
#include "fixtures/pty_pair.h"
#include "fixtures/udp_socket.h"
#include "port_under_test.h"
#include "talk_support.h"
#include "transport/serial_line.h"

#include <gtest/gtest.h>

#include <thread>

namespace tembrel {
namespace {

using namespace std::chrono_literals;

using test::BadMark;
using test::Field;
using test::Span;
using test::WithModbusCrc;

class SerialDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        serialSendIndex().ResetForTest();
        line.devicePath = pair.first();
        line.sendMode = SendMode::SingleStep;
        ASSERT_TRUE(device.Open(pair.second(), 9600, 0, 0, 0, 8));
        settings.portKind = PortKind::Serial1;
    }
    void TearDown() override { EXPECT_TRUE(port.Close()); }

    // Starts the port, then lets the line be quiet long enough that the device's first data
    // begins a message of its own (data right after the start continues the last line).
    void Start()
    {
        port.Start(settings, line);
        std::this_thread::sleep_for(100ms);
    }
    void DeviceWrites(const std::string& bytes)
    {
        device.Write(reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
    }
    // What the device has read, once it holds `wanted` bytes (or the wait ran out).
    std::string DeviceReads(std::size_t wanted)
    {
        std::string got;
        port.ServeUntil([&] {
            std::uint8_t buffer[256];
            const int n = device.Read(buffer, sizeof buffer);
            got.append(reinterpret_cast<char*>(buffer), static_cast<std::size_t>(n));
            return got.size() >= wanted;
        });
        return got;
    }
    PortCounts Counts() { return port.engine.Counters().Read(); }

    test::PtyPair pair;
    CSerialLine device;
    SerialLineSettings line;
    PortSettings settings;
    test::PortUnderTest port{PortKind::Serial1};
};

TEST_F(SerialDevice, RequestsCarryTheirCounterAndAModbusCrcTheDeviceVerifies)
{
    // Read holding registers, with a one-byte counter in place of the register count's low byte.
    settings.messages[0] = {1, TextFormat::Hex, "01 03 00 00 00 00",
                            {LineEnding::None, Field("crc16-modbus"), CounterField{5, 1, ByteOrder::Big}}};
    Start();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        port.engine.SendCommand();
        const std::string request = DeviceReads(8);
        ASSERT_EQ(request.size(), 8u);
        EXPECT_TRUE(ChecksumHolds(Field("crc16-modbus"), Span(request)));
        EXPECT_EQ(request, WithModbusCrc(std::string("\x01\x03\x00\x00\x00", 5) + static_cast<char>(i)));
    }
    // Shown as sent with its fields, as the device got it.
    EXPECT_TRUE(port.TextContains(">01 03 00 00 00 02 "));
}

TEST_F(SerialDevice, AReplyWithABadCrcIsShownMarkedCountedAndKept)
{
    settings.talk.check = Field("crc16-modbus");
    Start();
    const std::string good = WithModbusCrc(std::string("\x01\x03\x02\x00\x2a", 5));
    std::string bad = WithModbusCrc(std::string("\x01\x03\x02\x00\x2b", 5));
    bad[3] = 0x2a; // one bit flipped on the way
    DeviceWrites(good);
    ASSERT_TRUE(port.ServeUntil([&] { return Counts().received == 1; }));
    std::this_thread::sleep_for(50ms); // a quiet line between the two messages
    DeviceWrites(bad);
    ASSERT_TRUE(port.TextContains(BadMark())); // the record is counted before its text is shown
    test::ExpectOnlyTheBadOneMarked(port.window.Text(), Counts(), test::HexText(good), test::HexText(bad));
}

TEST_F(SerialDevice, AMessageArrivingInPiecesIsCheckedWhole)
{
    settings.talk.check = Field("crc16-modbus");
    Start();
    const std::string reply = WithModbusCrc(std::string("\x01\x03\x04\x00\x01\x00\x02", 7));
    for (const char byte : reply) { // a slow device: a byte every few ms, within the gap
        DeviceWrites(std::string(1, byte));
        std::this_thread::sleep_for(3ms);
    }
    ASSERT_TRUE(port.TextContains(test::HexText(reply)));
    EXPECT_EQ(Counts().badChecksum, 0u) << port.window.Text();
    EXPECT_EQ(port.window.Text(), "\r\n<" + test::HexText(reply));
}

TEST_F(SerialDevice, ARuleAnswersAsTheDeviceAsks)
{
    ReplyRule pong;
    pong.pattern = "'PING'";
    pong.reply = {0, TextFormat::Ascii, "PONG", {LineEnding::CrLf, {}, {}}};
    ReplyRule modbus;
    modbus.pattern = "01 03 ??";
    modbus.place = MatchPlace::Anywhere;
    modbus.reply = {0, TextFormat::Hex, "01 03 02 00 2a", {LineEnding::None, Field("crc16-modbus"), {}}};
    settings.talk.replyRules = {pong, modbus};
    Start();
    DeviceWrites("PING\r\n");
    EXPECT_EQ(DeviceReads(6), "PONG\r\n");
    DeviceWrites(std::string("\xff\x01\x03\x00", 4));
    EXPECT_EQ(DeviceReads(7), WithModbusCrc(std::string("\x01\x03\x02\x00\x2a", 5)));
    DeviceWrites("ping"); // no rule: no reply
    ASSERT_TRUE(port.ServeUntil([&] { return Counts().received == 3; }));
    const PortCounts counts = Counts();
    EXPECT_EQ(counts.autoReplies, 2u);
    EXPECT_EQ(counts.sent, 2u); // replies count as sent
    EXPECT_TRUE(port.TextContains(">50 4f 4e 47 0d 0a "));
}

TEST_F(SerialDevice, ADelayedReplyWaitsItsDelay)
{
    ReplyRule rule;
    rule.pattern = "'?'";
    rule.reply = {0, TextFormat::Ascii, "!"};
    rule.delayMs = 200;
    settings.talk.replyRules = {rule};
    Start();
    const auto asked = std::chrono::steady_clock::now();
    DeviceWrites("?");
    EXPECT_EQ(DeviceReads(1), "!");
    EXPECT_GE(std::chrono::steady_clock::now() - asked, 200ms);
}

TEST_F(SerialDevice, RepliesAreTimedAndAMissingOneCounted)
{
    settings.messages[0] = {1, TextFormat::Ascii, "ask"};
    settings.talk.noReplyTimeoutMs = 300;
    Start();
    constexpr auto DeviceDelay = 40ms;
    for (int i = 0; i < 3; ++i) {
        port.engine.SendCommand();
        ASSERT_EQ(DeviceReads(3), "ask");
        std::this_thread::sleep_for(DeviceDelay);
        DeviceWrites("ok");
        ASSERT_TRUE(port.ServeUntil([&] { return Counts().replies == static_cast<std::uint64_t>(i + 1); }));
    }
    port.engine.SendCommand(); // never answered
    ASSERT_EQ(DeviceReads(3), "ask");
    ASSERT_TRUE(port.ServeUntil([&] { return Counts().noReply == 1; }));
    EXPECT_EQ(Counts().replies, 3u);
    test::ExpectReplyTimes(port.engine.Replies().Figures(), 3, 40.0);
}

class UdpDevice : public ::testing::Test {
protected:
    void StartReceiving(const TalkSettings& talk)
    {
        localPort = test::FreeUdpPort();
        PortSettings settings;
        settings.receivePort = localPort;
        settings.talk = talk;
        receiver.Start(settings);
        ASSERT_TRUE(test::WaitUntil([&] { return test::UdpPortBound(localPort); }));
    }
    void TearDown() override { EXPECT_TRUE(receiver.Close()); }

    test::LoopbackUdpSocket peer;
    std::uint16_t localPort = 0;
    test::PortUnderTest receiver{PortKind::UdpReceive};
};

// A two-byte sequence number first, then anything.
std::string Numbered(std::uint16_t n) { return std::string{static_cast<char>(n >> 8), static_cast<char>(n & 0xFF), 'x'}; }

TEST_F(UdpDevice, ASequenceStreamWithGapsRepeatsAndSwapsIsCountedExactly)
{
    TalkSettings talk;
    talk.sequence = CounterField{0, 2, ByteOrder::Big};
    StartReceiving(talk);
    // 0 1 2 | 3 and 4 lost | 5 twice | 7 before 6 | 8 9 | 12 before 11 and 10 | 10 again | 13
    const std::vector<std::uint16_t> stream = {0, 1, 2, 5, 5, 7, 6, 8, 9, 12, 11, 10, 10, 13};
    for (const std::uint16_t n : stream)
        peer.SendTo(Numbered(n), localPort);
    ASSERT_TRUE(receiver.ServeUntil([&] { return receiver.engine.Counters().Read().received == stream.size(); }));
    const PortCounts counts = receiver.engine.Counters().Read();
    EXPECT_EQ(counts.seqLost, 2u);      // 3 and 4
    EXPECT_EQ(counts.seqDup, 2u);       // the second 5 and the second 10
    EXPECT_EQ(counts.seqReordered, 3u); // 6, 11 and 10
}

TEST_F(UdpDevice, ADeviceSimulatedOnAReceivePortAnswersTheSender)
{
    TalkSettings talk;
    ReplyRule rule;
    rule.pattern = "'GET'";
    rule.reply = {0, TextFormat::Ascii, "VALUE=", {LineEnding::Lf, {}, CounterField{7, 1, ByteOrder::Big}}};
    talk.replyRules = {rule};
    talk.check = Field("sum8");
    StartReceiving(talk);
    peer.SendTo("GET\xe0", localPort); // its sum-8 (0x47+0x45+0x54) holds
    EXPECT_EQ(peer.Receive(), std::string("VALUE=\n\0", 8));
    peer.SendTo(std::string("GET\0", 4), localPort);
    EXPECT_EQ(peer.Receive(), std::string("VALUE=\n\1", 8));
    ASSERT_TRUE(receiver.ServeUntil([&] { return receiver.engine.Counters().Read().sent == 2; }));
    const PortCounts counts = receiver.engine.Counters().Read();
    EXPECT_EQ(counts.autoReplies, 2u);
    EXPECT_EQ(counts.badChecksum, 1u);
    EXPECT_TRUE(receiver.TextContains(">56 41 4c 55 45 3d 0a 01 "));
}

TEST(UdpSendTalk, DatagramsCarryTheirCounterAndChecksum)
{
    udpSendIndex().ResetForTest();
    test::LoopbackUdpSocket listener;
    PortSettings settings;
    settings.portKind = PortKind::UdpSend;
    settings.destinationAddress = 0x7F000001;
    settings.destinationPort = listener.LocalPort();
    settings.sendMode = SendMode::SingleStep;
    settings.messages[0] = {1, TextFormat::Ascii, "T", {LineEnding::Cr, Field("crc32"), CounterField{1, 2, ByteOrder::Little}}};
    test::PortUnderTest sender{PortKind::UdpSend};
    sender.Start(settings);
    for (int i = 0; i < 2; ++i) {
        sender.engine.SendCommand();
        const auto datagram = listener.Receive();
        ASSERT_TRUE(datagram);
        // The counter overwrites the line ending: the fields go where they are told to.
        std::string body = std::string("T") + static_cast<char>(i) + '\0';
        const std::uint32_t crc = ComputeChecksum(ChecksumAlgorithm::Crc32, Span(body));
        for (int shift = 24; shift >= 0; shift -= 8)
            body += static_cast<char>(crc >> shift);
        EXPECT_EQ(*datagram, body);
    }
    EXPECT_TRUE(sender.Close());
}

} // namespace
} // namespace tembrel

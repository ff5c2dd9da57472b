// A serial port over a pseudo-terminal pair: the test holds the far end. Pseudo-terminals
// accept any line settings and have no line timing: these tests check data paths.
#include "fixtures/descriptors.h"
#include "fixtures/pty_pair.h"
#include "port_under_test.h"
#include "res/string_table.h"
#include "transport/serial_line.h"
#include "transport/serial_rate.h"

#include <gtest/gtest.h>

#include <thread>

namespace tembrel {
namespace {

using namespace std::chrono_literals;

class SerialPort : public ::testing::Test {
protected:
    void SetUp() override
    {
        serialSendIndex().ResetForTest();
        line.devicePath = pair.first();
        line.sendMode = SendMode::SingleStep;
        ASSERT_TRUE(farEnd.Open(pair.second(), 9600, 0, 0, 0, 8));
    }
    void TearDown() override { EXPECT_TRUE(port.Close()); }

    void Write(const std::string& bytes)
    {
        farEnd.Write(reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
    }
    std::string ReadFar(std::size_t wanted)
    {
        std::string got;
        test::WaitUntil([&] {
            std::uint8_t buffer[256];
            const int n = farEnd.Read(buffer, sizeof buffer);
            got.append(reinterpret_cast<char*>(buffer), static_cast<std::size_t>(n));
            return got.size() >= wanted;
        });
        return got;
    }
    // A pause long enough that the next data starts a line of its own.
    static void IdleGap() { std::this_thread::sleep_for(100ms); }

    test::PtyPair pair;
    CSerialLine farEnd;
    SerialLineSettings line;
    PortSettings settings = [] {
        PortSettings s;
        s.portKind = PortKind::Serial1;
        s.messages[0] = {1, TextFormat::Ascii, "ping"};
        return s;
    }();
    test::PortUnderTest port{PortKind::Serial1};
};

TEST_F(SerialPort, RoundTripBothWays)
{
    port.Start(settings, line);
    port.engine.SendCommand(); // single step: UM_SEND_NEXT, then the worker writes
    port.Serve();
    EXPECT_EQ(ReadFar(4), "ping");
    ASSERT_TRUE(port.TextContains("\r\n>70 69 6e 67 "));
    IdleGap();
    Write("\x01\x02");
    EXPECT_TRUE(port.TextContains("\r\n<01 02 "));
}

TEST_F(SerialPort, ClosePiecesJoinAndAPauseStartsANewLine)
{
    port.Start(settings, line);
    port.engine.SendCommand();
    ASSERT_TRUE(port.TextContains(">")); // the worker is polling
    IdleGap();
    Write("\xA1");
    Write("\xA2");
    ASSERT_TRUE(port.TextContains("\r\n<a1 a2 "));
    IdleGap();
    Write("\xB1");
    EXPECT_TRUE(port.TextContains("\r\n<a1 a2 \r\n<b1 "));
}

TEST_F(SerialPort, DataWaitingAtOpenContinuesTheLastLine)
{
    Write("\xC1\xC2");
    port.Start(settings, line);
    ASSERT_TRUE(port.TextContains("c1 c2 "));
    EXPECT_EQ(port.window.Text().rfind("c1 c2 ", 0), 0u) << "no new line, no mark";
}

TEST_F(SerialPort, EmptyMessageWritesNothingAndShowsAnEmptySentLine)
{
    settings.messages[0] = {1, TextFormat::Hex, ""};
    settings.messages[1] = {1, TextFormat::Ascii, "Z"};
    port.Start(settings, line);
    port.engine.SendCommand();
    port.engine.SendCommand();
    ASSERT_TRUE(port.ServeUntil([&] { return port.window.Text().find("\r\n>\r\n>5a ") != std::string::npos; }));
    EXPECT_EQ(ReadFar(1), "Z");
}

TEST_F(SerialPort, HiddenSentMessagesAreStillWritten)
{
    DisplaySettings display;
    display.portKind = PortKind::Serial1;
    display.hideSerialSent = 1;
    port.engine.SetDisplaySettings(display);
    port.Start(settings, line);
    port.engine.SendCommand();
    port.Serve();
    EXPECT_EQ(ReadFar(4), "ping");
    IdleGap();
    Write("\x07");
    ASSERT_TRUE(port.TextContains("<07 "));
    EXPECT_EQ(port.window.Text().find('>'), std::string::npos);
}

TEST_F(SerialPort, SeparatedSentMessagesGoToThePane)
{
    port.engine.separateSent = 1;
    port.Start(settings, line);
    port.engine.SendCommand();
    ASSERT_TRUE(port.ServeUntil([&] { return port.window.Separated() == "\r\n>70 69 6e 67 "; }));
    EXPECT_EQ(port.window.Text().find('>'), std::string::npos);
}

TEST_F(SerialPort, BaudChangeReopensTheLine)
{
    port.Start(settings, line);
    ASSERT_TRUE(test::WaitUntil([&] { return test::DescriptorOf(pair.first()) >= 0; }));
    line.baudRate = 57600;
    port.engine.ApplySettings(false, settings, line);
    ASSERT_TRUE(test::WaitUntil([&] {
        const int fd = test::DescriptorOf(pair.first());
        return fd >= 0 && ReadLineRate(fd) == 57600;
    }));
    IdleGap();
    Write("\x5A");
    EXPECT_TRUE(port.TextContains("5a "));
}

TEST(SerialPortFailure, MissingDeviceShowsTheMessageAndStops)
{
    test::PortUnderTest port(PortKind::Serial2);
    SerialLineSettings line;
    line.devicePath = "/dev/tembrel-no-such-line";
    port.Start({}, line);
    ASSERT_TRUE(port.WaitStopped());
    EXPECT_EQ(port.window.Shown(), std::vector<int>{ids::IDS_SERIAL_OPEN_FAILED});
    EXPECT_EQ(port.window.LastOsError(), ENOENT);
}

TEST(SerialPortFailure, LineHeldElsewhereDoesNotOpen)
{
    test::PtyPair pair;
    CSerialLine holder;
    ASSERT_TRUE(holder.Open(pair.first(), 9600, 0, 0, 0, 8));
    test::PortUnderTest port(PortKind::Serial1);
    SerialLineSettings line;
    line.devicePath = pair.first();
    port.Start({}, line);
    ASSERT_TRUE(port.WaitStopped());
    EXPECT_EQ(port.window.Shown(), std::vector<int>{ids::IDS_SERIAL_OPEN_FAILED});
}

} // namespace
} // namespace tembrel

// A serial port over a pseudo-terminal pair: the test holds the far end. Pseudo-terminals
// accept any line settings and have no line timing: these tests check data paths.
#include "engine/display_code_page.h"
#include "fixtures/capture_files.h"
#include "fixtures/descriptors.h"
#include "fixtures/fake_device_tree.h"
#include "fixtures/pty_pair.h"
#include "port_under_test.h"
#include "res/string_table.h"
#include "transport/serial_line.h"
#include "transport/serial_rate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <cctype>
#include <thread>
#include <unistd.h>

namespace tembrel {
namespace {

using namespace std::chrono_literals;

// Everything `farEnd` receives until it has `wanted` bytes or the wait runs out.
std::string ReceivedByFarEnd(CSerialLine& farEnd, std::size_t wanted)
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

// A serial port on line 1 whose first stored message is "ping".
PortSettings PingSerialPort()
{
    PortSettings settings;
    settings.portKind = PortKind::Serial1;
    settings.messages[0] = {1, TextFormat::Ascii, "ping"};
    return settings;
}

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
    std::string ReadFar(std::size_t wanted) { return ReceivedByFarEnd(farEnd, wanted); }
    // A pause long enough that the next data starts a line of its own.
    static void IdleGap() { std::this_thread::sleep_for(100ms); }

    // Sends the stored message, one at a time, each once the one before is shown (so that the
    // display queue drops none), until the line gives one up: the far end reads nothing, so
    // socat's buffers and then the line's own queue fill up. True once a line is marked.
    bool SendUntilTheLineGivesUp()
    {
        std::size_t sends = 0;
        return port.ServeUntil(
            [&] {
                const std::string text = port.window.Text();
                if (static_cast<std::size_t>(std::count(text.begin(), text.end(), '>')) == sends) {
                    port.engine.SendCommand();
                    ++sends;
                }
                return text.find(notice) != std::string::npos;
            },
            std::chrono::seconds(60));
    }
    const std::string notice = ToDisplayCodePage("字节未发出");

    test::PtyPair pair;
    CSerialLine farEnd;
    SerialLineSettings line;
    PortSettings settings = PingSerialPort();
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

TEST_F(SerialPort, DataWaitingAtOpenIsAMessageWithItsMarkAndTime)
{
    DisplaySettings display;
    display.showTime = 1;
    port.engine.SetDisplaySettings(display);
    Write("\xC1\xC2");
    port.Start(settings, line);
    ASSERT_TRUE(port.TextContains("c1 c2 "));
    const std::string text = port.window.Text();
    EXPECT_EQ(text.rfind("\r\n<(time:", 0), 0u) << text;
    EXPECT_NE(text.find(")c1 c2 "), std::string::npos) << text;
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
    EXPECT_EQ(port.window.LastOsError(), EBUSY) << "the reason says the line is held";
}

// Bytes shown as sent in hexadecimal display text: every "xx " after a ">" up to the end of
// its line or its notice.
std::size_t SentBytesShown(const std::string& text)
{
    std::size_t bytes = 0;
    for (std::size_t at = text.find('>'); at != std::string::npos; at = text.find('>', at + 1)) {
        std::size_t i = at + 1;
        while (i + 3 <= text.size() && std::isxdigit(static_cast<unsigned char>(text[i])) &&
               std::isxdigit(static_cast<unsigned char>(text[i + 1])) && text[i + 2] == ' ') {
            ++bytes;
            i += 3;
        }
    }
    return bytes;
}

TEST_F(SerialPort, LineThatStopsTakingShowsOnlyWhatLeftAndStillStops)
{
    // The far end is open but nobody reads it.
    settings.messages[0] = {1, TextFormat::Ascii, std::string(MaxPayload, 'A')};
    port.Start(settings, line);
    ASSERT_TRUE(SendUntilTheLineGivesUp());

    // The marked line: the bytes that left, then how many did not; together the message.
    const std::string text = port.window.Text();
    const std::size_t noticeAt = text.find(notice);
    const std::size_t lineAt = text.rfind("\r\n>", noticeAt);
    ASSERT_NE(lineAt, std::string::npos);
    const std::string marked = text.substr(lineAt, noticeAt - lineAt);
    const std::size_t shown = SentBytesShown(marked);
    const std::size_t digitsAt = marked.find_first_of("0123456789", 3 + 3 * shown);
    ASSERT_NE(digitsAt, std::string::npos) << marked;
    EXPECT_EQ(shown + std::stoul(marked.substr(digitsAt)), MaxPayload) << marked;

    // A stop ends the port although the line still takes nothing.
    ASSERT_TRUE(port.Close());

    // What reaches the far end is exactly what was shown as sent.
    const std::size_t shownInAll = SentBytesShown(port.window.Text());
    EXPECT_EQ(ReadFar(shownInAll).size(), shownInAll);
    std::uint8_t extra[256];
    EXPECT_EQ(farEnd.Read(extra, sizeof extra), 0) << "nothing more than was shown";
}

// While the line takes nothing, what the device says is still read and shown as it comes,
// not only once the stalled message has given up: on a real line it would be overrun.
TEST_F(SerialPort, StalledLineStillReadsWhatTheDeviceSays)
{
    settings.messages[0] = {1, TextFormat::Ascii, std::string(MaxPayload, 'A')};
    port.Start(settings, line);
    std::atomic<bool> talking{true};
    std::thread device([&] {
        while (talking.load()) {
            Write("R");
            std::this_thread::sleep_for(50ms); // a line of its own each time
        }
    });
    const bool stalled = SendUntilTheLineGivesUp();
    talking.store(false);
    device.join();
    ASSERT_TRUE(stalled);

    // Between the last message the line took whole and the one it gave up on lies the stall
    // (a second): the device's lines of that time are shown before the marked one.
    const std::string text = port.window.Text();
    const std::size_t marked = text.rfind("\r\n>", text.find(notice));
    const std::size_t before = text.rfind("\r\n>", marked - 1);
    ASSERT_NE(before, std::string::npos);
    const std::string stall = text.substr(before, marked - before);
    std::size_t heard = 0;
    for (std::size_t at = stall.find("\r\n<52 "); at != std::string::npos; at = stall.find("\r\n<52 ", at + 1))
        ++heard;
    EXPECT_GE(heard, 5u) << stall;
}

// The notice of the bytes a stalled line did not take travels with the message everywhere it
// goes: to the display that shows every message, and into a text log.
TEST_F(SerialPort, StalledLinesNoticeIsShownWithEveryMessageAndWrittenInTheTextLog)
{
    test::ScratchFolder folder;
    const std::string log = folder.File("stall.txt");
    DisplaySettings display;
    display.portKind = PortKind::Serial1;
    display.showAllMessages = 1;
    port.engine.SetDisplaySettings(display);
    settings.messages[0] = {1, TextFormat::Ascii, std::string(MaxPayload, 'A')};
    port.Start(settings, line);
    port.engine.StartCapture(log, CaptureFormat::TextLog);
    ASSERT_TRUE(SendUntilTheLineGivesUp()) << "shown with every message";
    ASSERT_TRUE(port.Close());

    const std::string written = test::FileBytes(log);
    const std::size_t noticeAt = written.find(notice);
    ASSERT_NE(noticeAt, std::string::npos) << "in the text log";
    const std::size_t lineAt = written.rfind("\r\n", noticeAt);
    EXPECT_EQ(written.at(lineAt == std::string::npos ? 0 : lineAt + 2), '>') << "on the sent message's line";
}

class SerialPortLoss : public ::testing::Test {
protected:
    SerialPortLoss()
    {
        serialSendIndex().ResetForTest();
        line.devicePath = pair.first();
        line.sendMode = SendMode::SingleStep;
        line.baudRate = 57600;
    }
    void TearDown() override { EXPECT_TRUE(port.Close()); }

    static std::string LinkPath(const char* end)
    {
        return "/tmp/tembrel-serial-loss-" + std::to_string(::getpid()) + "-" + end;
    }
    // Kills the peer and waits until the port says it has lost the line.
    void LoseLine()
    {
        pair.kill();
        ASSERT_TRUE(port.ServeUntil([&] { return port.linesLost > 0; }));
        EXPECT_EQ(port.engine.lineLost.load(), 1);
        EXPECT_EQ(port.engine.lineLostError.load(), EIO);
    }

    test::PtyPair pair{LinkPath("port"), LinkPath("far")};
    SerialLineSettings line;
    PortSettings settings = PingSerialPort();
    test::PortUnderTest port{PortKind::Serial1};
};

TEST_F(SerialPortLoss, VanishedDeviceIsReportedOnceAndTheLineComesBackWithItsSettings)
{
    port.Start(settings, line);
    CSerialLine farEnd;
    ASSERT_TRUE(farEnd.Open(pair.second(), 9600, 0, 0, 0, 8));
    port.engine.SendCommand();
    port.Serve();
    ASSERT_EQ(ReceivedByFarEnd(farEnd, 4), "ping");
    ASSERT_TRUE(port.TextContains(">70 69 6e 67 "));

    farEnd.Close();
    LoseLine();

    // Sends while the line is gone go nowhere and are not shown.
    for (int i = 0; i < 3; ++i)
        port.engine.SendCommand();
    port.Serve();

    pair.restart();
    ASSERT_TRUE(port.ServeUntil([&] { return port.linesRestored > 0; }, std::chrono::seconds(10)));
    EXPECT_EQ(port.engine.lineLost.load(), 0);
    ASSERT_TRUE(test::WaitUntil([&] {
        const int fd = test::DescriptorOf(pair.first());
        return fd >= 0 && ReadLineRate(fd) == 57600;
    })) << "reopened with the port's settings";

    ASSERT_TRUE(farEnd.Open(pair.second(), 9600, 0, 0, 0, 8));
    port.engine.SendCommand();
    port.Serve();
    EXPECT_EQ(ReceivedByFarEnd(farEnd, 4), "ping");
    ASSERT_TRUE(port.ServeUntil([&] { return SentBytesShown(port.window.Text()) == 8; }));
    std::this_thread::sleep_for(SerialContinuationGap * 5); // the next data starts a line of its own
    const std::uint8_t byte = 0x01;
    ASSERT_EQ(farEnd.Write(&byte, 1), 1);
    ASSERT_TRUE(port.TextContains("\r\n<01 "));

    std::uint8_t extra[16];
    EXPECT_EQ(farEnd.Read(extra, sizeof extra), 0) << "the sends made while it was gone never went out";
    EXPECT_EQ(SentBytesShown(port.window.Text()), 8u) << "and were never shown as sent";
    EXPECT_EQ(port.linesLost, 1) << "reported once";
    EXPECT_EQ(port.linesRestored, 1);
    EXPECT_TRUE(port.window.Shown().empty()) << "no message that holds the worker";
}

TEST_F(SerialPortLoss, PortWithoutItsDeviceStillStopsAtOnce)
{
    port.Start(settings, line);
    ASSERT_TRUE(test::WaitUntil([&] { return test::DescriptorOf(pair.first()) >= 0; }));
    LoseLine();
    ASSERT_TRUE(port.Close());
    EXPECT_EQ(port.linesLost, 1);
}

// An adapter that comes back under another name: its by-id link first leads to one
// pseudo-terminal, which goes away, then to another. The port follows its identity.
TEST(SerialPortIdentity, ALostAdapterIsFoundAgainUnderAnotherName)
{
    serialSendIndex().ResetForTest();
    test::FakeDeviceTree fake;
    const std::string identity = "usb-Test_Adapter_T1-if00-port0";
    auto before = std::make_unique<test::PtyPair>();
    fake.Link(identity, before->first());

    SerialLineSettings line;
    line.devicePath = before->first(); // chosen by its node, not by its link
    line.sendMode = SendMode::SingleStep;
    line.baudRate = 57600;
    test::PortUnderTest port{PortKind::Serial1};
    port.engine.deviceTree = fake.Tree();
    port.Start(PingSerialPort(), line);
    ASSERT_TRUE(test::WaitUntil([&] { return test::DescriptorOf(before->first()) >= 0; }));
    EXPECT_EQ(port.engine.LineDevice(), before->first());

    before->stop();
    ASSERT_TRUE(port.ServeUntil([&] { return port.linesLost > 0; }));
    fake.Unlink(identity); // as the system does when the adapter goes
    before.reset();

    test::PtyPair after;
    fake.Link(identity, after.first());
    ASSERT_TRUE(port.ServeUntil([&] { return port.linesRestored > 0; }, std::chrono::seconds(10)));
    EXPECT_EQ(port.engine.LineDevice(), after.first());
    const int fd = test::DescriptorOf(after.first());
    ASSERT_GE(fd, 0);
    EXPECT_EQ(ReadLineRate(fd), 57600) << "opened with the port's settings";

    CSerialLine farEnd;
    ASSERT_TRUE(farEnd.Open(after.second(), 9600, 0, 0, 0, 8));
    port.engine.SendCommand();
    port.Serve();
    EXPECT_EQ(ReceivedByFarEnd(farEnd, 4), "ping");
    std::this_thread::sleep_for(SerialContinuationGap * 5);
    const std::uint8_t byte = 0x42;
    ASSERT_EQ(farEnd.Write(&byte, 1), 1);
    EXPECT_TRUE(port.TextContains("\r\n<42 "));

    // New settings for the same path reach the adapter where it is now.
    line.baudRate = 19200;
    port.engine.ApplySettings(false, PingSerialPort(), line);
    EXPECT_TRUE(test::WaitUntil([&] {
        const int reopened = test::DescriptorOf(after.first());
        return reopened >= 0 && ReadLineRate(reopened) == 19200;
    }));
    EXPECT_EQ(port.engine.LineDevice(), after.first());
    EXPECT_TRUE(port.Close());
}

} // namespace
} // namespace tembrel

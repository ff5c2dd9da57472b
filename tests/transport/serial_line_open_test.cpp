// Opening CSerialLine: exclusive use, the frame and rate the device gets, refused settings,
// and that a failed open leaves nothing behind. The devices are socat pseudo-terminals:
// they accept any rate and keep what was set, but have no line timing and no modem lines,
// so these tests check what the driver asks of the device, not the signal on a wire.

#include "transport/serial_line.h"

#include "fixtures/descriptors.h"
#include "fixtures/pty_pair.h"
#include "transport/serial_frame.h"
#include "transport/serial_line_support.h"
#include "transport/serial_rate.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/file.h>
#include <sys/ioctl.h>

namespace tembrel {
namespace {

using test::LineSettings;
using test::OpenLine;

constexpr tcflag_t FrameMask = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS;

// The termios of the descriptor this process has on `device`.
termios SettingsOf(const std::string& device)
{
    termios settings{};
    const int fd = test::DescriptorOf(device);
    EXPECT_GE(fd, 0) << device << " is not open";
    EXPECT_EQ(::tcgetattr(fd, &settings), 0);
    return settings;
}

class SerialLineOpen : public ::testing::Test {
protected:
    test::PtyPair pair;
};

// ---- frame: data bits, parity, stop bits, flow control, raw mode ----

struct FrameCase {
    const char* name;
    LineSettings settings;
    tcflag_t frame; // the c_cflag & FrameMask a real UART gets
};
void PrintTo(const FrameCase& row, std::ostream* out) { *out << row.name; }

class SerialLineFrame : public SerialLineOpen, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(SerialLineFrame, ControlBitsAreThoseOfTheFrame)
{
    const LineSettings& asked = GetParam().settings;
    unsigned bits = 0;
    ASSERT_EQ(FrameControlBits(asked.parityIndex, asked.stopBitsIndex, asked.dataBits, bits), 0);
    EXPECT_EQ(bits, GetParam().frame & ~tcflag_t{CRTSCTS});
}

TEST_P(SerialLineFrame, DeviceGetsTheFrameAndRawMode)
{
    const FrameCase& row = GetParam();
    ASSERT_TRUE(test::MakeCooked(pair.first())); // every bit must be set, none left over
    CSerialLine line;
    ASSERT_TRUE(OpenLine(line, pair.first(), row.settings)) << line.LastOpenError();
    EXPECT_EQ(line.LastOpenError(), 0);

    // A pseudo-terminal always reports 8 data bits without parity; it keeps the rest.
    constexpr tcflag_t PtyKept = FrameMask & ~(CSIZE | PARENB);
    const termios s = SettingsOf(pair.first());
    EXPECT_EQ(s.c_cflag & PtyKept, row.frame & PtyKept);
    EXPECT_EQ(s.c_cflag & (CLOCAL | CREAD), tcflag_t{CLOCAL | CREAD});
    EXPECT_EQ(s.c_lflag & (ICANON | ECHO | ECHOE | ISIG | IEXTEN), 0u);
    EXPECT_EQ(s.c_iflag & (ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP | BRKINT), 0u);
    EXPECT_EQ(s.c_oflag & OPOST, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, SerialLineFrame,
    ::testing::Values(
        FrameCase{"8N1", {9600, 0, 0, 0, 8}, CS8},
        FrameCase{"7E1", {9600, 1, 0, 0, 7}, CS7 | PARENB},
        FrameCase{"7O2", {9600, 2, 0, 2, 7}, CS7 | PARENB | PARODD | CSTOPB},
        // No 1.5 stop bits on Linux: 2 with 5 data bits, which a UART sends as 1.5.
        FrameCase{"5N1_5", {9600, 0, 0, 1, 5}, CS5 | CSTOPB},
        FrameCase{"6E2Handshake", {9600, 1, 2, 2, 6}, CS6 | PARENB | CSTOPB | CRTSCTS},
        FrameCase{"UnknownParityAndStopBitsMeanNoneAndOne", {9600, 7, 1, 9, 8}, CS8},
        FrameCase{"RtsEnabled", {9600, 0, 1, 0, 8}, CS8},
        // A pseudo-terminal has no modem lines, so toggling RTS has nothing to do there.
        FrameCase{"RtsToggle", {9600, 0, 3, 0, 8}, CS8}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SerialLineOpen, UnknownRtsModeKeepsTheFlowControlTheDeviceHad)
{
    for (const bool handshake : {false, true}) {
        SCOPED_TRACE(handshake ? "after handshake" : "after RTS disabled");
        CSerialLine line;
        ASSERT_TRUE(OpenLine(line, pair.first(), {.rtsMode = handshake ? 2 : 0}));
        line.Close();
        ASSERT_TRUE(OpenLine(line, pair.first(), {.rtsMode = 9}));
        EXPECT_EQ((SettingsOf(pair.first()).c_cflag & CRTSCTS) != 0, handshake);
    }
}

// ---- rate ----

class SerialLineRate : public SerialLineOpen, public ::testing::WithParamInterface<int> {};

TEST_P(SerialLineRate, DeviceRunsAtTheRateAskedFor)
{
    CSerialLine line;
    ASSERT_TRUE(OpenLine(line, pair.first(), {.baudRate = GetParam()})) << line.LastOpenError();
    EXPECT_EQ(ReadLineRate(test::DescriptorOf(pair.first())), GetParam());
}

INSTANTIATE_TEST_SUITE_P(StandardAndCustom, SerialLineRate,
                         ::testing::Values(50, 9600, 115200, 4000000, 123456, 250000, 7));

TEST_F(SerialLineOpen, RateChangesBetweenCustomAndStandardBothWays)
{
    CSerialLine line;
    for (const int rate : {123456, 9600, 31250, 115200}) {
        SCOPED_TRACE(rate);
        line.Close();
        ASSERT_TRUE(OpenLine(line, pair.first(), {.baudRate = rate}));
        EXPECT_EQ(ReadLineRate(test::DescriptorOf(pair.first())), rate);
    }
    // Back on a standard rate, the classic interface must see it too: no BOTHER left over
    // and no separate input speed.
    const termios s = SettingsOf(pair.first());
    EXPECT_EQ(::cfgetospeed(&s), speed_t{B115200});
    EXPECT_EQ(s.c_cflag & CIBAUD, 0u);
}

// ---- refused settings and devices: false, a reason, nothing left open ----

struct RefusedCase {
    const char* name;
    LineSettings settings;
};
void PrintTo(const RefusedCase& row, std::ostream* out) { *out << row.name; }

class SerialLineRefused : public SerialLineOpen,
                          public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(SerialLineRefused, FailsAndLeavesTheDeviceFree)
{
    const int openBefore = test::OpenDescriptorCount();
    CSerialLine line;
    EXPECT_FALSE(OpenLine(line, pair.first(), GetParam().settings));
    EXPECT_EQ(line.LastOpenError(), EINVAL);
    EXPECT_FALSE(line.IsOpen());
    EXPECT_EQ(test::OpenDescriptorCount(), openBefore);

    CSerialLine next; // nothing of the failed attempt holds the device
    EXPECT_TRUE(OpenLine(next, pair.first())) << next.LastOpenError();
}

INSTANTIATE_TEST_SUITE_P(
    Settings, SerialLineRefused,
    ::testing::Values(RefusedCase{"NineDataBits", {.dataBits = 9}},
                      RefusedCase{"FourDataBits", {.dataBits = 4}},
                      RefusedCase{"OneAndHalfStopBitsWithEightDataBits", {.stopBitsIndex = 1}},
                      RefusedCase{"OneAndHalfStopBitsWithSixDataBits",
                                  {.stopBitsIndex = 1, .dataBits = 6}},
                      RefusedCase{"ZeroBaud", {.baudRate = 0}},
                      RefusedCase{"NegativeBaud", {.baudRate = -9600}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SerialLineDevice, UnusableDeviceFailsWithItsReasonAndLeavesNothingOpen)
{
    const struct {
        const char* path;
        int error;
    } rows[] = {
        {"/dev/tembrel-no-such-line", ENOENT},
        {"", ENOENT},
        {"/dev/null", ENOTTY}, // exists, but is not a terminal
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        const int openBefore = test::OpenDescriptorCount();
        CSerialLine line;
        EXPECT_FALSE(OpenLine(line, row.path));
        EXPECT_EQ(line.LastOpenError(), row.error);
        EXPECT_FALSE(line.IsOpen());
        EXPECT_EQ(test::OpenDescriptorCount(), openBefore);
    }
}

// ---- exclusive use ----

TEST_F(SerialLineOpen, LineHeldByAnotherCSerialLineFailsUntilReleased)
{
    CSerialLine holder;
    ASSERT_TRUE(OpenLine(holder, pair.first()));
    const int holderFd = test::DescriptorOf(pair.first());

    CSerialLine second;
    EXPECT_FALSE(OpenLine(second, pair.first()));
    EXPECT_EQ(second.LastOpenError(), EBUSY) << "held elsewhere, whichever way it was found";
    EXPECT_FALSE(second.IsOpen());

    // The failed attempt took nothing from the holder: its terminal is still exclusive.
    int exclusive = 0;
    ASSERT_EQ(::ioctl(holderFd, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 1);

    holder.Close();
    EXPECT_TRUE(OpenLine(second, pair.first())) << second.LastOpenError();
    EXPECT_EQ(second.LastOpenError(), 0);
}

TEST_F(SerialLineOpen, LineLockedByAnotherProgramFailsUntilReleased)
{
    // Another program's open file holding the lock, as serial tools that lock their line do.
    const int other = ::open(pair.first().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);

    CSerialLine line;
    EXPECT_FALSE(OpenLine(line, pair.first()));
    EXPECT_EQ(line.LastOpenError(), EBUSY);

    ::close(other);
    EXPECT_TRUE(OpenLine(line, pair.first())) << line.LastOpenError();
}

TEST_F(SerialLineOpen, ClosingOrDestroyingReleasesTheTerminal)
{
    {
        CSerialLine line;
        ASSERT_TRUE(OpenLine(line, pair.first()));
    }
    // A plain descriptor sees the terminal no longer exclusive and the lock free.
    const int fd = ::open(pair.first().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    int exclusive = 1;
    EXPECT_EQ(::ioctl(fd, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0);
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    ::close(fd);
}

TEST_F(SerialLineOpen, OpenOnAnOpenLineSucceedsAndChangesNothing)
{
    CSerialLine line;
    ASSERT_TRUE(OpenLine(line, pair.first(), {.baudRate = 9600, .dataBits = 8}));
    EXPECT_TRUE(line.Open(pair.second(), 123456, 1, 2, 2, 7));
    EXPECT_TRUE(line.IsOpen());
    EXPECT_EQ(line.LastOpenError(), 0);

    EXPECT_EQ(SettingsOf(pair.first()).c_cflag & FrameMask, tcflag_t{CS8});
    EXPECT_EQ(ReadLineRate(test::DescriptorOf(pair.first())), 9600);
    EXPECT_EQ(test::DescriptorOf(pair.second()), -1) << "the other device was not opened";
}

} // namespace
} // namespace tembrel

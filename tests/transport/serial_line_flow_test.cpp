// Flow control and rates a line is opened with, read back from the driver with TCGETS2 (the
// kernel's own record, which shows a rate outside the B* table as BOTHER with the number).
// Pseudo-terminals keep these flags as asked but move no RTS/CTS and hold nothing back on
// XOFF: the tests show what the driver was asked, not flow on a wire.
// <asm/termbits.h> here, not <termios.h>: the two cannot share a file.

#include "transport/serial_line.h"

#include "fixtures/descriptors.h"
#include "fixtures/pty_pair.h"

#include <asm/termbits.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>

namespace tembrel {
namespace {

struct FlowCase {
    const char* name;
    int baudRate;
    int rtsMode; // 2: RTS/CTS handshake
    bool xonXoff;
    bool rtsCts;      // CRTSCTS expected
    bool customRate;  // BOTHER expected
};
void PrintTo(const FlowCase& row, std::ostream* out) { *out << row.name; }

class SerialLineFlow : public ::testing::TestWithParam<FlowCase> {
protected:
    test::PtyPair pair;
};

TEST_P(SerialLineFlow, TheDriverHasTheRateAndFlowControlAskedFor)
{
    const FlowCase& row = GetParam();
    CSerialLine line;
    ASSERT_TRUE(line.Open(pair.first(), row.baudRate, 0, row.rtsMode, 0, 8, row.xonXoff)) << line.LastOpenError();
    const int fd = test::DescriptorOf(pair.first());
    ASSERT_GE(fd, 0);
    termios2 taken{};
    ASSERT_EQ(::ioctl(fd, TCGETS2, &taken), 0);
    EXPECT_EQ((taken.c_cflag & CRTSCTS) != 0, row.rtsCts);
    EXPECT_EQ(taken.c_iflag & (IXON | IXOFF), row.xonXoff ? tcflag_t{IXON | IXOFF} : 0u);
    EXPECT_EQ(taken.c_iflag & IXANY, 0u);
    EXPECT_EQ((taken.c_cflag & CBAUD) == BOTHER, row.customRate);
    EXPECT_EQ(taken.c_ospeed, static_cast<speed_t>(row.baudRate));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SerialLineFlow,
    ::testing::Values(FlowCase{"none_custom_rate", 250000, 0, false, false, true},
                      FlowCase{"rts_cts", 115200, 2, false, true, false},
                      FlowCase{"xon_xoff", 9600, 0, true, false, false},
                      FlowCase{"xon_xoff_odd_rate", 123457, 0, true, false, true},
                      FlowCase{"both", 31250, 2, true, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SerialLineFlowReopen, FlowControlAskedBeforeIsGoneAfterAReopenWithout)
{
    test::PtyPair pair;
    CSerialLine line;
    ASSERT_TRUE(line.Open(pair.first(), 9600, 0, 2, 0, 8, true));
    line.Close();
    ASSERT_TRUE(line.Open(pair.first(), 9600, 0, 0, 0, 8, false));
    termios2 taken{};
    ASSERT_EQ(::ioctl(test::DescriptorOf(pair.first()), TCGETS2, &taken), 0);
    EXPECT_EQ(taken.c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(taken.c_iflag & (IXON | IXOFF), 0u);
}

} // namespace
} // namespace tembrel

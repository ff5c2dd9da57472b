// tembrel-cli serial's line options and its device list: --flow and any --baud reach the
// driver (read back with TCGETS2 through a descriptor the test opened first, which the line's
// exclusive open leaves alone), and --list prints the devices one a line, path first.
// Pseudo-terminals keep the flags as asked but do no flow control: the tests show what the
// driver was asked. <asm/termbits.h> here, not <termios.h>: the two cannot share a file.

#include "cli/cli_test_support.h"
#include "cli/device_lines.h"
#include "fixtures/pty_pair.h"

#include <asm/termbits.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace tembrel::test {
namespace {

constexpr std::chrono::milliseconds EndLimit{5000};

struct FlowCase {
    const char* flow;
    int baudRate;
    tcflag_t cflag; // CRTSCTS expected or not
    tcflag_t iflag; // IXON | IXOFF expected or not
};
void PrintTo(const FlowCase& c, std::ostream* os) { *os << c.flow; }

class SerialFlow : public ::testing::TestWithParam<FlowCase> {};

TEST_P(SerialFlow, TheLineIsOpenedWithTheFlowControlAndRateAsked)
{
    const FlowCase& c = GetParam();
    PtyPair pair;
    const int watcher = ::open(pair.first().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(watcher, 0);
    CliProcess cli({"serial", "--device", pair.first(), "--baud", std::to_string(c.baudRate), "--flow", c.flow,
                    "--single"});
    termios2 taken{};
    EXPECT_TRUE(WaitUntil([&] {
        return ::ioctl(watcher, TCGETS2, &taken) == 0 && taken.c_ospeed == static_cast<speed_t>(c.baudRate);
    })) << cli.Stderr();
    EXPECT_EQ(taken.c_cflag & CRTSCTS, c.cflag);
    EXPECT_EQ(taken.c_iflag & (IXON | IXOFF), c.iflag);
    cli.CloseStdin();
    EXPECT_EQ(cli.WaitForExit(EndLimit), 0) << cli.Stderr();
    ::close(watcher);
}

INSTANTIATE_TEST_SUITE_P(Flows, SerialFlow,
                         ::testing::Values(FlowCase{"none", 250000, 0, 0}, FlowCase{"rtscts", 115200, CRTSCTS, 0},
                                           FlowCase{"xonxoff", 31250, 0, IXON | IXOFF}),
                         [](const auto& info) { return std::string(info.param.flow); });

TEST(SerialFlow, AnUnknownFlowIsAUsageError)
{
    CliProcess cli({"serial", "--device", "/dev/null", "--flow", "dtr"});
    EXPECT_EQ(cli.WaitForExit(EndLimit), 2);
    EXPECT_NE(cli.Stderr().find("--flow: 'dtr' is not none, rtscts or xonxoff"), std::string::npos) << cli.Stderr();
}

TEST(SerialList, PrintsOneDeviceALinePathFirstAndNeedsNoDevice)
{
    CliProcess cli({"serial", "--list"});
    EXPECT_EQ(cli.WaitForExit(EndLimit), 0) << cli.Stderr();
    EXPECT_EQ(cli.Stderr(), "");
    const std::string out = cli.Stdout();
    for (std::size_t at = 0; at < out.size(); at = out.find('\n', at) + 1)
        EXPECT_EQ(out.compare(at, 5, "/dev/"), 0) << out;
}

TEST(SerialList, LinesHaveThePathTheNameAndTheMissingRights)
{
    const std::vector<SerialDevice> devices{
        {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "/dev/ttyUSB0",
         "FTDI FT232R USB UART (A50285BI)", false},
        {"/dev/ttyS0", "/dev/ttyS0", "", true},
    };
    EXPECT_EQ(cli::DeviceLines(devices, "UTF-8"),
              "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0  FTDI FT232R USB UART (A50285BI) "
              "\u2014 /dev/ttyUSB0  无权限：请将用户加入 dialout 组\n"
              "/dev/ttyS0\n");
}

} // namespace
} // namespace tembrel::test

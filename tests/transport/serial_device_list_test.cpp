// The serial device list, the identity of an adapter, and the watch on the device folders,
// all against a /dev and /sys laid out in a temporary folder as the system lays them out.

#include "transport/device_watch.h"
#include "transport/serial_device_list.h"
#include "transport/serial_identity.h"

#include "fixtures/fake_device_tree.h"
#include "fixtures/wait_until.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tembrel {
namespace {

using test::FakeDeviceTree;

const FakeDeviceTree::Usb Ftdi{"FTDI", "FT232R USB UART", "A50285BI", "1-2"};
const std::string FtdiLink = "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";

struct Listed {
    std::string path;
    std::string label;
    bool operator==(const Listed&) const = default;
};
void PrintTo(const Listed& entry, std::ostream* out) { *out << entry.path << " | " << entry.label; }

std::vector<Listed> Listing(const DeviceTree& tree)
{
    std::vector<Listed> listed;
    for (const SerialDevice& device : ListSerialDevices(tree))
        listed.push_back({device.path, SerialDeviceLabel(device)});
    return listed;
}

TEST(SerialDeviceList, ShowsTheSerialPortsThatAreThereByName)
{
    FakeDeviceTree fake;
    // An FTDI adapter with its by-id link, an Arduino without one (ttyACM: its device is
    // the USB interface itself), a UART, two dead built-in nodes, a virtual terminal, a tty
    // whose node is gone, and a by-id link left behind by an adapter that went.
    fake.UsbTty("ttyUSB0", Ftdi);
    fake.Node("ttyUSB0");
    fake.Link(FtdiLink, "../../ttyUSB0");
    fake.UsbTty("ttyACM0", {"Arduino (www.arduino.cc)", "Arduino Uno", "7573530", "1-3"}, false);
    fake.Node("ttyACM0");
    fake.UsbTty("ttyUSB10", {"", "CP2102 USB to UART Bridge Controller", "", "1-4"});
    fake.Node("ttyUSB10");
    fake.BuiltIn("ttyS0", "4"); // 16550A
    fake.Node("ttyS0");
    fake.BuiltIn("ttyS1", "0"); // no UART
    fake.Node("ttyS1");
    fake.BuiltIn("ttyS2", ""); // no type in sysfs, and the driver knows no UART (a plain file)
    fake.Node("ttyS2");
    fake.Virtual("tty0");
    fake.Node("tty0");
    fake.UsbTty("ttyUSB2", {"FTDI", "FT232R USB UART", "B1", "1-5"}); // in sysfs, no node
    fake.Link("usb-FTDI_FT232R_USB_UART_GONE-if00-port0", "../../ttyUSB7");

    const std::vector<Listed> expected{
        {fake.ById(FtdiLink), "FTDI FT232R USB UART (A50285BI) \u2014 " + fake.Dev("ttyUSB0")},
        {fake.Dev("ttyACM0"), "Arduino (www.arduino.cc) Arduino Uno (7573530) \u2014 " + fake.Dev("ttyACM0")},
        {fake.Dev("ttyS0"), fake.Dev("ttyS0")},
        {fake.Dev("ttyUSB0"), fake.Dev("ttyUSB0")}, // its description is on its link
        {fake.Dev("ttyUSB10"), "CP2102 USB to UART Bridge Controller \u2014 " + fake.Dev("ttyUSB10")},
    };
    EXPECT_EQ(Listing(fake.Tree()), expected);
}

TEST(SerialDeviceList, ALinkToADeviceWithoutSysfsIsNamedByItsLink)
{
    FakeDeviceTree fake;
    fake.Link("usb-Test_Adapter_1-if00", "/dev/null");
    const std::vector<Listed> expected{{fake.ById("usb-Test_Adapter_1-if00"), "usb-Test_Adapter_1-if00 \u2014 /dev/null"}};
    EXPECT_EQ(Listing(fake.Tree()), expected);
}

TEST(SerialDeviceList, NoTreeListsNothing)
{
    EXPECT_TRUE(ListSerialDevices({"/nonexistent/dev", "/nonexistent/sys"}).empty());
}

TEST(SerialDeviceList, ADeviceThisUserMayNotOpenIsMarked)
{
    FakeDeviceTree fake;
    fake.UsbTty("ttyUSB0", Ftdi);
    fake.Node("ttyUSB0", {}, 0600); // root's, as /dev/ttyUSB0 is root:dialout 0660
    fake.UsbTty("ttyUSB1", {"FTDI", "FT232R USB UART", "B2", "1-3"});
    fake.Node("ttyUSB1", {}, 0666);
    const auto permissions = [&] {
        int marks = 0; // bit 0: ttyUSB0 permitted, bit 1: ttyUSB1 permitted
        for (const SerialDevice& device : ListSerialDevices(fake.Tree()))
            marks |= (device.permitted ? 1 : 0) << (device.path == fake.Dev("ttyUSB1") ? 1 : 0);
        return marks;
    };
    if (::geteuid() != 0) {
        EXPECT_EQ(permissions(), 0b10);
        return;
    }
    // Root may open anything: ask as an ordinary user, in a child.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(100);
        ::_exit(permissions());
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0b10);
}

TEST(SerialIdentity, IsTheByIdNameOfTheSameDevice)
{
    FakeDeviceTree fake;
    fake.UsbTty("ttyUSB0", Ftdi);
    fake.Node("ttyUSB0");
    fake.Node("ttyUSB1");
    fake.Link(FtdiLink, "../../ttyUSB0");

    EXPECT_EQ(SerialIdentity(fake.Tree(), fake.Dev("ttyUSB0")), FtdiLink);
    EXPECT_EQ(SerialIdentity(fake.Tree(), fake.ById(FtdiLink)), FtdiLink);
    EXPECT_EQ(SerialIdentity(fake.Tree(), fake.Dev("ttyUSB1")), "");
    EXPECT_EQ(SerialIdentity(fake.Tree(), fake.Dev("ttyUSB9")), ""); // gone
    EXPECT_TRUE(IsByIdPath(fake.Tree(), fake.ById(FtdiLink)));
    EXPECT_FALSE(IsByIdPath(fake.Tree(), fake.Dev("ttyUSB0")));

    EXPECT_EQ(FindSerialIdentity(fake.Tree(), FtdiLink), fake.Dev("ttyUSB0"));
    // Replugged under another name.
    fake.Unlink(FtdiLink);
    EXPECT_EQ(FindSerialIdentity(fake.Tree(), FtdiLink), "");
    fake.Link(FtdiLink, "../../ttyUSB1");
    EXPECT_EQ(FindSerialIdentity(fake.Tree(), FtdiLink), fake.Dev("ttyUSB1"));
    EXPECT_EQ(FindSerialIdentity(fake.Tree(), "../../ttyUSB1"), "");
    EXPECT_EQ(FindSerialIdentity(fake.Tree(), ""), "");
}

bool Readable(int fd)
{
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, 0) == 1;
}

TEST(DeviceWatch, SeesNodesAndLinksComeAndGoEvenWhenTheByIdFolderIsNew)
{
    FakeDeviceTree fake;
    DeviceWatch watch(fake.Tree());
    ASSERT_GE(watch.Fd(), 0);
    EXPECT_FALSE(watch.TakeChanges());

    fake.Node("ttyUSB0");
    ASSERT_TRUE(test::WaitUntil([&] { return Readable(watch.Fd()); }));
    EXPECT_TRUE(watch.TakeChanges());
    EXPECT_FALSE(watch.TakeChanges());

    // The first adapter makes serial/ and serial/by-id/; the second link lands in the
    // folder that did not exist when the watch began.
    fake.Link(FtdiLink, "../../ttyUSB0");
    ASSERT_TRUE(test::WaitUntil([&] { return Readable(watch.Fd()); }));
    watch.TakeChanges();
    fake.Link("usb-Second-if00", "../../ttyUSB0");
    ASSERT_TRUE(test::WaitUntil([&] { return Readable(watch.Fd()); }));
    EXPECT_TRUE(watch.TakeChanges());
    fake.Unlink("usb-Second-if00");
    ASSERT_TRUE(test::WaitUntil([&] { return Readable(watch.Fd()); }));
    EXPECT_TRUE(watch.TakeChanges());
}

} // namespace
} // namespace tembrel

#pragma once
// The serial devices present on this machine, as a user knows them: the adapters' by-id links
// with the names sysfs gives them, the USB and other serial ttys that have a device behind
// them, and the built-in UARTs that really exist. Reads the two trees under `DeviceTree`, so
// that a test can lay out trees of its own. Any thread; no state is kept.

#include <string>
#include <vector>

namespace tembrel {

// Where the device nodes and sysfs are found.
struct DeviceTree {
    std::string dev = "/dev";
    std::string sys = "/sys";
};

struct SerialDevice {
    std::string path;        // what to open: a /dev/serial/by-id link or a device node
    std::string node;        // the device node behind it (the same as path for a node)
    std::string description; // e.g. "FTDI FT232R USB UART (A50285BI)"; empty for a plain node
    bool permitted = true;   // false when this user may not open it (not in the dialout group)
};

// By-id links first, by name, then the nodes in natural order (ttyS2 before ttyS10). A node
// that has a by-id link is listed plainly; one without keeps the adapter's description.
std::vector<SerialDevice> ListSerialDevices(const DeviceTree& tree);

// "description — node" when there is a description, else the path.
std::string SerialDeviceLabel(const SerialDevice& device);

} // namespace tembrel

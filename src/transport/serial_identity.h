#pragma once
// A serial adapter's identity: the name of its /dev/serial/by-id link, which the system makes
// from the USB vendor, product, serial number and interface. The same adapter keeps it when it
// comes back under another node (ttyUSB0 becomes ttyUSB1 after a replug).

#include "transport/serial_device_list.h"

#include <string>

namespace tembrel {

// The identity of the device at `path`: the name of the by-id link that leads to the same
// device. Empty when it has none (a pseudo-terminal, a built-in UART) or is gone.
std::string SerialIdentity(const DeviceTree& tree, const std::string& path);

// True when `path` is itself a by-id link: such a path follows its adapter by itself.
bool IsByIdPath(const DeviceTree& tree, const std::string& path);

// The node that the device with `identity` has now; empty while it is absent.
std::string FindSerialIdentity(const DeviceTree& tree, const std::string& identity);

} // namespace tembrel

#pragma once
// `tembrel-cli serial --list`: the serial devices, one line each, the path first.

#include "transport/serial_device_list.h"

#include <string>
#include <vector>

namespace tembrel::cli {

// "PATH  DESCRIPTION — NODE" (the path alone for a plain node), then the note for a device
// this user may not open; each line ends with '\n'. In the terminal's encoding.
std::string DeviceLines(const std::vector<SerialDevice>& devices, const std::string& encoding);

} // namespace tembrel::cli

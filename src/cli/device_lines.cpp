/*
 * Builds the serial device listing, one line per device: its path, then its label and a
 * no-permission note where they apply, each line converted to the terminal's encoding; no devices
 * give an empty string.
 */
#include "cli/device_lines.h"

#include "cli/text_encoding.h"
#include "res/string_table.h"

namespace tembrel::cli {

std::string DeviceLines(const std::vector<SerialDevice>& devices, const std::string& encoding)
{
    constexpr const char* Gap = "  ";
    std::string lines;
    for (const SerialDevice& device : devices) {
        std::string line = device.path;
        const std::string label = SerialDeviceLabel(device);
        // A label equal to the path is left out, so it is not shown twice.
        if (label != device.path)
            line += Gap + label;
        if (!device.permitted)
            line += Gap + std::string(LoadResourceString(ids::IDS_SERIAL_NO_PERMISSION));
        lines += Utf8ForTerminal(line, encoding) + '\n';
    }
    return lines;
}

} // namespace tembrel::cli

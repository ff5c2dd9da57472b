/*
 * Builds a serial line's default device name: index 0 gives /dev/ttyS0.
 */
#include "engine/port_settings.h"

namespace tembrel {

std::string DefaultSerialDevice(int lineIndex)
{
    return "/dev/ttyS" + std::to_string(lineIndex);
}

} // namespace tembrel

#pragma once
// The serial device nodes that exist on this machine, for the serial page's device field.

#include <QStringList>

namespace tembrel {

// /dev/ttyS*, /dev/ttyUSB*, /dev/ttyACM* and /dev/serial/by-id/*, each kind in natural order.
QStringList ListSerialDevices();

} // namespace tembrel

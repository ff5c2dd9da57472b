#pragma once
// The caption of a port window, written from its settings after each settings run.

#include "engine/port_settings.h"

#include <QString>

namespace tembrel {

// "串口收发COM1 /dev/ttyUSB0": a serial port of `kind` and its device.
QString SerialPortName(PortKind kind, const QString& device);

// `line` is the port's serial line record; read for the serial kinds only. A serial caption
// names the record's device after the port.
QString PortCaption(const PortSettings& settings, const SerialLineSettings& line);

// The caption of each kind, as the port-kind rows name them.
QString ReceiveCaption(const PortSettings& settings, const SerialLineSettings& line);
QString SendCaption(const PortSettings& settings, const SerialLineSettings& line);
QString SerialCaption(const PortSettings& settings, const SerialLineSettings& line);

} // namespace tembrel

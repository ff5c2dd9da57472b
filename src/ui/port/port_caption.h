#pragma once
// The caption of a port window, written from its settings after each settings run.

#include "engine/connection_board.h"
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
QString TcpClientCaption(const PortSettings& settings, const SerialLineSettings& line);
QString TcpServerCaption(const PortSettings& settings, const SerialLineSettings& line);

// What a TCP port's caption adds for the state of its connections: " （已连接）", the reason a
// client is waiting to connect again, the number of a server's clients.
QString ConnectionCaption(const ConnectionStatus& status);

} // namespace tembrel

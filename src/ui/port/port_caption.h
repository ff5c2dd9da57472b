#pragma once
// The caption of a port window, written from its settings after each settings run.

#include "engine/port_settings.h"

#include <QString>

namespace tembrel {

// `line` is the port's serial line record; read for the serial kinds only.
QString PortCaption(const PortSettings& settings, const SerialLineSettings& line);

// The caption of each kind, as the port-kind rows name them.
QString ReceiveCaption(const PortSettings& settings, const SerialLineSettings& line);
QString SendCaption(const PortSettings& settings, const SerialLineSettings& line);
QString SerialCaption(const PortSettings& settings, const SerialLineSettings& line);

} // namespace tembrel

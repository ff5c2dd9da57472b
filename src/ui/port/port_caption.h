#pragma once
// The caption of a port window, written from its settings after each settings run.

#include "engine/port_settings.h"

#include <QString>

namespace tembrel {

// `line` is the port's serial line record; read for the serial kinds only.
QString PortCaption(const PortSettings& settings, const SerialLineSettings& line);

} // namespace tembrel

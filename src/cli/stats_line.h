#pragma once
// The line tembrel-cli writes to stderr with --stats: a port's counters, name=value.

#include "engine/port_counters.h"

#include <string>

namespace tembrel::cli {

// "tembrel-cli: stats received=N sent=N shown=N dropped_display=N dropped_oversize=N
// dropped_kernel=N captured=N dropped_capture=N" and a line feed.
std::string StatsLine(const PortCounts& counts);
// Writes that line to stderr.
void WriteStats(const PortCounts& counts);

} // namespace tembrel::cli

#include "cli/stats_line.h"

#include <cstdio>

namespace tembrel::cli {

std::string StatsLine(const PortCounts& c)
{
    char line[320];
    std::snprintf(line, sizeof line,
                  "tembrel-cli: stats received=%llu sent=%llu shown=%llu dropped_display=%llu "
                  "dropped_oversize=%llu dropped_kernel=%llu captured=%llu dropped_capture=%llu\n",
                  static_cast<unsigned long long>(c.received), static_cast<unsigned long long>(c.sent),
                  static_cast<unsigned long long>(c.shown), static_cast<unsigned long long>(c.droppedDisplay),
                  static_cast<unsigned long long>(c.droppedOversize), static_cast<unsigned long long>(c.droppedKernel),
                  static_cast<unsigned long long>(c.captured), static_cast<unsigned long long>(c.droppedCapture));
    return line;
}

} // namespace tembrel::cli

#pragma once
// The line tembrel-cli writes to stderr with --stats: a port's counters, name=value.

#include "engine/port_counters.h"
#include "engine/reply_times.h"

#include <optional>
#include <string>

namespace tembrel::cli {

// "tembrel-cli: stats received=N sent=N shown=N dropped_display=N dropped_oversize=N
// dropped_kernel=N captured=N dropped_capture=N bad_checksum=N seq_lost=N seq_dup=N
// seq_reordered=N auto_replies=N auto_replies_dropped=N cycle_missed=N", then on ports that
// send (given `replyTimes`) " replies=N no_reply=N reply_ms_p50=X reply_ms_p99=X" (X in ms
// to the µs, "-" before any reply), and a line feed.
std::string StatsLine(const PortCounts& counts, const std::optional<ReplyTimeFigures>& replyTimes);
// Writes that line to stderr.
void WriteStats(const PortCounts& counts, const std::optional<ReplyTimeFigures>& replyTimes);

} // namespace tembrel::cli

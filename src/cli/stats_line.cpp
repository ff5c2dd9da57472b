/*
 * Builds the --stats line from a port's counts: one snprintf of the sixteen counters, then, when
 * reply figures are given, a second snprintf into the same buffer that is appended after it, and a
 * final line feed.
 */
#include "cli/stats_line.h"

#include <cstdio>

namespace tembrel::cli {
namespace {

// A count of zero means no reply was timed, so "-" stands in for a figure that would mean nothing;
// otherwise the figure has three decimals, so 0.25 gives "0.250".
std::string Milliseconds(const ReplyTimeFigures& figures, double ms)
{
    if (figures.count == 0)
        return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", ms);
    return text;
}

} // namespace

std::string StatsLine(const PortCounts& c, const std::optional<ReplyTimeFigures>& replyTimes)
{
    // %llu needs unsigned long long, so each uint64_t is cast to make the argument match the
    // format on every platform.
    const auto n = [](std::uint64_t value) { return static_cast<unsigned long long>(value); };
    char line[512];
    std::snprintf(line, sizeof line,
                  "tembrel-cli: stats received=%llu sent=%llu shown=%llu dropped_display=%llu "
                  "dropped_oversize=%llu dropped_kernel=%llu captured=%llu dropped_capture=%llu "
                  "bad_checksum=%llu seq_lost=%llu seq_dup=%llu seq_reordered=%llu auto_replies=%llu "
                  "auto_replies_dropped=%llu cycle_missed=%llu dropped_unsent=%llu",
                  n(c.received), n(c.sent), n(c.shown), n(c.droppedDisplay), n(c.droppedOversize), n(c.droppedKernel),
                  n(c.captured), n(c.droppedCapture), n(c.badChecksum), n(c.seqLost), n(c.seqDup), n(c.seqReordered),
                  n(c.autoReplies), n(c.autoRepliesDropped), n(c.cycleMissed), n(c.droppedUnsent));
    // Copied out before `line` is reused for the reply part.
    std::string text = line;
    if (replyTimes) {
        std::snprintf(line, sizeof line, " replies=%llu no_reply=%llu reply_ms_p50=%s reply_ms_p99=%s", n(c.replies),
                      n(c.noReply), Milliseconds(*replyTimes, replyTimes->p50Ms).c_str(),
                      Milliseconds(*replyTimes, replyTimes->p99Ms).c_str());
        text += line;
    }
    return text + "\n";
}

} // namespace tembrel::cli

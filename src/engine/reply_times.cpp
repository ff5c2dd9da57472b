/*
 * Keeps the count, minimum and maximum of every reply time, and the latest RecentCount times in a
 * ring. Figures copies the ring under the lock and selects the percentiles outside it, so Add
 * waits only for the copy.
 */
#include "engine/reply_times.h"

#include <algorithm>

namespace tembrel {
namespace {

double Ms(std::int64_t ns) { return static_cast<double>(ns) / 1e6; }

} // namespace

void ReplyTimes::Add(std::chrono::nanoseconds time)
{
    const std::int64_t ns = time.count();
    std::lock_guard guard(lock_);
    if (recent_.size() < RecentCount)
        recent_.push_back(ns);
    else
        recent_[next_] = ns;
    // next_ also moves on while the vector fills and reaches 0 just as it becomes full, so the
    // first overwrite replaces the oldest time.
    next_ = (next_ + 1) % RecentCount;
    min_ = count_ == 0 ? ns : std::min(min_, ns);
    max_ = count_ == 0 ? ns : std::max(max_, ns);
    ++count_;
}

ReplyTimeFigures ReplyTimes::Figures() const
{
    std::vector<std::int64_t> times;
    ReplyTimeFigures figures;
    {
        std::lock_guard guard(lock_);
        if (count_ == 0)
            return figures;
        times = recent_;
        figures.count = count_;
        figures.minMs = Ms(min_);
        figures.maxMs = Ms(max_);
    }
    // Nearest rank: the smallest time that this share of the times does not exceed.
    const auto rank = [&](double share) {
        // With 200 times, 0.5 gives 100 less a hair, cut to index 99, the 100th smallest; an exact
        // product would otherwise pick one past the rank.
        const auto at = static_cast<std::size_t>(std::max(0.0, share * static_cast<double>(times.size()) - 1e-9));
        std::nth_element(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(at), times.end());
        return Ms(times[at]);
    };
    figures.p50Ms = rank(0.5);
    figures.p99Ms = rank(0.99);
    return figures;
}

} // namespace tembrel

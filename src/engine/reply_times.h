#pragma once
// The times from sent messages to the first data received after each: written by the port's
// worker, read by anyone (the window's tooltip a few times a second, tembrel-cli's --stats).
// The median and p99 are taken over the most recent RecentCount times.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

namespace tembrel {

struct ReplyTimeFigures {
    std::uint64_t count = 0; // every time measured
    double minMs = 0;
    double p50Ms = 0;
    double p99Ms = 0;
    double maxMs = 0;
};

class ReplyTimes {
public:
    static constexpr std::size_t RecentCount = 65536;

    void Add(std::chrono::nanoseconds time);
    ReplyTimeFigures Figures() const;

private:
    mutable std::mutex lock_;
    std::vector<std::int64_t> recent_; // ns, a ring once full
    std::size_t next_ = 0;
    std::uint64_t count_ = 0;
    std::int64_t min_ = 0;
    std::int64_t max_ = 0;
};

} // namespace tembrel

#pragma once
// A periodic timer on a thread of its own, on absolute deadlines: its ticks keep their phase
// whatever the thread that started it is doing. After a stall longer than one period it goes
// on from the stall's end instead of catching up, so missed ticks never come as a burst;
// they are told instead, so that a short count is never silent.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace tembrel {

using CycleClock = std::chrono::steady_clock;

// The deadline after a tick that was due at `due` and ran at `now`: one period on, or one
// period after `now` when that is already past.
CycleClock::time_point NextTickDue(CycleClock::time_point due, CycleClock::time_point now,
                                   CycleClock::duration period);

// After a tick that was due at `due` and ended at `now`: moves `due` on by NextTickDue and
// returns how many ticks that skipped (those due within the stall).
std::uint64_t AdvanceTick(CycleClock::time_point& due, CycleClock::time_point now, CycleClock::duration period);

class CycleTimer {
public:
    // `tick` runs on the timer's thread; so does `missed`, with the number of ticks a stall
    // skipped, each time one has.
    explicit CycleTimer(std::function<void()> tick, std::function<void(std::uint64_t)> missed = {})
        : tick_(std::move(tick)), missed_(std::move(missed))
    {
    }
    ~CycleTimer() { Stop(); }
    CycleTimer(const CycleTimer&) = delete;
    CycleTimer& operator=(const CycleTimer&) = delete;

    // Starts ticking every `period` (at least 1 ms), the first tick one period from now; a
    // running timer starts over with the new period. Not from the tick itself.
    void Start(std::chrono::milliseconds period);
    // No tick runs any more once this returns. Not from the tick itself.
    void Stop();

private:
    void Run(CycleClock::duration period);

    const std::function<void()> tick_;
    const std::function<void(std::uint64_t)> missed_;
    std::mutex lock_;
    std::condition_variable stopSignal_;
    bool stopRequested_ = false;
    std::thread thread_;
};

} // namespace tembrel

/*
 * Runs a callback periodically on its own thread against absolute steady-clock deadlines, and
 * reports the ticks a stall skipped instead of running them late. Start and Stop share lock_ and
 * stopRequested_ with the Run loop. Stop sets the flag, wakes the thread and joins it, so Start
 * can begin a fresh thread with a new period.
 */
#include "engine/cycle_timer.h"

#include <algorithm>

namespace tembrel {

CycleClock::time_point NextTickDue(CycleClock::time_point due, CycleClock::time_point now,
                                   CycleClock::duration period)
{
    const CycleClock::time_point next = due + period;
    // Example with a period of 10: a tick due at 100 that ended at 105 gets 110; one that ended at
    // 135 gets 145, not 110.
    return next > now ? next : now + period;
}

std::uint64_t AdvanceTick(CycleClock::time_point& due, CycleClock::time_point now, CycleClock::duration period)
{
    const CycleClock::time_point next = NextTickDue(due, now, period);
    // In the 135 case, (135-100)/10 gives 3, the ticks due at 110, 120 and 130.
    const std::uint64_t skipped = next == due + period ? 0 : static_cast<std::uint64_t>((now - due) / period);
    due = next;
    return skipped;
}

void CycleTimer::Start(std::chrono::milliseconds period)
{
    Stop();
    {
        std::lock_guard guard(lock_);
        stopRequested_ = false;
    }
    thread_ = std::thread(&CycleTimer::Run, this, std::max(period, std::chrono::milliseconds(1)));
}

void CycleTimer::Stop()
{
    {
        std::lock_guard guard(lock_);
        stopRequested_ = true;
    }
    stopSignal_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void CycleTimer::Run(CycleClock::duration period)
{
    CycleClock::time_point due = CycleClock::now() + period;
    std::unique_lock guard(lock_);
    for (;;) {
        // A steady-clock deadline: the wait is exact to the kernel's slack, never rounded up
        // to whole milliseconds.
        if (stopSignal_.wait_until(guard, due, [this] { return stopRequested_; }))
            return;
        // The lock is released while the tick runs so Stop can set the flag. A stop requested
        // during a tick ends the loop at the next wait.
        guard.unlock();
        tick_();
        if (const std::uint64_t skipped = AdvanceTick(due, CycleClock::now(), period); skipped != 0 && missed_)
            missed_(skipped);
        guard.lock();
    }
}

} // namespace tembrel

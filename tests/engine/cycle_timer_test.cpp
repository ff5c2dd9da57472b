// Timer 1 on a thread of its own: the deadline rule, ticking, restarting, stopping, and the ticks
// a stall skipped.
#include "engine/cycle_timer.h"
#include "fixtures/wait_until.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

namespace tembrel {
namespace {

using std::chrono::milliseconds;

struct DueCase {
    const char* name;
    int dueMs;    // the tick that just ran was due then
    int nowMs;    // and ended then
    int periodMs;
    int nextMs;
    std::uint64_t skipped; // ticks due in between that are never sent
};

class NextTickDueTest : public ::testing::TestWithParam<DueCase> {};

TEST_P(NextTickDueTest, KeepsThePhaseNeverCatchesUpAndCountsWhatItSkips)
{
    const DueCase& c = GetParam();
    const CycleClock::time_point origin{};
    EXPECT_EQ(NextTickDue(origin + milliseconds(c.dueMs), origin + milliseconds(c.nowMs), milliseconds(c.periodMs)),
              origin + milliseconds(c.nextMs));
    CycleClock::time_point due = origin + milliseconds(c.dueMs);
    EXPECT_EQ(AdvanceTick(due, origin + milliseconds(c.nowMs), milliseconds(c.periodMs)), c.skipped);
    EXPECT_EQ(due, origin + milliseconds(c.nextMs));
}

INSTANTIATE_TEST_SUITE_P(
    Rule, NextTickDueTest,
    ::testing::Values(DueCase{"OnTime", 10, 10, 10, 20, 0},
                      DueCase{"LateWithinThePeriodKeepsThePhase", 10, 17, 10, 20, 0},
                      DueCase{"LateByExactlyOnePeriodStartsFromNow", 10, 20, 10, 30, 1},
                      DueCase{"StalledSkipsTheMissedTicks", 10, 45, 10, 55, 3},
                      DueCase{"OneMillisecondStalled", 1, 9, 1, 10, 8},
                      DueCase{"ASecondAndAHalfAtOneMillisecond", 0, 1500, 1, 1501, 1500}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CycleTimer, TicksUntilStoppedAndNeverAfter)
{
    std::atomic<int> ticks{0};
    std::atomic<bool> stopped{false};
    std::atomic<int> ticksAfterStop{0};
    CycleTimer timer([&] {
        ticks.fetch_add(1);
        if (stopped.load())
            ticksAfterStop.fetch_add(1);
    });
    timer.Start(milliseconds(1));
    ASSERT_TRUE(test::WaitUntil([&] { return ticks.load() >= 5; }));
    timer.Stop();
    stopped.store(true);
    const int atStop = ticks.load();

    // Another timer gives the stopped one every chance to tick again.
    std::atomic<int> other{0};
    CycleTimer witness([&] { other.fetch_add(1); });
    witness.Start(milliseconds(1));
    ASSERT_TRUE(test::WaitUntil([&] { return other.load() >= 20; }));
    EXPECT_EQ(ticks.load(), atStop);
    EXPECT_EQ(ticksAfterStop.load(), 0);
}

TEST(CycleTimer, StartingAgainChangesThePeriodAndStopTwiceIsHarmless)
{
    std::atomic<int> ticks{0};
    CycleTimer timer([&] { ticks.fetch_add(1); });
    // Starting over must not wait out the running period (a minute, never reached here).
    timer.Start(milliseconds(60000));
    timer.Start(milliseconds(0)); // taken as 1 ms
    ASSERT_TRUE(test::WaitUntil([&] { return ticks.load() >= 3; }));
    timer.Stop();
    timer.Stop();
}

// A stall that holds the timer's thread (here its own tick, blocked once for ten and a half
// periods) skips the ticks due meanwhile, and says how many.
TEST(CycleTimer, TellsTheTicksAStallSkipped)
{
    constexpr milliseconds Period{40};
    // The stall's length is the test's input: the ticks it covers are what must be told.
    constexpr auto StallLength = Period * 21 / 2;
    std::mutex lock;
    std::condition_variable told;
    int ticks = 0;
    CycleClock::duration stall{};
    std::optional<std::uint64_t> missed; // told right after the stalled tick
    CycleTimer timer(
        [&] {
            std::unique_lock guard(lock);
            if (++ticks != 3)
                return;
            guard.unlock();
            const auto start = CycleClock::now();
            std::this_thread::sleep_for(StallLength);
            guard.lock();
            stall = CycleClock::now() - start;
        },
        [&](std::uint64_t count) {
            std::lock_guard guard(lock);
            if (stall == CycleClock::duration{} || missed)
                return; // a hiccup of the machine's, not the stall
            missed = count;
            told.notify_all();
        });
    timer.Start(Period);
    {
        std::unique_lock guard(lock);
        ASSERT_TRUE(told.wait_for(guard, std::chrono::seconds(10), [&] { return missed.has_value(); }));
    }
    timer.Stop();
    // Ticks are due every period from the stalled one's due time, which it started at or a
    // little after: those within the stall are skipped, give or take the one at its edge.
    const auto within = static_cast<std::int64_t>(stall / Period);
    EXPECT_GE(within, 10);
    EXPECT_NEAR(static_cast<double>(*missed), static_cast<double>(within), 1.0)
        << "stalled " << std::chrono::duration_cast<milliseconds>(stall).count() << " ms";
}

} // namespace
} // namespace tembrel

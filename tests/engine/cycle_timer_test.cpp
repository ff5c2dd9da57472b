// Timer 1 on a thread of its own: the deadline rule, ticking, restarting and stopping.
#include "engine/cycle_timer.h"
#include "fixtures/wait_until.h"

#include <gtest/gtest.h>

#include <atomic>

namespace tembrel {
namespace {

using std::chrono::milliseconds;

struct DueCase {
    const char* name;
    int dueMs;    // the tick that just ran was due then
    int nowMs;    // and ran then
    int periodMs;
    int nextMs;
};

class NextTickDueTest : public ::testing::TestWithParam<DueCase> {};

TEST_P(NextTickDueTest, KeepsThePhaseAndNeverCatchesUp)
{
    const DueCase& c = GetParam();
    const CycleClock::time_point origin{};
    EXPECT_EQ(NextTickDue(origin + milliseconds(c.dueMs), origin + milliseconds(c.nowMs), milliseconds(c.periodMs)),
              origin + milliseconds(c.nextMs));
}

INSTANTIATE_TEST_SUITE_P(
    Rule, NextTickDueTest,
    ::testing::Values(DueCase{"OnTime", 10, 10, 10, 20},
                      DueCase{"LateWithinThePeriodKeepsThePhase", 10, 17, 10, 20},
                      DueCase{"LateByExactlyOnePeriodStartsFromNow", 10, 20, 10, 30},
                      DueCase{"StalledSkipsTheMissedTicks", 10, 45, 10, 55},
                      DueCase{"OneMillisecondStalled", 1, 9, 1, 10}),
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

} // namespace
} // namespace tembrel

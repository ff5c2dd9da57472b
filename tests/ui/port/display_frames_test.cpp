// The window's frame clock: a client that asks is served once at the next frame, a watcher
// at every frame until it stops watching, each once per frame, a client that goes while a
// frame is served is not served after it went, and one made due during a frame is served in it.
#include "ui/port/display_frames.h"
#include "ui/port/port_test_support.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tembrel;
using namespace tembrel::test;

namespace {

class CountingClient : public DisplayFrameClient {
public:
    void OnDisplayFrame() override
    {
        ++served;
        if (onFrame)
            onFrame();
    }
    int served = 0;
    std::function<void()> onFrame;
};

// Lets `frames` frames of the clock pass, counted by a watcher of its own.
void PassFrames(int frames)
{
    CountingClient clock;
    DisplayFrames::Watch(&clock);
    ASSERT_TRUE(ProcessUntil([&] { return clock.served >= frames; }));
    DisplayFrames::Unwatch(&clock);
}

TEST(DisplayFrames, AskedOnceServedOnceWatchedServedEveryFrameUntilUnwatched)
{
    CountingClient asked;
    CountingClient watcher;
    CountingClient both;
    DisplayFrames::Request(&asked);
    DisplayFrames::Request(&asked);
    DisplayFrames::Watch(&watcher);
    DisplayFrames::Watch(&watcher);
    DisplayFrames::Watch(&both);
    DisplayFrames::Request(&both);

    ASSERT_TRUE(ProcessUntil([&] { return watcher.served >= 3; }));
    EXPECT_EQ(asked.served, 1);
    // Due and watching at the same frame: served once at it, then once per frame.
    EXPECT_EQ(both.served, watcher.served);

    DisplayFrames::Unwatch(&watcher);
    DisplayFrames::Unwatch(&both);
    const int watched = watcher.served;
    PassFrames(3);
    EXPECT_EQ(watcher.served, watched);
    EXPECT_EQ(both.served, watched);
    EXPECT_EQ(asked.served, 1);
}

TEST(DisplayFrames, ClientThatGoesDuringAFrameIsNotServedAfterIt)
{
    CountingClient first;
    CountingClient dueLater;
    CountingClient watcherLater;
    first.onFrame = [&] {
        DisplayFrames::Cancel(&dueLater);
        DisplayFrames::Unwatch(&watcherLater);
    };
    DisplayFrames::Request(&first);
    DisplayFrames::Request(&dueLater);
    DisplayFrames::Watch(&watcherLater);
    ASSERT_TRUE(ProcessUntil([&] { return first.served == 1; }));
    PassFrames(2);
    EXPECT_EQ(dueLater.served, 0);
    EXPECT_EQ(watcherLater.served, 0);
}

TEST(DisplayFrames, ClientAskingDuringItsFrameIsServedAtTheNext)
{
    CountingClient again;
    again.onFrame = [&] {
        if (again.served < 3)
            DisplayFrames::Request(&again);
    };
    DisplayFrames::Request(&again);
    ASSERT_TRUE(ProcessUntil([&] { return again.served == 3; }));
    PassFrames(2);
    EXPECT_EQ(again.served, 3);
}

TEST(DisplayFrames, ClientMadeDueDuringAFrameIsServedInIt)
{
    // A watcher that hands something over (a port's held text to its view) during a frame.
    CountingClient source;
    CountingClient view;
    int viewServedAtFrame = 0;
    source.onFrame = [&] {
        if (source.served == 2)
            DisplayFrames::Request(&view);
    };
    view.onFrame = [&] { viewServedAtFrame = source.served; };
    DisplayFrames::Watch(&source);
    ASSERT_TRUE(ProcessUntil([&] { return view.served == 1; }));
    DisplayFrames::Unwatch(&source);
    EXPECT_EQ(viewServedAtFrame, 2);
    PassFrames(2);
    EXPECT_EQ(view.served, 1);
}

} // namespace

// The poll set on a socket pair: what a descriptor waits for decides what wakes a wait, and
// one taken out of the set is not heard from at all, not even when its peer hangs up.
#include "transport/poll_set.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <utility>
#include <vector>

namespace tembrel {
namespace {

class PollSetTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0); }
    void TearDown() override
    {
        for (int fd : ends)
            if (fd >= 0)
                ::close(fd);
    }
    // The tags of what is ready now, with their events.
    std::vector<std::pair<void*, std::uint32_t>> ReadyNow()
    {
        std::vector<std::pair<void*, std::uint32_t>> ready;
        for (const epoll_event& event : set.Wait(0))
            ready.emplace_back(event.data.ptr, event.events);
        return ready;
    }

    int ends[2] = {-1, -1};
    CPollSet set;
    int tag = 0;
};

TEST_F(PollSetTest, WhatADescriptorWaitsForDecidesWhatWakesTheWait)
{
    ASSERT_EQ(set.Error(), 0);
    ASSERT_TRUE(set.Watch(ends[0], EPOLLIN, &tag));
    EXPECT_TRUE(ReadyNow().empty()) << "nothing to read yet";
    ASSERT_EQ(::write(ends[1], "x", 1), 1);
    EXPECT_EQ(ReadyNow(), (std::vector<std::pair<void*, std::uint32_t>>{{&tag, EPOLLIN}}));

    // Room to send is always there: asked for, it is told at once.
    ASSERT_TRUE(set.Watch(ends[0], EPOLLIN | EPOLLOUT, &tag));
    EXPECT_EQ(ReadyNow(), (std::vector<std::pair<void*, std::uint32_t>>{{&tag, EPOLLIN | EPOLLOUT}}));

    // Out of the set: neither its data nor its peer's hang-up wakes a wait.
    ASSERT_TRUE(set.Watch(ends[0], 0, &tag));
    ::close(std::exchange(ends[1], -1));
    EXPECT_TRUE(ReadyNow().empty());

    // Back in, the hang-up is told.
    ASSERT_TRUE(set.Watch(ends[0], EPOLLIN, &tag));
    const auto ready = ReadyNow();
    ASSERT_EQ(ready.size(), 1u);
    EXPECT_TRUE(ready[0].second & EPOLLHUP);

    // Forgotten before its close, it is gone from the set, and its number can come back new.
    set.Forget(ends[0]);
    ::close(std::exchange(ends[0], -1));
    EXPECT_TRUE(ReadyNow().empty());
}

} // namespace
} // namespace tembrel

#include "engine/record_queue.h"

#include "fixtures/wait_until.h"

#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <numeric>
#include <thread>
#include <vector>

namespace tembrel {
namespace {

MessageRecord Numbered(std::uint8_t n, std::uint16_t length = 1)
{
    MessageRecord record;
    record.type = n;
    record.length = length;
    record.payload[0] = n;
    return record;
}

TEST(RecordQueue, HoldsFiveAndDropsTheSixthKeepingOrder)
{
    RecordQueue queue;
    for (std::uint8_t n = 1; n <= QueueCapacity; ++n)
        EXPECT_TRUE(queue.Push(Numbered(n)));
    EXPECT_FALSE(queue.Push(Numbered(99)));
    MessageRecord out;
    for (std::uint8_t n = 1; n <= QueueCapacity; ++n) {
        ASSERT_TRUE(queue.Pop(out));
        EXPECT_EQ(out.type, n);
    }
    EXPECT_FALSE(queue.Pop(out));
}

TEST(RecordQueue, EmptyPopLeavesTheDestinationAsItWas)
{
    RecordQueue queue;
    MessageRecord out = Numbered(7, 3);
    EXPECT_FALSE(queue.Pop(out));
    EXPECT_EQ(out.type, 7);
    EXPECT_EQ(out.length, 3);
}

TEST(RecordQueue, IndicesWrapAndOrderHoldsAcrossManyRounds)
{
    RecordQueue queue;
    MessageRecord out;
    std::uint8_t next = 0;
    // Uneven push/pop batches walk the indices around the ring many times.
    for (int round = 0; round < 40; ++round) {
        const int pushes = 1 + round % 4;
        for (int i = 0; i < pushes; ++i)
            ASSERT_TRUE(queue.Push(Numbered(static_cast<std::uint8_t>(round * 4 + i), 0)));
        for (int i = 0; i < pushes; ++i) {
            ASSERT_TRUE(queue.Pop(out));
            EXPECT_EQ(out.type, static_cast<std::uint8_t>(round * 4 + i));
            EXPECT_EQ(out.length, 0); // an empty record travels like any other
            ++next;
        }
    }
    EXPECT_FALSE(queue.Pop(out));
}

// The pump sleeps on the queue with no time-out worth the name: a wake that comes while it
// waits, or before it waits, ends the wait though no record came; a record ends it too.
TEST(RecordQueue, WakeEndsTheConsumersWaitWithoutARecord)
{
    constexpr auto Forever = std::chrono::hours(1);
    enum class WakeBy { WakeWhileWaiting, WakeBeforeWaiting, Record };
    for (const WakeBy by : {WakeBy::WakeWhileWaiting, WakeBy::WakeBeforeWaiting, WakeBy::Record}) {
        SCOPED_TRACE(static_cast<int>(by));
        RecordQueue queue;
        if (by == WakeBy::WakeBeforeWaiting)
            queue.WakeConsumer();
        std::atomic<bool> returned{false};
        std::atomic<bool> heldRecord{false};
        std::thread consumer([&] {
            heldRecord.store(queue.WaitForRecord(Forever));
            returned.store(true);
        });
        if (by == WakeBy::WakeWhileWaiting)
            queue.WakeConsumer();
        if (by == WakeBy::Record)
            queue.Push(Numbered(1));
        const bool ended = test::WaitUntil([&] { return returned.load(); });
        if (!ended)
            queue.Push(Numbered(2)); // release the consumer before failing
        consumer.join();
        EXPECT_TRUE(ended);
        EXPECT_EQ(heldRecord.load(), by == WakeBy::Record);
    }
}

// One producer and one consumer, as between a worker and the display pump: everything that
// goes in comes out once, in order, and whole.
TEST(RecordQueue, TwoThreadsPassRecordsWholeAndInOrder)
{
    RecordQueue queue;
    constexpr int Total = 20000;
    std::atomic<bool> done{false};
    std::thread producer([&] {
        for (int i = 0; i < Total; ++i) {
            MessageRecord record;
            record.length = MaxPayload;
            record.payload.fill(static_cast<std::uint8_t>(i));
            record.sender.sin_port = static_cast<in_port_t>(i);
            while (!queue.Push(record)) // full: the consumer catches up
                std::this_thread::yield();
        }
        done = true;
    });
    std::vector<int> received;
    MessageRecord out;
    bool torn = false;
    const auto drain = [&] {
        while (queue.Pop(out)) {
            const auto id = static_cast<int>(out.sender.sin_port);
            torn = torn || std::any_of(out.payload.begin(), out.payload.end(),
                                       [&](std::uint8_t b) { return b != static_cast<std::uint8_t>(id); });
            received.push_back(id);
        }
    };
    while (!done)
        drain();
    producer.join();
    drain();
    EXPECT_FALSE(torn);
    std::vector<int> expected(Total);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(received, expected);
}

} // namespace
} // namespace tembrel

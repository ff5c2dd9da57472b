#pragma once
// How many messages one port received, sent and showed, and where it lost the others.
//
// Each counter is written by the thread that owns the event (the worker for received, sent
// and the transport's losses; the display pump for shown; the capture's writer for captured)
// with relaxed order, and read by anyone at any time: the window a few times a second, the
// CLI at its stats ticks and at the end. Nothing else synchronises through them.
//
// Once nothing is in flight (a burst has been taken in and shown or dropped):
//   received + sent = shown + droppedDisplay + droppedOversize
// "shown" counts the records the display stage took off its queue and gave to the
// formatter, including those the pause or a filter rule then kept off the screen: they
// reached the display and were treated as the user asked. For a UDP receive port (sent = 0)
// a sender of N datagrams sees N = droppedKernel + received.
// While a capture runs, every received and sent message is either captured or counted in
// droppedCapture. A TCP port counts in droppedUnsent the messages it had to send but could
// not: no connection, no such client, or too many already waiting for one; they are never
// sent, shown or recorded.
// cycleMissed counts the ticks of the send cycle that fell in a stall and were skipped
// rather than sent late in a burst (timer 1's thread, or whoever plays it): those messages
// were never sent, so they stand outside the sums above.

#include <atomic>
#include <cstdint>

namespace tembrel {

struct PortCounts {
    std::uint64_t received = 0;
    std::uint64_t sent = 0;
    std::uint64_t shown = 0;
    std::uint64_t droppedDisplay = 0;
    std::uint64_t droppedOversize = 0;
    std::uint64_t droppedKernel = 0;
    std::uint64_t captured = 0;
    std::uint64_t droppedCapture = 0;
    // Talking to a device (see talk settings): received messages whose checksum failed (shown
    // with a mark, never dropped); sequence numbers missing (less those that came late),
    // repeated and late; sent messages answered and not answered in time; automatic replies
    // sent and those the line could not take in time.
    std::uint64_t badChecksum = 0;
    std::uint64_t seqLost = 0;
    std::uint64_t seqDup = 0;
    std::uint64_t seqReordered = 0;
    std::uint64_t replies = 0;
    std::uint64_t noReply = 0;
    std::uint64_t autoReplies = 0;
    std::uint64_t autoRepliesDropped = 0;
    // Cycle sends skipped because the timer fell behind (a stall), rather than sent in a burst.
    std::uint64_t cycleMissed = 0;
    // TCP: messages that found no connection to take them, or whose connection ended first.
    std::uint64_t droppedUnsent = 0;

    // Messages that are gone for good: cut as oversize, lost in the kernel's receive buffer,
    // not written to the recording, or a TCP port's to send that had nowhere to go. What the
    // display skips by design (droppedDisplay) is not lost: it was received, counted and
    // recorded.
    std::uint64_t Lost() const { return droppedOversize + droppedKernel + droppedCapture + droppedUnsent; }
    bool operator==(const PortCounts&) const = default;
};

class PortCounters {
public:
    using Counter = std::atomic<std::uint64_t>;

    static void Add(Counter& counter, std::uint64_t n = 1) { counter.fetch_add(n, std::memory_order_relaxed); }

    PortCounts Read() const
    {
        const auto get = [](const Counter& c) { return c.load(std::memory_order_relaxed); };
        return {get(received),       get(sent),          get(shown),      get(droppedDisplay),
                get(droppedOversize), get(droppedKernel), get(captured),   get(droppedCapture),
                get(badChecksum),     get(seqLost),       get(seqDup),     get(seqReordered),
                get(replies),         get(noReply),       get(autoReplies), get(autoRepliesDropped),
                get(cycleMissed), get(droppedUnsent)};
    }

    Counter received{0};
    Counter sent{0};
    Counter shown{0};
    Counter droppedDisplay{0};
    Counter droppedOversize{0};
    Counter droppedKernel{0};
    Counter captured{0};
    Counter droppedCapture{0};
    Counter badChecksum{0};
    Counter seqLost{0}; // goes down again when a missing number comes late
    Counter seqDup{0};
    Counter seqReordered{0};
    Counter replies{0};
    Counter noReply{0};
    Counter autoReplies{0};
    Counter autoRepliesDropped{0};
    Counter cycleMissed{0};
    Counter droppedUnsent{0};
};

} // namespace tembrel

#pragma once
// A ring of QueueCapacity records between exactly one producer thread and one consumer
// thread. Push and Pop are each one indivisible step under the queue's own lock; the queue
// never allocates. A full queue drops what is pushed. The consumer may sleep until a record
// comes, or the producer wakes it, instead of looking again and again.

#include "engine/message_record.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace tembrel {

class RecordQueue {
public:
    RecordQueue() { Reset(); }
    RecordQueue(const RecordQueue&) = delete;
    RecordQueue& operator=(const RecordQueue&) = delete;

    void Reset();
    // False when full: the record is dropped and the queue is unchanged.
    bool Push(const MessageRecord& record);
    // False when empty: `out` is left as it was.
    bool Pop(MessageRecord& out);
    // Returns when the queue holds a record, when woken, or after `limit`; true when it holds
    // one.
    bool WaitForRecord(std::chrono::milliseconds limit);
    // Ends the consumer's wait without a record: the one that runs, or else the next.
    void WakeConsumer();

private:
    std::mutex lock_;
    std::condition_variable pushed_;
    MessageRecord slots_[QueueCapacity];
    std::uint8_t readIndex_ = 0;
    std::uint8_t writeIndex_ = 0;
    std::uint8_t count_ = 0;
    bool woken_ = false;
};

} // namespace tembrel

/*
 * Keeps the ring under one mutex: Push and Pop step the write and read indices modulo
 * QueueCapacity, with count_ telling full from empty, and WaitForRecord sleeps on a condition
 * variable until a record comes or WakeConsumer sets its flag.
 */
#include "engine/record_queue.h"

namespace tembrel {

void RecordQueue::Reset()
{
    std::lock_guard guard(lock_);
    count_ = readIndex_ = writeIndex_ = 0;
    woken_ = false;
    for (auto& slot : slots_)
        slot.sender = EmptySender();
}

bool RecordQueue::Push(const MessageRecord& record)
{
    {
        std::lock_guard guard(lock_);
        if (count_ >= QueueCapacity)
            return false;
        slots_[writeIndex_] = record;
        ++count_;
        writeIndex_ = static_cast<std::uint8_t>((writeIndex_ + 1) % QueueCapacity);
    }
    // The consumer is notified after the lock is released, so when it wakes it does not block at
    // once on the mutex.
    pushed_.notify_one();
    return true;
}

bool RecordQueue::Pop(MessageRecord& out)
{
    std::lock_guard guard(lock_);
    if (count_ == 0)
        return false;
    out = slots_[readIndex_];
    --count_;
    readIndex_ = static_cast<std::uint8_t>((readIndex_ + 1) % QueueCapacity);
    return true;
}

bool RecordQueue::WaitForRecord(std::chrono::milliseconds limit)
{
    std::unique_lock guard(lock_);
    pushed_.wait_for(guard, limit, [this] { return count_ != 0 || woken_; });
    // The flag is cleared however the wait ended, so one wake ends only one wait.
    woken_ = false;
    return count_ != 0;
}

void RecordQueue::WakeConsumer()
{
    {
        std::lock_guard guard(lock_);
        woken_ = true;
    }
    pushed_.notify_one();
}

} // namespace tembrel

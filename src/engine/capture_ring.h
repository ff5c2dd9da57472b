#pragma once
// The bytes between a port's worker (the one producer) and one consumer thread (a capture's
// writer, or the display pump when it shows every message): a bounded ring of variable-
// length entries, without locks. A full ring refuses an entry whole; the producer counts it.
// Its memory is taken from the system as entries first reach it.

#include "engine/capture_entry.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace tembrel {

class CaptureRing {
public:
    // `bytes` is rounded up to a power of two.
    explicit CaptureRing(std::size_t bytes);
    CaptureRing(const CaptureRing&) = delete;
    CaptureRing& operator=(const CaptureRing&) = delete;

    // Producer. False when the entry does not fit now.
    bool Put(const CaptureEntry& entry);

    // Consumer. Calls `each` for every entry put so far, oldest first (its payload points
    // into the ring and is valid during the call), then frees their room. Returns how many.
    std::size_t Drain(const std::function<void(const CaptureEntry&)>& each);

    std::size_t Capacity() const { return size_; }
    // Consumer: whether nothing waits.
    bool Empty() const { return head_.load(std::memory_order_acquire) == tail_.load(std::memory_order_relaxed); }

private:
    struct Header; // the fixed part of an entry

    const std::size_t size_;
    const std::size_t mask_;
    const std::unique_ptr<std::uint8_t[]> buffer_; // left uninitialised: untouched pages cost nothing
    alignas(64) std::atomic<std::uint64_t> head_{0}; // written by the producer
    alignas(64) std::atomic<std::uint64_t> tail_{0}; // written by the consumer
};

} // namespace tembrel

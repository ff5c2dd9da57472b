#pragma once
// The bytes between a port's worker (the one producer) and one consumer thread (a capture's
// writer, or the display pump when it shows every message): a bounded ring of variable-
// length entries, without locks. A full ring refuses an entry whole; the producer counts it.
// Its memory is taken from the system as entries reach it, and a large ring gives back what
// has been read a sixteenth at a time, so that it costs about what it holds, not what it
// could hold (the producer then sees up to a sixteenth less room).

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
    ~CaptureRing();
    CaptureRing(const CaptureRing&) = delete;
    CaptureRing& operator=(const CaptureRing&) = delete;

    // Producer. False when the entry does not fit now.
    bool Put(const CaptureEntry& entry);
    // Producer: whether entries of `payload` bytes in all, each at most MaxPayload long,
    // would fit now.
    bool HasRoomFor(std::size_t payload) const;

    // Consumer. Calls `each` for every entry put so far, at most `limit` of them, oldest
    // first (its payload points into the ring and is valid during the call), then frees their
    // room. Returns how many.
    std::size_t Drain(const std::function<void(const CaptureEntry&)>& each, std::size_t limit = SIZE_MAX);

    std::size_t Capacity() const { return size_; }
    // Consumer: whether nothing waits.
    bool Empty() const { return head_.load(std::memory_order_acquire) == read_; }

private:
    struct Header; // the fixed part of an entry

    // Consumer: hands the pages of [from, to) back to the system (both multiples of
    // releaseChunk_); the producer cannot reach them until the tail passes them.
    void Release(std::uint64_t from, std::uint64_t to);

    const std::size_t size_;
    const std::size_t mask_;
    const std::size_t releaseChunk_; // 0: the ring is too small to give memory back
    std::uint8_t* const buffer_;     // mapped untouched: unused pages cost nothing
    alignas(64) std::atomic<std::uint64_t> head_{0}; // written by the producer
    // Written by the consumer: what the producer may reuse. Behind read_ by less than
    // releaseChunk_ while those bytes' pages still wait to be given back.
    alignas(64) std::atomic<std::uint64_t> tail_{0};
    std::uint64_t read_ = 0; // consumer only
};

} // namespace tembrel

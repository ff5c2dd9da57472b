#include "engine/capture_ring.h"

#include <sys/mman.h>
#include <unistd.h>

#include <bit>
#include <cstring>
#include <new>

namespace tembrel {

// Laid out at the start of every entry; `size` 0 marks the unused end of the buffer before
// the ring wraps.
struct CaptureRing::Header {
    std::uint32_t size; // of the whole entry, a multiple of Alignment
    std::uint32_t originalLength;
    MessageHeader message; // message.length bytes follow the header
    sockaddr_in destination;
    CaptureDirection direction;
};

namespace {

constexpr std::size_t Alignment = alignof(std::int64_t);

constexpr std::size_t Aligned(std::size_t n) { return (n + Alignment - 1) & ~(Alignment - 1); }

// Sixteen parts of whole pages, or nothing for a ring smaller than that.
std::size_t ReleaseChunkOf(std::size_t size)
{
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return size / 16 >= page ? size / 16 : 0;
}

std::uint8_t* MapBuffer(std::size_t size)
{
    void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        throw std::bad_alloc();
    return static_cast<std::uint8_t*>(memory);
}

} // namespace

CaptureRing::CaptureRing(std::size_t bytes)
    : size_(std::bit_ceil(std::max(bytes, Aligned(sizeof(Header) * 2)))), mask_(size_ - 1),
      releaseChunk_(ReleaseChunkOf(size_)), buffer_(MapBuffer(size_))
{
}

CaptureRing::~CaptureRing() { ::munmap(buffer_, size_); }

void CaptureRing::Release(std::uint64_t from, std::uint64_t to)
{
    for (; from < to; from += releaseChunk_)
        ::madvise(&buffer_[from & mask_], releaseChunk_, MADV_DONTNEED);
}

bool CaptureRing::Put(const CaptureEntry& entry)
{
    const std::size_t need = Aligned(sizeof(Header) + entry.message.length);
    const std::uint64_t head = head_.load(std::memory_order_relaxed);
    const std::uint64_t free = size_ - (head - tail_.load(std::memory_order_acquire));
    const std::size_t at = head & mask_;
    const std::size_t toEnd = size_ - at;
    const std::size_t skip = toEnd < need ? toEnd : 0; // an entry never wraps
    if (need + skip > free)
        return false;
    if (skip != 0) {
        const std::uint32_t wrap = 0;
        std::memcpy(&buffer_[at], &wrap, sizeof wrap);
    }
    Header header{};
    header.size = static_cast<std::uint32_t>(need);
    header.originalLength = entry.originalLength;
    header.message = entry.message;
    header.destination = entry.destination;
    header.direction = entry.direction;
    std::uint8_t* out = &buffer_[(head + skip) & mask_];
    std::memcpy(out, &header, sizeof header);
    if (entry.message.length != 0)
        std::memcpy(out + sizeof header, entry.bytes, entry.message.length);
    head_.store(head + skip + need, std::memory_order_release);
    return true;
}

bool CaptureRing::HasRoomFor(std::size_t payload) const
{
    // Each entry has its header and may skip the ring's end once.
    const std::size_t entries = payload / MaxPayload + 1;
    const std::size_t need = payload + entries * Aligned(sizeof(Header)) + Aligned(sizeof(Header) + MaxPayload);
    const std::uint64_t used = head_.load(std::memory_order_relaxed) - tail_.load(std::memory_order_acquire);
    // A ring too small for all of it has room once it is empty.
    return std::min(need, size_) <= size_ - used;
}

std::size_t CaptureRing::Drain(const std::function<void(const CaptureEntry&)>& each, std::size_t limit)
{
    const std::uint64_t head = head_.load(std::memory_order_acquire);
    std::uint64_t tail = read_;
    std::size_t count = 0;
    while (tail != head && count < limit) {
        const std::size_t at = tail & mask_;
        Header header;
        std::memcpy(&header.size, &buffer_[at], sizeof header.size);
        if (header.size == 0) {
            tail += size_ - at;
            continue;
        }
        std::memcpy(&header, &buffer_[at], sizeof header);
        CaptureEntry entry;
        entry.message = header.message;
        entry.bytes = &buffer_[at + sizeof header];
        entry.destination = header.destination;
        entry.direction = header.direction;
        entry.originalLength = header.originalLength;
        each(entry);
        tail += header.size;
        ++count;
    }
    read_ = tail;
    if (releaseChunk_ != 0) {
        // Whole chunks read are given back before the producer may write them again.
        const std::uint64_t released = tail_.load(std::memory_order_relaxed);
        tail &= ~static_cast<std::uint64_t>(releaseChunk_ - 1);
        Release(released, tail);
    }
    tail_.store(tail, std::memory_order_release);
    return count;
}

} // namespace tembrel

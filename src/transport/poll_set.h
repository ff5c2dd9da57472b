#pragma once
// Descriptors waited on together (epoll): a wait costs what is ready, not how many wait, so a
// server with hundreds of quiet clients wakes as cheaply as one with a single client. The set
// keeps what each descriptor waits for and asks the system only when that changes.

#include <sys/epoll.h>

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

namespace tembrel {

class CPollSet {
public:
    CPollSet();
    ~CPollSet();
    CPollSet(const CPollSet&) = delete;
    CPollSet& operator=(const CPollSet&) = delete;

    // errno of the set's making (no descriptor left); 0 when it is usable.
    int Error() const { return error_; }

    // `fd` wakes a wait for `events` (EPOLLIN, EPOLLOUT), reported with `tag`; no events take
    // it out of the set, so that not even its hang-up or error wakes a wait. False when the
    // system refused.
    bool Watch(int fd, std::uint32_t events, void* tag);
    // `fd` is about to be closed.
    void Forget(int fd);

    // Waits up to `timeoutMs` (-1: without end) for one of the set to be ready; what is ready
    // (empty after a time-out or a signal).
    std::span<const epoll_event> Wait(int timeoutMs);

private:
    int fd_;
    int error_ = 0;
    std::unordered_map<int, std::uint32_t> watched_;
    std::vector<epoll_event> ready_;
};

} // namespace tembrel

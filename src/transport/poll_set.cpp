/*
 * Wraps one epoll descriptor. Watch keeps each descriptor's event mask in watched_ and calls
 * epoll_ctl only when that mask changes, choosing add, modify or delete. Forget drops a descriptor
 * before it closes. Wait fills a buffer of up to 256 entries.
 */
#include "transport/poll_set.h"

#include <unistd.h>

#include <cerrno>

namespace tembrel {
namespace {

// Reported per wait at most; the rest stay ready for the next.
constexpr std::size_t ReadyPerWait = 256;

} // namespace

CPollSet::CPollSet() : fd_(::epoll_create1(EPOLL_CLOEXEC)), ready_(ReadyPerWait)
{
    if (fd_ < 0)
        error_ = errno;
}

CPollSet::~CPollSet()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool CPollSet::Watch(int fd, std::uint32_t events, void* tag)
{
    const auto found = watched_.find(fd);
    // An unchanged mask costs no system call. The tag is not compared, so a new tag with the same
    // events does not reach the kernel.
    if (found != watched_.end() && found->second == events)
        return true;
    epoll_event entry{};
    entry.events = events;
    entry.data.ptr = tag;
    int operation = EPOLL_CTL_MOD;
    if (events == 0)
        operation = EPOLL_CTL_DEL;
    else if (found == watched_.end())
        operation = EPOLL_CTL_ADD;
    // Taking out a descriptor that was never added needs no call.
    if (found == watched_.end() && events == 0)
        return true;
    if (::epoll_ctl(fd_, operation, fd, &entry) != 0)
        return false;
    if (events == 0)
        watched_.erase(found);
    else
        watched_[fd] = events;
    return true;
}

void CPollSet::Forget(int fd)
{
    if (watched_.erase(fd) != 0)
        ::epoll_ctl(fd_, EPOLL_CTL_DEL, fd, nullptr);
}

std::span<const epoll_event> CPollSet::Wait(int timeoutMs)
{
    const int count = ::epoll_wait(fd_, ready_.data(), static_cast<int>(ready_.size()), timeoutMs);
    // A failed wait (count -1, for example on EINTR) gives an empty span.
    return {ready_.data(), count > 0 ? static_cast<std::size_t>(count) : 0};
}

} // namespace tembrel

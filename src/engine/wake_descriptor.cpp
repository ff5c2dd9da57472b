/*
 * Backs the wake-up with a nonblocking eventfd: Set adds one to its counter, and Clear reads the
 * counter, which resets it to zero, so several Sets before a Clear end in one wake.
 */
#include "engine/wake_descriptor.h"

#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace tembrel {

WakeDescriptor::WakeDescriptor() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

WakeDescriptor::~WakeDescriptor()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void WakeDescriptor::Set()
{
    if (fd_ < 0)
        return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(fd_, &one, sizeof one);
}

void WakeDescriptor::Clear()
{
    if (fd_ < 0)
        return;
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = ::read(fd_, &count, sizeof count);
}

} // namespace tembrel

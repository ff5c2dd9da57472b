/*
 * Opens, accepts on and closes one non-blocking IPv4 listening socket whose descriptor lives in
 * fd_. Listen replaces whatever was open. Accept and Close work on the descriptor it leaves. A
 * failing system call's errno is stored in error_.
 */
#include "transport/tcp_listener.h"

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace tembrel {

CTcpListener::~CTcpListener() { Close(); }

bool CTcpListener::Listen(const sockaddr_in& local, int backlog)
{
    // Closing first keeps a second Listen from leaking the previous descriptor.
    Close();
    error_ = 0;
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        error_ = errno;
        return false;
    }
    // A server restarted at once takes its port back while old connections still linger.
    const int on = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // getsockname fills local_, so a request for port 0 reports the port the system picked.
    socklen_t size = sizeof local_;
    // The || chain stops at the first call that fails, so errno still belongs to that call.
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 || ::listen(fd_, backlog) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&local_), &size) != 0) {
        error_ = errno;
        Close();
        return false;
    }
    return true;
}

std::optional<CTcpSocket> CTcpListener::Accept()
{
    if (fd_ < 0)
        return std::nullopt;
    // EINTR and ECONNABORTED retry at once. EAGAIN or EWOULDBLOCK means nothing waits, and error_
    // keeps its earlier value.
    for (;;) {
        const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0)
            return CTcpSocket(fd);
        if (errno == EINTR || errno == ECONNABORTED)
            continue; // a connection that was reset before it was taken
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            error_ = errno;
        return std::nullopt;
    }
}

void CTcpListener::Close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

} // namespace tembrel

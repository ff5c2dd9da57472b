/*
 * Wraps one non-blocking IPv4 TCP descriptor in fd_. StartConnect creates it. FinishConnect
 * settles a pending connect once poll reports the socket writable. Receive and Send then move
 * bytes without waiting. Any hard failure stores errno in error_, and Fail also closes the
 * descriptor. WaitForDescriptor is the poll step between these calls, watching the socket and a
 * wake-up descriptor together.
 */
#include "transport/tcp_socket.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace tembrel {
namespace {

// poll reports these whether or not they were asked for. Counting them as Ready wakes the caller
// on a failed connect or a dead peer, and FinishConnect or Receive then tells which.
constexpr short HangUpEvents = POLLHUP | POLLERR | POLLNVAL;

void SetNoDelay(int fd)
{
    const int on = 1;
    // Without it sends only go out later: the connection still works.
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// An all-zero address, the default of StartConnect's local, means no local binding was asked for.
bool AddressSet(const sockaddr_in& address) { return address.sin_addr.s_addr != 0 || address.sin_port != 0; }

} // namespace

// The descriptor comes from outside, so O_NONBLOCK is added to its current flags instead of being
// assumed.
CTcpSocket::CTcpSocket(int connectedFd) : fd_(connectedFd)
{
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
    SetNoDelay(fd_);
    LearnAddresses();
}

CTcpSocket::~CTcpSocket() { Close(); }

// other is left holding -1, so its destructor closes nothing.
CTcpSocket::CTcpSocket(CTcpSocket&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), error_(other.error_), local_(other.local_), peer_(other.peer_)
{
}

CTcpSocket& CTcpSocket::operator=(CTcpSocket&& other) noexcept
{
    // Without this guard a self-move would close the descriptor it is about to keep.
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
        error_ = other.error_;
        local_ = other.local_;
        peer_ = other.peer_;
    }
    return *this;
}

CTcpSocket::ConnectStart CTcpSocket::StartConnect(const sockaddr_in& to, const sockaddr_in& local)
{
    Close();
    error_ = 0;
    // Set before connecting, so PeerAddress shows the target even when the connect fails or is
    // still pending. LearnAddresses overwrites it once connected.
    peer_ = to;
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        Fail(errno);
        return ConnectStart::Failed;
    }
    if (AddressSet(local)) {
        const int on = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (::bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
            Fail(errno);
            return ConnectStart::Failed;
        }
    }
    SetNoDelay(fd_);
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) {
        LearnAddresses();
        return ConnectStart::Connected;
    }
    // An interrupted non-blocking connect keeps going in the kernel, so EINTR is handled like
    // EINPROGRESS: wait for writability, then FinishConnect.
    if (errno == EINPROGRESS || errno == EINTR)
        return ConnectStart::InProgress;
    Fail(errno);
    return ConnectStart::Failed;
}

bool CTcpSocket::FinishConnect()
{
    if (fd_ < 0)
        return false;
    int error = 0;
    socklen_t size = sizeof error;
    // SO_ERROR holds the outcome of the asynchronous connect. If getsockopt itself fails, its
    // errno is taken as the connect failure.
    if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
        error = errno;
    if (error != 0) {
        Fail(error);
        return false;
    }
    LearnAddresses();
    return true;
}

CTcpSocket::ReceiveEnd CTcpSocket::Receive(std::uint8_t* buffer, std::size_t limit, std::size_t& count)
{
    count = 0;
    if (fd_ < 0)
        return ReceiveEnd::Failed;
    for (;;) {
        // n == 0 means end of stream, which is why limit must be above 0: a zero limit would also
        // return 0 and look like Closed.
        const ssize_t n = ::recv(fd_, buffer, limit, 0);
        if (n > 0) {
            count = static_cast<std::size_t>(n);
            return ReceiveEnd::Data;
        }
        if (n == 0)
            return ReceiveEnd::Closed;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return ReceiveEnd::Nothing;
        error_ = errno;
        return ReceiveEnd::Failed;
    }
}

long CTcpSocket::Send(const std::uint8_t* data, std::size_t length)
{
    if (fd_ < 0)
        return -1;
    for (;;) {
        // MSG_NOSIGNAL turns a send to a closed peer into EPIPE instead of SIGPIPE. A short count
        // is returned as is, and the caller sends the rest later.
        const ssize_t n = ::send(fd_, data, length, MSG_NOSIGNAL);
        if (n >= 0)
            return static_cast<long>(n);
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return 0;
        error_ = errno;
        return -1;
    }
}

void CTcpSocket::Close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

void CTcpSocket::Abort()
{
    if (fd_ < 0)
        return;
    // Linger on with 0 seconds makes close drop unsent data and send a reset.
    const linger resetOnClose{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &resetOnClose, sizeof resetOnClose);
    Close();
}

void CTcpSocket::Fail(int error)
{
    Close();
    error_ = error;
}

// The kernel's view replaces both addresses: local_ gets the port chosen when nothing was bound,
// peer_ the address actually connected.
void CTcpSocket::LearnAddresses()
{
    socklen_t size = sizeof local_;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&local_), &size);
    size = sizeof peer_;
    ::getpeername(fd_, reinterpret_cast<sockaddr*>(&peer_), &size);
}

WaitEnd WaitForDescriptor(int fd, short events, int wakeFd, std::chrono::milliseconds timeout)
{
    // poll skips entries with a negative descriptor, so a wakeFd of -1 never fires.
    pollfd entries[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
    // A negative timeout would make poll wait forever, so it becomes 0. Anything above INT_MAX ms
    // is cut to INT_MAX. Example: 5 s gives 5000.
    const auto limit = static_cast<int>(std::clamp<std::int64_t>(timeout.count(), 0, std::numeric_limits<int>::max()));
    if (::poll(entries, 2, limit) <= 0)
        return WaitEnd::TimedOut; // EINTR included: the caller looks again
    // Tested before the wake entry, so readiness wins when both fire.
    if (entries[0].revents & (events | HangUpEvents))
        return WaitEnd::Ready;
    return entries[1].revents != 0 ? WaitEnd::Woken : WaitEnd::TimedOut;
}

} // namespace tembrel

/*
 * Wraps one Linux IPv4 socket handle for a single worker thread: waits go through poll, and
 * receives go through one recvmsg that also collects the kernel's destination address, arrival
 * time and drop counter. ReceiveDatagram and both ReceiveWithDetails overloads share WaitReady and
 * ReceiveMessage, while ReceiveWaiting skips the wait. Failures become CBlockingSocketException
 * carrying errno or a chosen code. handle_ is NoSocket until Create and again after either close,
 * so options and traffic need Create first. Two free helpers build an address from host-order
 * values and ask the routing table which local address reaches a destination.
 */
#include "transport/blocking_socket.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <linux/sock_diag.h>
#include <poll.h>
#include <sys/time.h>
#include <unistd.h>

namespace tembrel {

// errno is read while the exception is built, so it must be thrown straight after the failing
// call, before another call can change errno.
CBlockingSocketException::CBlockingSocketException(std::string op)
    : CBlockingSocketException(std::move(op), errno)
{
}

CBlockingSocketException::CBlockingSocketException(std::string op, int code)
    : errorCode(code), operation(std::move(op))
{
}

std::string CBlockingSocketException::ErrorMessage() const
{
    // For example, "Bind" with code 98 gives "Bind error #98", and with code 0 it gives "Bind
    // error".
    return errorCode != 0 ? operation + " error #" + std::to_string(errorCode)
                          : operation + " error";
}

bool CBlockingSocketException::GetErrorMessage(char* buffer, unsigned max) const
{
    if (buffer == nullptr || max == 0)
        return true;
    const std::string text = ErrorMessage();
    // The check above keeps max - 1 from wrapping. With max 8 and a 14-character text, 7
    // characters are copied and the terminator fills the eighth byte.
    const std::size_t n = std::min<std::size_t>(text.size(), max - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return true;
}

CBlockingSocket::~CBlockingSocket() { CloseQuietly(); }

void CBlockingSocket::Create(int type)
{
    // SOCK_CLOEXEC keeps the handle out of programs that this process executes.
    handle_ = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (handle_ == NoSocket)
        throw CBlockingSocketException("Create");
    // Linux would otherwise deliver groups joined by other sockets of this port.
    const int off = 0;
    ::setsockopt(handle_, IPPROTO_IP, IP_MULTICAST_ALL, &off, sizeof off);
}

void CBlockingSocket::Bind(const sockaddr_in& address)
{
    if (::bind(handle_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        throw CBlockingSocketException("Bind");
}

void CBlockingSocket::Close()
{
    // No system call ran here to set errno, so EBADF is given as the code.
    if (handle_ == NoSocket)
        throw CBlockingSocketException("Close", EBADF);
    if (::close(handle_) != 0)
        throw CBlockingSocketException("Close");
    // The handle is cleared only after a successful close, so after a failure the caller keeps a
    // usable socket.
    handle_ = NoSocket;
}

void CBlockingSocket::CloseQuietly()
{
    if (handle_ == NoSocket)
        return;
    ::close(handle_);
    // Resetting the handle makes the destructor and any later close do nothing.
    handle_ = NoSocket;
}

bool CBlockingSocket::WaitReady(short events, std::chrono::milliseconds limit) const
{
    using Clock = std::chrono::steady_clock;
    // The deadline is fixed once, so polls repeated after a signal never stretch the total. For
    // example, with 2000 ms and a signal at 1500 ms, the next poll gets about 500 ms.
    const auto deadline = Clock::now() + limit;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        pollfd entry{handle_, events, 0};
        // Limits the count to what fits in poll's int timeout.
        const int timeout = static_cast<int>(std::min<long long>(left.count(), 1'000'000'000));
        const int result = ::poll(&entry, 1, timeout);
        if (result == 0)
            continue; // re-checks the deadline; poll may wake a little early
        if (result < 0 && errno == EINTR)
            continue;
        return true; // ready, or an error that the receive or send call will report
    }
}

int CBlockingSocket::ReceiveDatagram(void* buffer, int size, sockaddr_in& from, int seconds)
{
    DatagramDetails details;
    const int length = ReceiveWithDetails(buffer, size, details, seconds);
    from = details.from;
    // MSG_TRUNC makes the length the datagram's own. With size 512 and a datagram of 600 bytes,
    // 600 > 512 throws EMSGSIZE after `from` is already filled.
    if (length > size)
        throw CBlockingSocketException("ReceiveDatagram", EMSGSIZE);
    return length;
}

bool CBlockingSocket::EnableReceiveDetails()
{
    const int on = 1;
    // && stops at the first refusal, so on false the later options may be unset too.
    return ::setsockopt(handle_, IPPROTO_IP, IP_PKTINFO, &on, sizeof on) == 0 &&
           ::setsockopt(handle_, SOL_SOCKET, SO_TIMESTAMP, &on, sizeof on) == 0 &&
           ::setsockopt(handle_, SOL_SOCKET, SO_RXQ_OVFL, &on, sizeof on) == 0;
}

bool CBlockingSocket::SetReceiveBuffer(int bytes)
{
    // SO_RCVBUFFORCE passes the system maximum only with CAP_NET_ADMIN. Otherwise SO_RCVBUF asks
    // again and the kernel caps the size.
    return ::setsockopt(handle_, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof bytes) == 0 ||
           ::setsockopt(handle_, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes) == 0;
}

long CBlockingSocket::ReceiveMessage(void* buffer, int size, DatagramDetails& details, int flags)
{
    details = DatagramDetails{};
    iovec data{buffer, static_cast<std::size_t>(size)};
    // Sized for the three items EnableReceiveDetails requests, each with the header and padding
    // that CMSG_SPACE counts.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo)) + CMSG_SPACE(sizeof(timeval)) +
                                  CMSG_SPACE(sizeof(std::uint32_t))];
    msghdr message{};
    message.msg_name = &details.from;
    message.msg_namelen = sizeof details.from;
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    // MSG_TRUNC returns the full datagram length even when only `size` bytes fit, which is how
    // callers detect an oversize datagram.
    const ssize_t received = ::recvmsg(handle_, &message, flags | MSG_TRUNC);
    if (received < 0)
        return -1;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
            in_pktinfo info;
            // Copied out because CMSG_DATA need not be aligned for the struct.
            std::memcpy(&info, CMSG_DATA(c), sizeof info);
            details.destination = info.ipi_addr;
        } else if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SO_TIMESTAMP) {
            timeval stamp;
            std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
            // For example, tv_sec 2 and tv_usec 500000 give 2500000.
            details.arrivalMicros = std::int64_t{stamp.tv_sec} * 1'000'000 + stamp.tv_usec;
        } else if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SO_RXQ_OVFL) {
            std::uint32_t drops;
            std::memcpy(&drops, CMSG_DATA(c), sizeof drops);
            details.kernelDrops = drops;
        }
    }
    return static_cast<long>(received);
}

int CBlockingSocket::ReceiveWithDetails(void* buffer, int size, DatagramDetails& details, int seconds)
{
    return ReceiveWithDetails(buffer, size, details, std::chrono::seconds(seconds));
}

int CBlockingSocket::ReceiveWithDetails(void* buffer, int size, DatagramDetails& details,
                                        std::chrono::milliseconds limit)
{
    // Code 0 keeps errno out of the time-out message.
    if (!WaitReady(POLLIN, limit))
        throw CBlockingSocketException("Receive timeout", 0);
    const long received = ReceiveMessage(buffer, size, details, 0);
    if (received < 0)
        throw CBlockingSocketException("ReceiveDatagram");
    return static_cast<int>(received);
}

std::optional<int> CBlockingSocket::ReceiveWaiting(void* buffer, int size, DatagramDetails& details)
{
    // Nothing waiting (EAGAIN) and a real error both come back as nothing.
    const long received = ReceiveMessage(buffer, size, details, MSG_DONTWAIT);
    if (received < 0)
        return std::nullopt;
    return static_cast<int>(received);
}

CBlockingSocket::WaitResult CBlockingSocket::WaitForDatagram(int wakeFd, std::optional<std::chrono::milliseconds> limit)
{
    // poll skips a negative wakeFd, so then only the socket or the limit ends the wait.
    pollfd entries[2] = {{handle_, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    // A missing limit becomes -1, which waits without end, and a zero limit returns at once.
    const int timeout = limit ? static_cast<int>(std::clamp<long long>(limit->count(), 0, 1'000'000'000)) : -1;
    const int ready = ::poll(entries, 2, timeout);
    if (ready < 0)
        return WaitResult::TimedOut; // a signal: the caller looks again
    // The socket is checked first, and revents includes POLLERR, so an error is reported as
    // Readable and the receive then reports it.
    if (entries[0].revents != 0)
        return WaitResult::Readable;
    if (entries[1].revents != 0)
        return WaitResult::Woken;
    return WaitResult::TimedOut;
}

std::optional<std::uint32_t> CBlockingSocket::KernelDropCount() const
{
    std::uint32_t info[SK_MEMINFO_VARS] = {};
    socklen_t length = sizeof info;
    // The length check ensures the kernel filled the array as far as the drops entry.
    if (::getsockopt(handle_, SOL_SOCKET, SO_MEMINFO, info, &length) != 0 ||
        length < sizeof(std::uint32_t) * (SK_MEMINFO_DROPS + 1))
        return std::nullopt;
    return info[SK_MEMINFO_DROPS];
}

int CBlockingSocket::SendDatagram(const void* data, int length, const sockaddr_in& to, int seconds)
{
    if (!WaitReady(POLLOUT, std::chrono::seconds(seconds)))
        throw CBlockingSocketException("Send timeout", 0);
    // MSG_NOSIGNAL turns a broken send into an error return instead of SIGPIPE.
    const ssize_t sent = ::sendto(handle_, data, static_cast<std::size_t>(length), MSG_NOSIGNAL,
                                  reinterpret_cast<const sockaddr*>(&to), sizeof to);
    if (sent < 0)
        throw CBlockingSocketException("SendDatagram");
    return static_cast<int>(sent);
}

bool CBlockingSocket::JoinGroup(std::uint32_t group, std::uint32_t interfaceAddress)
{
    ip_mreq request{};
    request.imr_multiaddr.s_addr = htonl(group);
    request.imr_interface.s_addr = htonl(interfaceAddress);
    return ::setsockopt(handle_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof request) == 0;
}

bool CBlockingSocket::SetMulticastInterface(std::uint32_t interfaceAddress)
{
    in_addr address{htonl(interfaceAddress)};
    return ::setsockopt(handle_, IPPROTO_IP, IP_MULTICAST_IF, &address, sizeof address) == 0;
}

bool CBlockingSocket::SetMulticastTtl(int ttl)
{
    // Only the low byte is kept, so 300 becomes 44.
    const unsigned char value = static_cast<unsigned char>(ttl);
    return ::setsockopt(handle_, IPPROTO_IP, IP_MULTICAST_TTL, &value, sizeof value) == 0;
}

std::optional<sockaddr_in> CBlockingSocket::LocalAddress() const
{
    sockaddr_in local{};
    socklen_t length = sizeof local;
    // Before a bind or first send, the port is 0.
    if (::getsockname(handle_, reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return std::nullopt;
    return local;
}

in_addr SourceAddressToward(const sockaddr_in& destination)
{
    // Connecting a datagram socket sends nothing; it only asks the routing table.
    in_addr source{};
    // A separate probe socket keeps the caller's socket unconnected.
    const int probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return source;
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (::connect(probe, reinterpret_cast<const sockaddr*>(&destination), sizeof destination) == 0 &&
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&local), &length) == 0)
        source = local.sin_addr;
    ::close(probe);
    return source;
}

sockaddr_in MakeSocketAddress(std::uint32_t address, std::uint16_t port)
{
    sockaddr_in result{};
    result.sin_family = AF_INET;
    // Both values are converted from host order to network order.
    result.sin_port = htons(port);
    result.sin_addr.s_addr = htonl(address);
    return result;
}

} // namespace tembrel

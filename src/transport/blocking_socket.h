#pragma once
// One IPv4 datagram socket whose every operation blocks the calling worker, receiving and
// sending for at most a number of whole seconds. Every failure, a time-out included, throws
// a CBlockingSocketException naming the operation. Used by one thread only.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include <netinet/in.h>
#include <sys/socket.h>

namespace tembrel {

class CBlockingSocketException {
public:
    // Reads errno as the error code; pass `errorCode` to record another one.
    explicit CBlockingSocketException(std::string operation);
    CBlockingSocketException(std::string operation, int errorCode);

    // "<operation> error #<code>", or "<operation> error" when the code is 0; cut to
    // max - 1 characters and terminated. Always true.
    bool GetErrorMessage(char* buffer, unsigned max) const;
    std::string ErrorMessage() const;

    int errorCode = 0;
    std::string operation;
};

// What the kernel tells about one received datagram once EnableReceiveDetails() has asked.
struct DatagramDetails {
    sockaddr_in from{};
    in_addr destination{};         // the datagram's destination address; 0.0.0.0 when not told
    std::int64_t arrivalMicros = 0; // the kernel's arrival time, µs since the epoch; 0 when not told
    // The socket's cumulative count of datagrams the kernel dropped (wraps at 2^32); the
    // kernel leaves it out while the count is 0.
    std::optional<std::uint32_t> kernelDrops;
};

class CBlockingSocket {
public:
    CBlockingSocket() = default;
    CBlockingSocket(const CBlockingSocket&) = delete;
    CBlockingSocket& operator=(const CBlockingSocket&) = delete;
    ~CBlockingSocket(); // closes a socket the owner left open

    void Create(int type = SOCK_DGRAM);   // throws "Create"
    void Bind(const sockaddr_in& address); // throws "Bind"
    void Close();                          // throws "Close" when there is no socket or it fails
    void CloseQuietly();                   // never throws

    // Waits at most `seconds` to become readable, then receives one datagram of at most
    // `size` bytes. A longer datagram is a failed receive (EMSGSIZE) and returns nothing.
    // Throws "Receive timeout" or "ReceiveDatagram".
    int ReceiveDatagram(void* buffer, int size, sockaddr_in& from, int seconds);

    // Asks for a receive buffer of `bytes` (beyond the system's limit where the process may);
    // false, with errno set, when the system refuses.
    bool SetReceiveBuffer(int bytes);

    // Asks the kernel to report the destination address, arrival time and the socket's drop
    // count with each datagram. False, with errno set, when the system refuses one of them.
    bool EnableReceiveDetails();
    // Waits as ReceiveDatagram does, then receives one datagram and its details. Returns the
    // datagram's own length: when that exceeds `size`, only `size` bytes were stored and the
    // rest is gone. Throws "Receive timeout" or "ReceiveDatagram".
    int ReceiveWithDetails(void* buffer, int size, DatagramDetails& details, int seconds);
    // The same, waiting at most `limit`.
    int ReceiveWithDetails(void* buffer, int size, DatagramDetails& details, std::chrono::milliseconds limit);
    // The same without waiting: nothing when no datagram is waiting.
    std::optional<int> ReceiveWaiting(void* buffer, int size, DatagramDetails& details);

    enum class WaitResult { Readable, Woken, TimedOut };
    // Waits until a datagram (or an error) waits, `wakeFd` (an eventfd or pipe end; -1 for
    // none) is readable, or `limit` has passed (nothing: no limit). Readable wins over Woken,
    // so that a wake never holds up what has arrived.
    WaitResult WaitForDatagram(int wakeFd, std::optional<std::chrono::milliseconds> limit);
    // The socket's cumulative count of dropped datagrams, asked now; nothing when the system
    // cannot tell.
    std::optional<std::uint32_t> KernelDropCount() const;

    // Waits at most `seconds` to become writable, then sends. Throws "Send timeout" or
    // "SendDatagram".
    int SendDatagram(const void* data, int length, const sockaddr_in& to, int seconds);

    // Joins IPv4 group `group` on interface `interfaceAddress` (both host order). False, with
    // errno set, when the system refuses.
    bool JoinGroup(std::uint32_t group, std::uint32_t interfaceAddress);

    // For sending to a group: the outgoing interface (host order) and the TTL.
    bool SetMulticastInterface(std::uint32_t interfaceAddress);
    bool SetMulticastTtl(int ttl);

    // The address and port the socket is bound to (after a first send, the port the system
    // chose); nothing when the system cannot tell.
    std::optional<sockaddr_in> LocalAddress() const;

    int Handle() const { return handle_; }

private:
    static constexpr int NoSocket = -1;
    // 1 readable, 0 time-out; waits through signals.
    bool WaitReady(short events, std::chrono::milliseconds limit) const;
    // One recvmsg with `flags`; -1 with errno set when it fails.
    long ReceiveMessage(void* buffer, int size, DatagramDetails& details, int flags);

    int handle_ = NoSocket;
};

// The address of this machine that a datagram to `destination` leaves from, as the routing
// table chooses it; 0.0.0.0 when there is no route.
in_addr SourceAddressToward(const sockaddr_in& destination);

// An IPv4 socket address from host-order address and port.
sockaddr_in MakeSocketAddress(std::uint32_t address, std::uint16_t port);

} // namespace tembrel

#pragma once
// One IPv4 datagram socket whose every operation blocks the calling worker, receiving and
// sending for at most a number of whole seconds. Every failure, a time-out included, throws
// a CBlockingSocketException naming the operation. Used by one thread only.

#include <cstdint>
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

    // Waits at most `seconds` to become writable, then sends. Throws "Send timeout" or
    // "SendDatagram".
    int SendDatagram(const void* data, int length, const sockaddr_in& to, int seconds);

    // Joins IPv4 group `group` on interface `interfaceAddress` (both host order). False, with
    // errno set, when the system refuses.
    bool JoinGroup(std::uint32_t group, std::uint32_t interfaceAddress);

    // For sending to a group: the outgoing interface (host order) and the TTL.
    bool SetMulticastInterface(std::uint32_t interfaceAddress);
    bool SetMulticastTtl(int ttl);

    int Handle() const { return handle_; }

private:
    static constexpr int NoSocket = -1;
    // 1 readable, 0 time-out; waits through signals.
    bool WaitReady(short events, int seconds) const;

    int handle_ = NoSocket;
};

// An IPv4 socket address from host-order address and port.
sockaddr_in MakeSocketAddress(std::uint32_t address, std::uint16_t port);

} // namespace tembrel

#pragma once
// One IPv4 TCP connection on a non-blocking descriptor: a connect that is started and then
// finished once the socket is writable (so the caller waits for it in poll together with its
// own wake-up, and a stop never waits for it), reads of what has arrived, and sends that take
// what the kernel takes. TCP_NODELAY is on: a message goes out when it is sent. Every failure
// is an errno value kept on the object (Error()). Used by one thread only.

#include <chrono>
#include <cstddef>
#include <cstdint>

#include <netinet/in.h>

namespace tembrel {

class CTcpSocket {
public:
    CTcpSocket() = default;
    // Takes over `connectedFd`, a connection the listener accepted.
    explicit CTcpSocket(int connectedFd);
    ~CTcpSocket(); // Close()
    CTcpSocket(CTcpSocket&& other) noexcept;
    CTcpSocket& operator=(CTcpSocket&& other) noexcept;
    CTcpSocket(const CTcpSocket&) = delete;
    CTcpSocket& operator=(const CTcpSocket&) = delete;

    enum class ConnectStart { Connected, InProgress, Failed };
    // Closes what is open, then creates a socket (bound to `local` first when its address or
    // port is set) and starts connecting to `to`. InProgress: wait until Fd() is writable,
    // then call FinishConnect. Failed: Error() says why, and nothing stays open.
    ConnectStart StartConnect(const sockaddr_in& to, const sockaddr_in& local = {});
    // After the socket became writable (or hung up) during a connect: true when connected;
    // otherwise Error() says why and nothing stays open.
    bool FinishConnect();

    // What one Receive saw.
    enum class ReceiveEnd { Data, Nothing, Closed, Failed };
    // Reads at most `limit` (> 0) bytes of what has arrived without waiting; `count` is how many.
    // Closed: the peer has ended its side (end of stream). Failed: Error() says why
    // (ECONNRESET: the peer reset the connection).
    ReceiveEnd Receive(std::uint8_t* buffer, std::size_t limit, std::size_t& count);

    // Sends what the kernel takes of `length` bytes now, without waiting: 0 when it has no
    // room. -1 when the connection failed (Error() says why). Never raises SIGPIPE.
    long Send(const std::uint8_t* data, std::size_t length);

    // Closes the connection the orderly way (the peer reads end of stream).
    void Close();
    // Closes it with a reset (SO_LINGER 0): the peer's next read fails with ECONNRESET.
    void Abort();

    bool IsOpen() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    int Error() const { return error_; }
    // The connection's own address and the peer's (zero when not known).
    const sockaddr_in& LocalAddress() const { return local_; }
    const sockaddr_in& PeerAddress() const { return peer_; }

private:
    void Fail(int error); // closes, keeps `error`
    void LearnAddresses();

    int fd_ = -1;
    int error_ = 0;
    sockaddr_in local_{};
    sockaddr_in peer_{};
};

// What ended a wait on one descriptor and a wake-up descriptor.
enum class WaitEnd { Ready, Woken, TimedOut };
// Waits until `fd` has one of `events` (or hangs up), `wakeFd` (-1: none) is readable, or
// `timeout` has passed. Ready wins over Woken.
WaitEnd WaitForDescriptor(int fd, short events, int wakeFd, std::chrono::milliseconds timeout);

} // namespace tembrel

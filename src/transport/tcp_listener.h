#pragma once
// A listening IPv4 TCP socket on a non-blocking descriptor: the caller waits for Fd() to be
// readable in its own poll, then takes each waiting connection with Accept. Failures are
// errno values kept on the object (Error()). Used by one thread only.

#include "transport/tcp_socket.h"

#include <optional>

#include <netinet/in.h>

namespace tembrel {

class CTcpListener {
public:
    CTcpListener() = default;
    ~CTcpListener(); // Close()
    CTcpListener(const CTcpListener&) = delete;
    CTcpListener& operator=(const CTcpListener&) = delete;

    // Listens on `local` (address 0: every interface; port 0: one the system chooses), with
    // room for `backlog` connections the system has completed and Accept has not taken yet.
    // False when the system refuses (EADDRINUSE: the port is taken); nothing stays open then.
    bool Listen(const sockaddr_in& local, int backlog);
    // The next completed connection, without waiting; nothing when none waits or the system
    // refused one (Error() then says why: EMFILE when the process has no descriptor left).
    std::optional<CTcpSocket> Accept();
    void Close();

    bool IsOpen() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    int Error() const { return error_; }
    // Where it listens (the port the system chose when asked for 0).
    const sockaddr_in& LocalAddress() const { return local_; }

private:
    int fd_ = -1;
    int error_ = 0;
    sockaddr_in local_{};
};

} // namespace tembrel

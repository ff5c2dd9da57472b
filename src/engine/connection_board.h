#pragma once
// What a TCP port's window needs to know of its connections, and the one choice it makes
// for them: the client's state for its caption, the server's clients for the quick-send
// drop-down, and where the server's sends go.
//
// Threads: the port's worker writes the state and posts UM_CONNECTION_CHANGED after each
// change; the user-interface thread (or anyone) reads it whole at any time. The send target
// is set by the user-interface thread and read by the worker at each send.

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include <netinet/in.h>

namespace tembrel {

enum class ConnectionPhase : int {
    Idle,       // not started yet, or stopped
    Connecting, // client: a connect is under way
    Connected,  // client: connected to `peer`
    Waiting,    // client: the last try failed or the connection ended; the next try is due later
    Listening,  // server: accepting clients
    Failed,     // server: could not listen (the port has stopped)
};

// Why a connection ended or could not be made: an errno value (ECONNREFUSED, ECONNRESET, ...)
// or one of these.
enum ConnectionReason : int {
    ReasonNone = 0,
    ReasonPeerClosed = -1,  // the peer ended the connection the orderly way
    ReasonStalled = -2,     // the peer took nothing for the stall limit: cut off
    ReasonClientLimit = -3, // the server already serves as many clients as it may
};

struct ConnectionStatus {
    ConnectionPhase phase = ConnectionPhase::Idle;
    int reason = ReasonNone; // of the last failure or end
    sockaddr_in peer{};      // client: the server it connects to
    std::size_t clients = 0; // server: clients connected now
    std::uint64_t clientsRefused = 0;  // server: turned away at the limit
    std::uint64_t clientsStalled = 0;  // server: cut off for not reading
    std::uint64_t losses = 0;          // client: connects that failed and connections that ended
    std::uint64_t changes = 0;         // counts every change, so a reader can tell it missed none
};

class ConnectionBoard {
public:
    // Worker.
    void SetPhase(ConnectionPhase phase, int reason = ReasonNone, const sockaddr_in& peer = {});
    void ClientJoined(const sockaddr_in& client);
    void ClientLeft(const sockaddr_in& client, bool stalled);
    void ClientRefused();

    // Any thread.
    ConnectionStatus Status() const;
    std::vector<sockaddr_in> Clients() const; // in the order they connected

    // Where a server's sends go: one client, or every client (nothing).
    void SetSendTarget(std::optional<sockaddr_in> client);
    std::optional<sockaddr_in> SendTarget() const;

private:
    mutable std::mutex lock_;
    ConnectionStatus status_;
    std::vector<sockaddr_in> clients_;
    std::optional<sockaddr_in> target_;
};

// Whether two IPv4 socket addresses name the same address and port.
bool SameEndpoint(const sockaddr_in& a, const sockaddr_in& b);

} // namespace tembrel

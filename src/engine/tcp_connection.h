#pragma once
// One TCP connection of a port: the stream it receives framed into messages, the messages
// queued for it going out as fast as the peer takes them, and a stall clock of its own, so
// that a peer that stops reading holds up nothing but itself. A message is shown as sent once
// the kernel has taken all of it, or, when the connection gives up on it, with what it took.
// The port's conversation hears of what the connection receives (see StreamPiece) and of each
// message of the user's that the kernel took whole, which starts its reply clock.
//
// Used by the port's worker thread only.

#include "engine/conversation.h"
#include "engine/port_counters.h"
#include "engine/stream_piece.h"
#include "engine/tcp_port_output.h"
#include "transport/tcp_socket.h"

#include <chrono>
#include <deque>
#include <span>

namespace tembrel {

class TcpConnection {
public:
    using Clock = std::chrono::steady_clock;

    // `conversation` outlives the connection.
    TcpConnection(CTcpSocket socket, Clock::time_point now, Conversation& conversation);

    const sockaddr_in& Local() const { return socket_.LocalAddress(); }
    const sockaddr_in& Peer() const { return socket_.PeerAddress(); }
    int Fd() const { return socket_.Fd(); }
    // What to wait for (poll's flags, which epoll shares): input when `input` (0 with neither:
    // leave the connection out), and room to send while messages wait.
    short PollEvents(bool input) const;

    // Reads what has arrived (a bounded amount, so that other connections get their turn, and
    // no more than `out` takes), handing pieces on as they fill or come due. False once the stream has ended: Reason()
    // says how (ReasonPeerClosed, or the system's errno).
    bool TakeInput(TcpPortOutput& out, Clock::time_point now);
    // Hands on a piece that is due by now.
    void HandOnDue(TcpPortOutput& out, Clock::time_point now);

    // Queues a message; false (nothing queued) when too many already wait. A message of the
    // user's `awaitsReply`; an automatic reply does not, and the piece that asked for it is
    // handed on first, so that a request is shown before its reply.
    bool Queue(const MessageRecord& record, bool awaitsReply, TcpPortOutput& out);
    // Sends what waits, as far as the kernel takes it. False when the connection failed
    // (Reason() says why).
    bool Flush(TcpPortOutput& out, Clock::time_point now);
    bool Sending() const { return !waiting_.empty(); }
    // Messages wait and the peer took nothing of them for StallLimit.
    bool Stalled(Clock::time_point now) const;
    // Hands every waiting message on as sent, with what the kernel took of it.
    void GiveUpSends(TcpPortOutput& out);

    // The earliest time something is due: an open piece, or the stall limit while sending.
    Clock::time_point NextDue(Clock::time_point otherwise) const;

    // Ends the connection: hands on the open piece and what waits to be sent, then closes it
    // the orderly way, or with a reset.
    void End(TcpPortOutput& out, bool reset);

    int Reason() const { return reason_; }

    // A sending connection gives up after the peer took nothing for this long.
    static constexpr std::chrono::milliseconds StallLimit{1000};
    // At most this many messages wait for one connection.
    static constexpr std::size_t QueueLimit = 256;

private:
    struct Outgoing {
        MessageRecord record;
        bool awaitsReply;
        std::size_t taken = 0;
    };
    void Sent(TcpPortOutput& out, Outgoing& message);
    void HandOnPiece(TcpPortOutput& out);
    // Frames `data`, received at `now`, into pieces, handing on each that fills.
    void Gather(std::span<const std::uint8_t> data, TcpPortOutput& out, Clock::time_point now);

    CTcpSocket socket_;
    Conversation& conversation_;
    StreamPiece piece_;
    std::deque<Outgoing> waiting_;
    Clock::time_point lastProgress_;
    int reason_ = 0;
};

// Queues each automatic reply that is due, its fields stamped, on the connection that
// `connectionTo(peer)` finds for the peer it answers (nullptr: gone); one with nowhere to go
// or no room is dropped and counted.
template <class ConnectionTo>
void QueueDueReplies(Conversation& conversation, PortCounters& counters, TcpPortOutput& out, ConnectionTo&& connectionTo)
{
    MessageRecord reply;
    while (conversation.TakeDueReply(std::chrono::steady_clock::now(), reply)) {
        conversation.BeforeSend(reply);
        TcpConnection* const connection = connectionTo(reply.sender);
        if (!connection || !connection->Queue(reply, false, out))
            PortCounters::Add(counters.autoRepliesDropped);
    }
}

// The wait before the `attempt`th reconnect (0 first): 0.5 s, 1 s, 2 s, then 4 s and 5 s.
std::chrono::milliseconds ReconnectDelay(int attempt);

} // namespace tembrel

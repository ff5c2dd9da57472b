/*
 * Implements TcpConnection and the reconnect delay. Bytes read in TakeInput go through Gather into
 * piece_, which hands each finished piece to the output. Messages queued in waiting_ leave front
 * first in Flush, which reports each one once the kernel has taken it whole. lastProgress_ is
 * shared by Queue, Flush, Stalled and NextDue and drives the stall clock.
 */
#include "engine/tcp_connection.h"

#include "engine/connection_board.h"
#include "engine/real_time.h"

#include <algorithm>
#include <cstring>
#include <poll.h>
#include <vector>

namespace tembrel {
namespace {

// Read at most this much from one connection per pass: the others' turn comes soon.
constexpr std::size_t ReadBudgetPerPass = 256u << 10;
constexpr std::chrono::milliseconds FirstReconnectDelay{500};
constexpr std::chrono::milliseconds LongestReconnectDelay{5000};

} // namespace

TcpConnection::TcpConnection(CTcpSocket socket, Clock::time_point now, Conversation& conversation)
    : socket_(std::move(socket)), conversation_(conversation), piece_(socket_.PeerAddress(), &conversation),
      lastProgress_(now)
{
}

short TcpConnection::PollEvents(bool input) const
{
    return static_cast<short>((input ? POLLIN : 0) | (Sending() ? POLLOUT : 0));
}

void TcpConnection::HandOnPiece(TcpPortOutput& out)
{
    piece_.HandOn([&](const MessageRecord& record) { out.Message(record, Local(), Peer()); });
}

bool TcpConnection::TakeInput(TcpPortOutput& out, Clock::time_point now)
{
    // Many messages' worth at once: a fast stream costs few calls.
    thread_local std::vector<std::uint8_t> chunk(TcpPortOutput::ReceiveChunk);
    // The loop ends when the per-pass budget is used up or the output stops taking input; whatever
    // is still unread stays in the kernel for a later pass, and the call still returns true.
    for (std::size_t read = 0; read < ReadBudgetPerPass && out.TakesInput();) {
        std::size_t count = 0;
        switch (socket_.Receive(chunk.data(), chunk.size(), count)) {
        case CTcpSocket::ReceiveEnd::Data:
            Gather({chunk.data(), count}, out, now);
            read += count;
            continue;
        case CTcpSocket::ReceiveEnd::Nothing:
            return true;
        case CTcpSocket::ReceiveEnd::Closed:
            reason_ = ReasonPeerClosed;
            return false;
        case CTcpSocket::ReceiveEnd::Failed:
            reason_ = socket_.Error();
            return false;
        }
    }
    return true;
}

void TcpConnection::Gather(std::span<const std::uint8_t> data, TcpPortOutput& out, Clock::time_point now)
{
    while (!data.empty()) {
        // A piece that came due before these bytes arrived is handed on first, so the new bytes
        // start a fresh piece instead of joining a stale one.
        if (piece_.Due(now))
            HandOnPiece(out);
        // Data larger than the piece's room is split over several passes of the loop, each pass
        // filling the current piece as far as it goes.
        const std::size_t count = std::min(data.size(), piece_.RoomSize());
        std::memcpy(piece_.Room(), data.data(), count);
        piece_.Took(count, now);
        data = data.subspan(count);
    }
}

void TcpConnection::HandOnDue(TcpPortOutput& out, Clock::time_point now)
{
    if (piece_.Due(now))
        HandOnPiece(out);
}

bool TcpConnection::Queue(const MessageRecord& record, bool awaitsReply, TcpPortOutput& out)
{
    if (waiting_.size() >= QueueLimit)
        return false;
    if (!awaitsReply)
        HandOnPiece(out);
    if (waiting_.empty())
        lastProgress_ = Clock::now(); // the stall clock runs from the first waiting message
    waiting_.push_back({record, awaitsReply});
    return true;
}

void TcpConnection::Sent(TcpPortOutput& out, Outgoing& message)
{
    MessageRecord& record = message.record;
    // For example, a record of length 100 of which the kernel took 60 is shown with length 60 and
    // unwritten 40.
    record.unwritten = static_cast<std::uint16_t>(record.length - message.taken);
    record.length = static_cast<std::uint16_t>(message.taken);
    record.SetType(RecordType::Sent);
    record.sender = Peer();
    record.arrivalMicros = RealTimeMicros();
    out.Message(record, Local(), Peer());
}

bool TcpConnection::Flush(TcpPortOutput& out, Clock::time_point now)
{
    while (!waiting_.empty()) {
        Outgoing& message = waiting_.front();
        const std::size_t left = message.record.length - message.taken;
        // A zero-length message skips Send entirely and counts as sent straight away.
        const long n = left == 0 ? 0 : socket_.Send(message.record.payload.data() + message.taken, left);
        if (n < 0) {
            reason_ = socket_.Error();
            return false;
        }
        if (n > 0) {
            message.taken += static_cast<std::size_t>(n);
            lastProgress_ = now;
        }
        // A short write leaves the message at the front with its progress kept, so the next Flush
        // resumes at the exact byte.
        if (message.taken < message.record.length)
            return true; // the kernel has no more room now
        if (message.awaitsReply)
            conversation_.Sent(now, Peer());
        // What comes after a message that was sent is its answer: a message of its own,
        // however soon it comes, when received messages are looked at whole.
        if (conversation_.WatchesReceived())
            piece_.StartAfresh();
        // The record is reported while it is still the front element, because `message` refers
        // into waiting_.
        Sent(out, message);
        waiting_.pop_front();
    }
    return true;
}

bool TcpConnection::Stalled(Clock::time_point now) const { return Sending() && now - lastProgress_ >= StallLimit; }

void TcpConnection::GiveUpSends(TcpPortOutput& out)
{
    for (Outgoing& message : waiting_)
        Sent(out, message);
    waiting_.clear();
}

TcpConnection::Clock::time_point TcpConnection::NextDue(Clock::time_point otherwise) const
{
    Clock::time_point due = otherwise;
    if (piece_.Open())
        due = std::min(due, piece_.DueAt());
    if (Sending())
        due = std::min(due, lastProgress_ + StallLimit);
    return due;
}

void TcpConnection::End(TcpPortOutput& out, bool reset)
{
    // The open piece is handed on before the waiting sends, so received data is shown before the
    // sends that are given up.
    HandOnPiece(out);
    GiveUpSends(out);
    if (reset)
        socket_.Abort();
    else
        socket_.Close();
}

std::chrono::milliseconds ReconnectDelay(int attempt)
{
    auto delay = FirstReconnectDelay;
    // The doubling stops once the delay reaches the cap: attempt 3 gives 4000 ms, and attempt 4
    // doubles to 8000 ms, which the min trims to 5000 ms.
    for (int i = 0; i < attempt && delay < LongestReconnectDelay; ++i)
        delay *= 2;
    return std::min(delay, LongestReconnectDelay);
}

} // namespace tembrel

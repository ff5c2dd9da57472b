#pragma once
// Where a TCP port's worker hands what its connections carry: messages are counted,
// recorded with the connection's real addresses and shown; connection events (connects,
// ends, refusals) are recorded and shown as lines of their own, never counted as messages.
//
// An event is never lost on the way to the display: when the display has no room, it is
// held and handed on at a later pass, and the messages that come meanwhile, which would
// otherwise pass it, are dropped (counted, as a full display drops them anyway).
//
// Used by the port's worker thread only.

#include "engine/port_engine.h"

#include <chrono>
#include <deque>

namespace tembrel {

class TcpPortOutput {
public:
    explicit TcpPortOutput(PortEngine& engine) : engine_(engine), capture_(engine) {}

    // A message of the connection between `local` and `peer`; its direction is its type's.
    void Message(const MessageRecord& record, const sockaddr_in& local, const sockaddr_in& peer);
    // An event of the connection between `local` and `peer` (`local` may be empty where no
    // connection came about); `direction` says which side acted; `reason`: ConnectionReason.
    void Event(RecordType type, CaptureDirection direction, const sockaddr_in& local, const sockaddr_in& peer,
               int reason = 0);

    // Each pass of the worker: lets go of a recording that has ended, hands held events on.
    void Pass();
    // How long the worker may wait before its next pass: short while events are held, or while
    // input is held back.
    std::chrono::milliseconds WaitLimit(std::chrono::milliseconds wanted) const;

    // The most a connection reads at once.
    static constexpr std::size_t ReceiveChunk = 64u << 10;
    // Whether a connection may read ReceiveChunk now. A recording without room for it holds
    // the streams back (their senders wait, as TCP lets them) rather than lose what they send.
    bool TakesInput();

    PortEngine& Engine() { return engine_; }

private:
    bool HandOnHeld(); // true when nothing is held any more

    PortEngine& engine_;
    PortEngine::CaptureLink capture_;
    std::deque<MessageRecord> held_;
    bool inputHeld_ = false;
};

} // namespace tembrel

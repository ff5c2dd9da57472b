#pragma once
// A port's talk with a device, as its worker sees it: the one home of the per-message hooks
// that every worker calls, whatever its transport.
//   BeforeSend  stamps the counter and the checksum into each message as it goes out;
//   Sent        starts the reply clock of a message the user sent to a peer;
//   Arrived     the first bytes of a received piece came from a peer: each message waiting
//               for that peer's answer has its reply time;
//   Growing     a received message so far (stream data as it comes): the first reply rule
//               that matches queues its reply, so a reply never waits for the stream to go
//               quiet; once a rule fired, the caller stops asking for that message;
//   Received    a whole received message: its checksum is checked (a failure marks it), its
//               sequence number watched (each peer's numbers on their own), the watch pattern
//               counted, and the reply rules tried unless one fired for it while it grew;
//   TakeDueReply / NextDue / ExpireWaits  what the worker does when its time comes.
// Times are the worker's monotonic clock when the bytes left or arrived.
//
// Owned and used by the worker thread only; it reads the port's talk settings again whenever
// ApplySettings changed them, and writes the port's counters and reply times.

#include "engine/byte_pattern.h"
#include "engine/message_record.h"
#include "engine/port_settings.h"
#include "engine/sequence_check.h"

#include <chrono>
#include <deque>
#include <optional>
#include <vector>

namespace tembrel {

class PortEngine;

class Conversation {
public:
    using Clock = std::chrono::steady_clock;
    // Replies waiting for their time; one more is counted as dropped, never queued.
    static constexpr std::size_t MaxWaitingReplies = 16;
    // Sent messages waiting for data; the oldest beyond this count as not answered.
    static constexpr std::size_t MaxWaitingSends = 256;
    // Peers whose sequence numbers are watched; beyond this many the first one seen is
    // forgotten, and starts afresh should it come again.
    static constexpr std::size_t MaxSequencePeers = 256;

    // A port that sends and receives (its kind's row) times the answers to what it sends.
    explicit Conversation(PortEngine& engine);

    // Takes settings that ApplySettings changed (one atomic load when nothing changed).
    void Refresh();
    // Received data must be looked at as whole messages.
    bool WatchesReceived() const { return settings_.WatchesReceived(); }

    void BeforeSend(MessageRecord& record);
    // `to` and `from`: the peer (EmptySender() on a serial line).
    void Sent(Clock::time_point left, const sockaddr_in& to);
    void Arrived(Clock::time_point at, const sockaddr_in& from);
    // `record` is a whole received message (a datagram, or a stream's message that ended); a
    // reply goes to its sender.
    void Received(MessageRecord& record, Clock::time_point at, bool replied = false);
    // True when a rule matched `message`, a message from `from` so far.
    bool Growing(std::span<const std::uint8_t> message, const sockaddr_in& from, Clock::time_point at);

    // When the worker must next act: a reply is due or a wait for an answer runs out.
    std::optional<Clock::time_point> NextDue() const;
    // A reply due at `now`, ready to send (fields not yet stamped: see BeforeSend); its
    // `sender` is where it goes.
    bool TakeDueReply(Clock::time_point now, MessageRecord& out);
    // Counts as not answered the sent messages that waited longer than the timeout.
    void ExpireWaits(Clock::time_point now);

private:
    struct Rule {
        BytePattern pattern;
        MatchPlace place;
        MessageRecord reply;
        std::chrono::milliseconds delay;
    };
    struct WaitingReply {
        Clock::time_point due;
        MessageRecord record;
    };
    struct WaitingSend {
        Clock::time_point left;
        sockaddr_in to;
    };
    struct PeerSequence {
        sockaddr_in peer;
        SequenceCheck check;
    };
    SequenceCheck& SequenceOf(const sockaddr_in& peer);

    PortEngine& engine_;
    const bool timesReplies_;
    unsigned seenVersion_ = ~0u;
    TalkSettings settings_;
    std::vector<Rule> rules_;
    std::optional<BytePattern> watch_;
    std::deque<PeerSequence> sequences_; // in the order the peers were first seen
    std::uint32_t counter_ = 0;
    bool Reply(std::span<const std::uint8_t> message, const sockaddr_in& to, Clock::time_point at);
    std::deque<WaitingReply> replies_; // in order of their due times
    std::deque<WaitingSend> sends_;    // sent, not yet answered, oldest first
};

} // namespace tembrel

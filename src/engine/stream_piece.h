#pragma once
// A stream (a serial line, a TCP connection) framed as messages: what arrives is gathered
// into one record, handed on once it is as old as the continuation gap or full. A piece that
// starts within the gap of the data before it continues that message (a Continuation
// record); one that starts later begins a new message (Received), and so does the first
// piece (what waited in a line when it opened, what a peer sends as it connects).
//
// A port that talks to a device gives its Conversation, which hears of each piece's first
// bytes (Arrived), of a message so far (Growing) and of a whole message (Received, which may
// mark it) before it is handed on. While the conversation looks at received messages whole, a
// piece is handed on only once the stream has been quiet for the gap (or it is full).
//
// Used by one worker thread.

#include "engine/engine_limits.h"
#include "engine/message_record.h"

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace tembrel {

class Conversation;

class StreamPiece {
public:
    using Clock = std::chrono::steady_clock;

    // `sender`: the records' sender (the peer of a connection). `conversation`, when given,
    // outlives this.
    explicit StreamPiece(const sockaddr_in& sender = EmptySender(), Conversation* conversation = nullptr);

    std::uint8_t* Room() { return record_.payload.data() + record_.length; }
    std::size_t RoomSize() const { return MaxPayload - record_.length; }
    // `count` bytes were put into Room() at `now`.
    void Took(std::size_t count, Clock::time_point now);

    bool Open() const { return record_.length != 0; }
    bool Due(Clock::time_point now) const { return Open() && (RoomSize() == 0 || now >= due_); }
    // When the open piece is due; meaningful only while Open().
    Clock::time_point DueAt() const { return due_; }

    // Hands the open piece, if there is one, to `deliver(const MessageRecord&)`.
    template <class Deliver>
    void HandOn(Deliver&& deliver)
    {
        if (!Open())
            return;
        Finish();
        deliver(static_cast<const MessageRecord&>(record_));
        record_.length = 0;
    }

    // The next data begins a message of its own, however soon it comes.
    void StartAfresh() { afresh_ = true; }

private:
    // The conversation's look at the piece before it is handed on.
    void Finish();

    MessageRecord record_;
    Clock::time_point lastData_{};
    Clock::time_point due_{};
    bool afresh_ = true;
    Conversation* conversation_;
    bool replied_ = false; // a reply rule fired for the message so far
};

} // namespace tembrel

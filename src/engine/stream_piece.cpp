/*
 * Gathers stream bytes into one record: a piece's first bytes choose its type, stamp its time and
 * set its due time, and later bytes only extend it. Finish lets the conversation judge the whole
 * message before HandOn passes it on and empties the record.
 */
#include "engine/stream_piece.h"

#include "engine/conversation.h"
#include "engine/real_time.h"

namespace tembrel {

StreamPiece::StreamPiece(const sockaddr_in& sender, Conversation* conversation) : conversation_(conversation)
{
    record_.sender = sender;
}

void StreamPiece::Took(std::size_t count, Clock::time_point now)
{
    if (record_.length == 0) {
        // Bytes that start no later than the gap after the last data join as a Continuation; after
        // StartAfresh they always begin a Received message.
        const bool joins = !afresh_ && now - lastData_ <= SerialContinuationGap;
        record_.SetType(joins ? RecordType::Continuation : RecordType::Received);
        due_ = now + SerialContinuationGap;
        afresh_ = false;
        record_.arrivalMicros = RealTimeMicros();
        record_.marks = 0;
        if (conversation_)
            conversation_->Arrived(now, record_.sender);
    }
    record_.length = static_cast<std::uint16_t>(record_.length + count);
    lastData_ = now;
    if (conversation_ && conversation_->WatchesReceived()) {
        // While whole messages are watched, each new byte pushes the due time back, so the piece
        // is handed on only after a quiet gap.
        due_ = now + SerialContinuationGap;
        if (record_.Is(RecordType::Received) && !replied_)
            replied_ = conversation_->Growing({record_.payload.data(), record_.length}, record_.sender, now);
    }
}

void StreamPiece::Finish()
{
    // A full piece may be cut in the middle of a message: it is not checked as a whole one.
    if (conversation_ && conversation_->WatchesReceived() && record_.Is(RecordType::Received) && RoomSize() != 0)
        conversation_->Received(record_, lastData_, replied_);
    replied_ = false;
}

} // namespace tembrel

#include "engine/stream_piece.h"

#include "engine/real_time.h"

namespace tembrel {

StreamPiece::StreamPiece(Clock::time_point lastData, const sockaddr_in& sender) : lastData_(lastData)
{
    record_.sender = sender;
}

void StreamPiece::Took(std::size_t count, Clock::time_point now)
{
    if (record_.length == 0) {
        const bool joins = !afresh_ && now - lastData_ <= SerialContinuationGap;
        record_.SetType(joins ? RecordType::Continuation : RecordType::Received);
        due_ = now + SerialContinuationGap;
        afresh_ = false;
        record_.arrivalMicros = RealTimeMicros();
    }
    record_.length = static_cast<std::uint16_t>(record_.length + count);
    lastData_ = now;
}

} // namespace tembrel

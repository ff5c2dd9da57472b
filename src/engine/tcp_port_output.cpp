#include "engine/tcp_port_output.h"

#include "engine/real_time.h"

#include <algorithm>
#include <cstring>

namespace tembrel {
namespace {

// Events held while the display is full; more than this many (a connect storm during a
// stalled display) are not shown, though still recorded.
constexpr std::size_t HeldEventLimit = 4096;

} // namespace

void TcpPortOutput::Message(const MessageRecord& record, const sockaddr_in& local, const sockaddr_in& peer)
{
    const bool sent = record.Is(RecordType::Sent);
    PortCounters::Add(sent ? engine_.Counters().sent : engine_.Counters().received);
    if (sent)
        capture_.Record(record, CaptureDirection::Outbound, local, peer);
    else
        capture_.Record(record, CaptureDirection::Inbound, peer, local);
    if (HandOnHeld())
        engine_.ToDisplay(record);
    else
        PortCounters::Add(engine_.Counters().droppedDisplay);
}

void TcpPortOutput::Event(RecordType type, CaptureDirection direction, const sockaddr_in& local,
                          const sockaddr_in& peer, int reason)
{
    MessageRecord record;
    record.SetType(type);
    record.sender = peer;
    record.arrivalMicros = RealTimeMicros();
    record.length = sizeof reason;
    std::memcpy(record.payload.data(), &reason, sizeof reason);
    const bool outbound = direction == CaptureDirection::Outbound;
    capture_.Record(record, direction, outbound ? local : peer, outbound ? peer : local);
    if (held_.size() < HeldEventLimit)
        held_.push_back(record);
    HandOnHeld();
}

bool TcpPortOutput::HandOnHeld()
{
    while (!held_.empty() && engine_.TryDisplay(held_.front()))
        held_.pop_front();
    return held_.empty();
}

void TcpPortOutput::Pass()
{
    capture_.Current(); // a recording that has ended is let go of, its file closed
    HandOnHeld();
}

std::chrono::milliseconds TcpPortOutput::WaitLimit(std::chrono::milliseconds wanted) const
{
    // The writer makes room within a few milliseconds.
    constexpr std::chrono::milliseconds RoomCheck{1};
    if (inputHeld_)
        wanted = std::min(wanted, RoomCheck);
    return held_.empty() ? wanted : std::min(wanted, DisplayPumpPace);
}

bool TcpPortOutput::TakesInput()
{
    inputHeld_ = !capture_.HasRoomFor(ReceiveChunk);
    return !inputHeld_;
}

} // namespace tembrel

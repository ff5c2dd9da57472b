#include "engine/conversation.h"
#include "engine/port_engine.h"
#include "engine/real_time.h"
#include "engine/stream_piece.h"
#include "engine/window_messages.h"
#include "engine/workers.h"
#include "res/string_table.h"
#include "transport/serial_identity.h"
#include "transport/serial_line.h"

#include <algorithm>
#include <chrono>
#include <poll.h>
#include <string>

namespace tembrel {
namespace {

using Clock = std::chrono::steady_clock;

// Opens `path` with the port's settings.
bool OpenLine(const PortEngine& engine, CSerialLine& line, const std::string& path)
{
    const WorkerSettings s = engine.Settings();
    constexpr int RtsDisabled = 0;
    constexpr int RtsHandshake = 2;
    return line.Open(path, s.baudRate, s.parityIndex,
                     s.flowControl == FlowControl::RtsCts ? RtsHandshake : RtsDisabled, s.stopBitsIndex, s.dataBits,
                     s.flowControl == FlowControl::XonXoff);
}

// Where a port's line is: a lost adapter is looked for by its identity, under whatever name
// it comes back; without one, at its path. The settings' path stands for the same adapter as
// long as it is unchanged, so new settings reach it under its new name too.
class LinePlace {
public:
    // Opens the device the settings name.
    bool OpenConfigured(PortEngine& engine, CSerialLine& line)
    {
        const std::string path = engine.Settings().devicePath;
        if (path == configured_ && !identity_.empty())
            return OpenByIdentity(engine, line);
        configured_ = path;
        return Open(engine, line, path);
    }
    // Opens the lost device where it is now; false while it is absent.
    bool Reopen(PortEngine& engine, CSerialLine& line)
    {
        return identity_.empty() ? OpenConfigured(engine, line) : OpenByIdentity(engine, line);
    }

private:
    bool OpenByIdentity(PortEngine& engine, CSerialLine& line)
    {
        const std::string path = FindSerialIdentity(engine.deviceTree, identity_);
        return !path.empty() && Open(engine, line, path);
    }
    bool Open(PortEngine& engine, CSerialLine& line, const std::string& path)
    {
        if (!OpenLine(engine, line, path))
            return false;
        engine.SetLineDevice(path);
        // A by-id path follows its adapter by itself.
        identity_ = IsByIdPath(engine.deviceTree, path) ? std::string() : SerialIdentity(engine.deviceTree, path);
        return true;
    }

    std::string configured_; // the settings' path the line was opened for
    std::string identity_;    // the adapter's, when it has one
};

std::chrono::milliseconds Until(Clock::time_point due, Clock::time_point now)
{
    return std::clamp(std::chrono::ceil<std::chrono::milliseconds>(due - now), std::chrono::milliseconds(0),
                      SerialPollSlice);
}

// Counts a record the line delivered or took, records it when a capture runs, and hands it
// to the display.
void Deliver(PortEngine& engine, PortEngine::CaptureLink& capture, const MessageRecord& record,
             CaptureDirection direction)
{
    PortCounters::Add(direction == CaptureDirection::Inbound ? engine.Counters().received : engine.Counters().sent);
    capture.Record(record, direction);
    engine.ToDisplay(record);
}

// Hands the open piece on, if there is one, as received.
void HandOn(PortEngine& engine, PortEngine::CaptureLink& capture, StreamPiece& piece)
{
    piece.HandOn([&](const MessageRecord& record) { Deliver(engine, capture, record, CaptureDirection::Inbound); });
}

// Takes what the line has delivered, without waiting, handing the piece on once it is due.
void TakeWaitingInput(PortEngine& engine, PortEngine::CaptureLink& capture, CSerialLine& line, StreamPiece& piece)
{
    for (;;) {
        if (piece.Due(Clock::now()))
            HandOn(engine, capture, piece);
        const int count = line.Read(piece.Room(), static_cast<int>(piece.RoomSize()));
        if (count <= 0)
            return;
        piece.Took(static_cast<std::size_t>(count), Clock::now());
    }
}

// Writes a queued message and shows as sent what the line took, marking what it did not.
// While the line takes nothing, what it delivers is still read: a device that talks while
// its input is held up would otherwise overrun the line's buffers for up to the stall limit.
void Send(PortEngine& engine, PortEngine::CaptureLink& capture, CSerialLine& line, MessageRecord& record,
          StreamPiece& piece, Conversation& conversation)
{
    conversation.BeforeSend(record);
    const int taken = line.Write(record.payload.data(), record.length, [&] {
        TakeWaitingInput(engine, capture, line, piece);
        return engine.stopRequested.load() != 0;
    });
    record.unwritten = static_cast<std::uint16_t>(record.length - taken);
    record.length = static_cast<std::uint16_t>(taken);
    record.SetType(RecordType::Sent);
    record.arrivalMicros = RealTimeMicros();
    Deliver(engine, capture, record, CaptureDirection::Outbound);
    // What comes after a message that was sent is its answer: a message of its own, however
    // soon it comes, when received messages are looked at whole.
    if (conversation.WatchesReceived())
        piece.StartAfresh();
}

// What ends the time without a device.
enum class Outcome { Reopened, StopRequested };

// The device has vanished: say so once, then try to open it again with the port's current
// settings every SerialReopenInterval (at once after a settings change, at the path the
// settings name). What is queued for sending meanwhile is dropped and never shown as sent.
Outcome AwaitDevice(PortEngine& engine, CSerialLine& line, LinePlace& place)
{
    engine.lineLostError.store(line.LostError());
    engine.lineLost.store(1);
    engine.Window().PostMessage(UM_LINE_LOST);
    line.Close();
    auto nextTry = Clock::now() + SerialReopenInterval;
    MessageRecord dropped;
    for (;;) {
        engine.lineWake.Clear();
        while (engine.serialSendQueue.Pop(dropped))
            engine.StepTaken();
        if (engine.stopRequested.load())
            return Outcome::StopRequested;
        const bool settingsChanged = engine.restartRequested.exchange(0) != 0;
        if (settingsChanged || Clock::now() >= nextTry) {
            if (settingsChanged ? place.OpenConfigured(engine, line) : place.Reopen(engine, line)) {
                engine.lineLost.store(0);
                engine.Window().PostMessage(UM_LINE_RESTORED);
                return Outcome::Reopened;
            }
            nextTry = Clock::now() + SerialReopenInterval;
        }
        pollfd wake{engine.lineWake.Fd(), POLLIN, 0};
        ::poll(&wake, 1, static_cast<int>(Until(nextTry, Clock::now()).count()));
    }
}

} // namespace

void SerialWorker(PortEngine& engine)
{
    CSerialLine line;
    MessageRecord outgoing;
    PortEngine::CaptureLink capture(engine);
    LinePlace place;
    Conversation conversation(engine);
    StreamPiece piece(EmptySender(), &conversation);
    bool openFailed = !place.OpenConfigured(engine, line);
    while (!openFailed) {
        if (engine.restartRequested.exchange(0)) {
            HandOn(engine, capture, piece);
            line.Close();
            openFailed = !place.OpenConfigured(engine, line);
            piece.StartAfresh();
            continue;
        }
        if (engine.stopRequested.load())
            break;
        capture.Current(); // a recording that has ended is let go of, its file closed
        conversation.Refresh();
        if (line.IsLost()) {
            HandOn(engine, capture, piece);
            if (AwaitDevice(engine, line, place) == Outcome::StopRequested)
                break;
            piece.StartAfresh();
            continue;
        }

        auto waitUntil = piece.Open() ? piece.DueAt() : Clock::now() + SerialPollSlice;
        if (const auto due = conversation.NextDue())
            waitUntil = std::min(waitUntil, *due);
        const auto woke = line.WaitForInput(engine.lineWake.Fd(), Until(waitUntil, Clock::now()));
        if (woke == CSerialLine::WaitResult::Woken)
            engine.lineWake.Clear(); // the flags are looked at on the next pass
        if (woke == CSerialLine::WaitResult::Readable) {
            const int count = line.Read(piece.Room(), static_cast<int>(piece.RoomSize()));
            if (count > 0)
                piece.Took(static_cast<std::size_t>(count), Clock::now());
        }
        if (piece.Due(Clock::now()))
            HandOn(engine, capture, piece);
        while (!line.IsLost() && conversation.TakeDueReply(Clock::now(), outgoing)) {
            HandOn(engine, capture, piece); // the request is shown before its reply
            Send(engine, capture, line, outgoing, piece, conversation);
        }
        conversation.ExpireWaits(Clock::now());
        if (!line.IsLost() && engine.serialSendQueue.Pop(outgoing)) {
            HandOn(engine, capture, piece); // what came before the message is shown before it
            Send(engine, capture, line, outgoing, piece, conversation);
            conversation.Sent(Clock::now(), EmptySender());
            engine.StepTaken();
        }
    }
    HandOn(engine, capture, piece);
    if (openFailed)
        engine.Window().ShowMessage(ids::IDS_SERIAL_OPEN_FAILED, line.LastOpenError());
    // Free the line before the port counts as stopped, so a new port can open it at once.
    line.Close();
    engine.WorkerStopped();
}

} // namespace tembrel

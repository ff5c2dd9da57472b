#include "engine/port_engine.h"
#include "engine/real_time.h"
#include "engine/workers.h"
#include "res/string_table.h"
#include "transport/serial_line.h"

#include <thread>

namespace tembrel {
namespace {

bool OpenLine(const PortEngine& engine, CSerialLine& line)
{
    const WorkerSettings s = engine.Settings();
    constexpr int RtsDisabled = 0;
    return line.Open(s.devicePath, s.baudRate, s.parityIndex, RtsDisabled, s.stopBitsIndex, s.dataBits);
}

} // namespace

void SerialWorker(PortEngine& engine)
{
    CSerialLine line;
    MessageRecord record;
    PortEngine::CaptureLink capture(engine);
    int idlePasses = 0; // passes since data was last read
    bool opened = OpenLine(engine, line);
    while (opened) {
        if (engine.restartRequested.exchange(0)) {
            line.Close();
            opened = OpenLine(engine, line);
            continue;
        }
        if (engine.stopRequested.load())
            break;
        const int count = line.Read(record.payload.data(), static_cast<int>(MaxPayload));
        if (count > 0) {
            record.length = static_cast<std::uint16_t>(count);
            record.SetType(idlePasses <= ContinuationPasses ? RecordType::Continuation : RecordType::Received);
            idlePasses = 0;
            record.arrivalMicros = RealTimeMicros();
            PortCounters::Add(engine.Counters().received);
            capture.Record(record, CaptureDirection::Inbound);
            engine.ToDisplay(record);
        }
        if (engine.serialSendQueue.Pop(record)) {
            line.Write(record.payload.data(), record.length);
            record.SetType(RecordType::Sent);
            record.arrivalMicros = RealTimeMicros();
            PortCounters::Add(engine.Counters().sent);
            capture.Record(record, CaptureDirection::Outbound);
            engine.ToDisplay(record);
        }
        std::this_thread::sleep_for(SerialPassPause);
        if (idlePasses <= ContinuationPasses)
            ++idlePasses; // only "within the limit or not" matters; never overflows
    }
    if (!opened)
        engine.Window().ShowMessage(ids::IDS_SERIAL_OPEN_FAILED, line.LastOpenError());
    // Free the line before the port counts as stopped, so a new port can open it at once.
    line.Close();
    engine.stopped.store(1);
}

} // namespace tembrel

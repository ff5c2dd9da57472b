#include "engine/port_engine.h"
#include "engine/real_time.h"
#include "engine/workers.h"
#include "res/string_table.h"
#include "transport/blocking_socket.h"


namespace tembrel {
namespace {

sockaddr_in Destination(const PortEngine& engine)
{
    const WorkerSettings settings = engine.Settings();
    return MakeSocketAddress(settings.destinationAddress, static_cast<std::uint16_t>(settings.destinationPort));
}

// Sends `record` and hands it to the display; a failed send throws and shows nothing.
void Send(PortEngine& engine, CBlockingSocket& socket, MessageRecord record, const sockaddr_in& to)
{
    socket.SendDatagram(record.payload.data(), record.length, to, SendTimeoutSeconds);
    record.arrivalMicros = RealTimeMicros();
    PortCounters::Add(engine.Counters().sent);
    engine.ToDisplay(record);
}

} // namespace

void UdpSendWorker(PortEngine& engine)
{
    CBlockingSocket socket;
    try {
        socket.Create(SOCK_DGRAM);
    } catch (const CBlockingSocketException& failure) {
        socket.CloseQuietly();
        engine.Window().ShowMessage(ids::IDS_SEND_SOCKET_FAILED, failure.errorCode);
        engine.stopped.store(1);
        return;
    }
    sockaddr_in destination = Destination(engine);
    SendRotation& rotation = udpSendIndex();
    for (;;) {
        engine.wakeEvent.Wait();
        // One action per wake, in this order of precedence.
        if (engine.restartRequested.exchange(0)) {
            destination = Destination(engine);
            // A close that came with the settings change shares its wake: never sleep on it.
            if (engine.stopRequested.load() == 0)
                continue;
        }
        if (engine.stopRequested.load()) {
            socket.CloseQuietly();
            engine.stopped.store(1);
            return;
        }
        try {
            if (engine.quickSendPending.exchange(0)) {
                Send(engine, socket, engine.SendRecord(QuickSendSlot), destination);
            } else if (const auto next = engine.NextStoredMessage(rotation)) {
                Send(engine, socket, next->second, destination);
                rotation.MovePast(next->first);
            }
        } catch (const CBlockingSocketException&) {
            // Not sent, not shown; a stored message is tried again on the next wake.
        }
    }
}

} // namespace tembrel

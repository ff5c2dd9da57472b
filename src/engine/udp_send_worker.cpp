#include "engine/conversation.h"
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

// Where the port's datagrams go, and where they leave from as a capture records them.
struct Route {
    sockaddr_in destination{};
    sockaddr_in source{}; // its port is known after the first send

    void To(const sockaddr_in& to)
    {
        destination = to;
        source.sin_family = AF_INET;
        source.sin_addr = SourceAddressToward(to);
    }
};

// Sends `record`, then records and shows it; a failed send throws and shows nothing.
void Send(PortEngine& engine, PortEngine::CaptureLink& capture, Conversation& conversation, CBlockingSocket& socket,
          Route& route, MessageRecord record)
{
    conversation.BeforeSend(record);
    socket.SendDatagram(record.payload.data(), record.length, route.destination, SendTimeoutSeconds);
    record.arrivalMicros = RealTimeMicros();
    PortCounters::Add(engine.Counters().sent);
    if (route.source.sin_port == 0)
        if (const auto local = socket.LocalAddress())
            route.source.sin_port = local->sin_port;
    capture.Record(record, CaptureDirection::Outbound, route.source, route.destination);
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
        engine.WorkerStopped();
        return;
    }
    Route route;
    route.To(Destination(engine));
    PortEngine::CaptureLink capture(engine);
    Conversation conversation(engine);
    SendRotation& rotation = udpSendIndex();
    for (;;) {
        engine.wakeEvent.Wait();
        // One action per wake, in this order of precedence.
        if (engine.restartRequested.exchange(0)) {
            route.To(Destination(engine));
            // A close that came with the settings change shares its wake: never sleep on it.
            if (engine.stopRequested.load() == 0)
                continue;
        }
        if (engine.stopRequested.load()) {
            socket.CloseQuietly();
            engine.WorkerStopped();
            return;
        }
        try {
            if (engine.quickSendPending.exchange(0)) {
                Send(engine, capture, conversation, socket, route, engine.SendRecord(QuickSendSlot));
            } else if (const auto next = engine.NextStoredMessage(rotation)) {
                Send(engine, capture, conversation, socket, route, next->second);
                rotation.MovePast(next->first);
            }
        } catch (const CBlockingSocketException&) {
            // Not sent, not shown; a stored message is tried again on the next wake.
        }
        engine.StepTaken();
    }
}

} // namespace tembrel

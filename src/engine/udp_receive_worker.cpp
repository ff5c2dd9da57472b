#include "engine/port_engine.h"
#include "engine/workers.h"
#include "res/string_table.h"
#include "transport/blocking_socket.h"

#include <cerrno>


namespace tembrel {
namespace {

enum class SetUp { Ok, Failed };

SetUp OpenSocket(PortEngine& engine, CBlockingSocket& socket)
{
    const WorkerSettings settings = engine.Settings();
    try {
        socket.Create(SOCK_DGRAM);
        socket.Bind(MakeSocketAddress(INADDR_ANY, static_cast<std::uint16_t>(settings.receivePort)));
    } catch (const CBlockingSocketException& failure) {
        socket.CloseQuietly();
        engine.Window().ShowMessage(ids::IDS_RECEIVE_SOCKET_FAILED, failure.errorCode);
        return SetUp::Failed;
    }
    if (settings.joinMulticast && !socket.JoinGroup(settings.multicastGroup, settings.localAddress))
        engine.Window().ShowMessage(ids::IDS_JOIN_MULTICAST_FAILED, errno);
    return SetUp::Ok;
}

} // namespace

void UdpReceiveWorker(PortEngine& engine)
{
    CBlockingSocket socket;
    MessageRecord record; // a datagram is a whole message without a direction mark
    for (;;) {
        if (OpenSocket(engine, socket) == SetUp::Failed) {
            engine.stopped.store(1);
            return;
        }
        for (bool restart = false; !restart;) {
            try {
                if (engine.restartRequested.exchange(0)) {
                    socket.Close(); // a failed close keeps receiving on the old socket
                    restart = true;
                } else if (engine.stopRequested.load()) {
                    socket.CloseQuietly();
                    engine.stopped.store(1);
                    return;
                } else {
                    const int length = socket.ReceiveDatagram(record.payload.data(), static_cast<int>(MaxPayload),
                                                              record.sender, ReceiveTimeoutSeconds);
                    record.length = static_cast<std::uint16_t>(length);
                    engine.displayQueue.Push(record); // a full queue drops it
                }
            } catch (const CBlockingSocketException&) {
                // time-out, receive error or oversize datagram: nothing to show
            }
        }
    }
}

} // namespace tembrel

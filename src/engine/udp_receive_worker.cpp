#include "engine/conversation.h"
#include "engine/engine_limits.h"
#include "engine/port_engine.h"
#include "engine/real_time.h"
#include "engine/workers.h"
#include "res/string_table.h"
#include "transport/blocking_socket.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <optional>

namespace tembrel {
namespace {

enum class SetUp { Ok, Failed };

// Whether the socket opened for `opened` still serves `now`: a change elsewhere (the checks,
// the replies) needs no new socket, and a new one would lose what comes while it binds.
bool SameSocket(const WorkerSettings& opened, const WorkerSettings& now)
{
    return opened.receivePort == now.receivePort && opened.joinMulticast == now.joinMulticast &&
           (!now.joinMulticast || (opened.multicastGroup == now.multicastGroup && opened.localAddress == now.localAddress));
}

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
    // Without these the port still receives: it only loses more in a burst, and counts less
    // of what it lost.
    socket.SetReceiveBuffer(ReceiveBufferBytes);
    socket.EnableReceiveDetails();
    if (settings.joinMulticast && !socket.JoinGroup(settings.multicastGroup, settings.localAddress))
        engine.Window().ShowMessage(ids::IDS_JOIN_MULTICAST_FAILED, errno);
    return SetUp::Ok;
}

// The datagrams of one socket as the port counts them.
class DatagramIntake {
public:
    explicit DatagramIntake(PortEngine& engine)
        : engine_(engine), counters_(engine.Counters()), capture_(engine), conversation_(engine)
    {
    }

    void NewSocket(std::uint16_t localPort)
    {
        kernelDrops_ = 0;
        localPort_ = htons(localPort);
    }

    // A datagram of `length` bytes (its own length: more than MaxPayload is oversize) is in
    // record.payload.
    void Take(int length, const DatagramDetails& details)
    {
        PortCounters::Add(counters_.received);
        quietCheckDue_ = true;
        if (details.kernelDrops)
            KernelDropsNow(*details.kernelDrops);
        record_.length = static_cast<std::uint16_t>(std::min(length, static_cast<int>(MaxPayload)));
        record_.sender = details.from;
        record_.arrivalMicros = details.arrivalMicros != 0 ? details.arrivalMicros : RealTimeMicros();
        record_.marks = 0;
        const bool whole = length <= static_cast<int>(MaxPayload);
        // Settings changed while the socket waited hold for this datagram already.
        conversation_.Refresh();
        if (whole && conversation_.WatchesReceived())
            conversation_.Received(record_, Conversation::Clock::now());
        sockaddr_in destination = details.from;
        destination.sin_addr = details.destination;
        destination.sin_port = localPort_;
        capture_.Record(record_, CaptureDirection::Inbound, details.from, destination,
                        static_cast<std::uint32_t>(length));
        if (!whole) {
            PortCounters::Add(counters_.droppedOversize);
            return;
        }
        engine_.ToDisplay(record_);
    }

    // The socket's cumulative drop count, which wraps at 2^32.
    void KernelDropsNow(std::uint32_t cumulative)
    {
        PortCounters::Add(counters_.droppedKernel, static_cast<std::uint32_t>(cumulative - kernelDrops_));
        kernelDrops_ = cumulative;
    }

    // Before the socket closes: takes what still waits in it (a bounded number, so a flood
    // cannot hold a stop) and the drops that no datagram has reported yet.
    void Finish(CBlockingSocket& socket)
    {
        DatagramDetails details;
        for (int i = 0; i < MaxDatagramsTakenAtClose; ++i) {
            const auto length = socket.ReceiveWaiting(record_.payload.data(), static_cast<int>(MaxPayload), details);
            if (!length)
                break;
            Take(*length, details);
        }
        CatchUpKernelDrops(socket);
    }

    void CatchUpKernelDrops(const CBlockingSocket& socket)
    {
        if (const auto drops = socket.KernelDropCount())
            KernelDropsNow(*drops);
    }

    // Sends the automatic replies that are due, each to the sender of its request, from this
    // port's socket; counted as sent and shown as sent. A reply the socket refuses is dropped.
    void SendDueReplies(CBlockingSocket& socket)
    {
        MessageRecord reply;
        while (conversation_.TakeDueReply(Conversation::Clock::now(), reply)) {
            conversation_.BeforeSend(reply);
            try {
                socket.SendDatagram(reply.payload.data(), reply.length, reply.sender, SendTimeoutSeconds);
            } catch (const CBlockingSocketException&) {
                PortCounters::Add(counters_.autoRepliesDropped);
                continue;
            }
            reply.SetType(RecordType::Sent);
            reply.arrivalMicros = RealTimeMicros();
            PortCounters::Add(counters_.sent);
            sockaddr_in source = reply.sender;
            source.sin_addr = SourceAddressToward(reply.sender);
            source.sin_port = localPort_;
            capture_.Record(reply, CaptureDirection::Outbound, source, reply.sender);
            engine_.ToDisplay(reply);
        }
    }

    // The socket has been quiet since the last datagram: the moment to learn of drops that no
    // datagram has reported.
    void Quiet(const CBlockingSocket& socket)
    {
        CatchUpKernelDrops(socket);
        quietCheckDue_ = false;
    }

    // How long to wait for the next datagram: until a reply is due or the quiet check after
    // data, else for as long as it takes (in slices where there is no wake descriptor to end
    // the wait).
    std::optional<std::chrono::milliseconds> WaitLimit(int wakeFd)
    {
        std::optional<std::chrono::milliseconds> limit;
        if (quietCheckDue_ || wakeFd < 0)
            limit = ReceiveQuietCheck;
        conversation_.Refresh();
        if (const auto due = conversation_.NextDue()) {
            const auto untilDue = std::max(std::chrono::ceil<std::chrono::milliseconds>(*due - Conversation::Clock::now()),
                                           std::chrono::milliseconds(0));
            limit = limit ? std::min(*limit, untilDue) : untilDue;
        }
        return limit;
    }

    // Lets go of a recording that has ended, so that its file is closed now rather than at
    // the next datagram.
    void LetGoOfEndedRecording() { capture_.Current(); }

    MessageRecord& Record() { return record_; }

private:
    static constexpr int MaxDatagramsTakenAtClose = 65536;

    PortEngine& engine_;
    PortCounters& counters_;
    PortEngine::CaptureLink capture_;
    Conversation conversation_;
    std::uint16_t localPort_ = 0; // network order
    MessageRecord record_; // a datagram is a whole message without a direction mark
    std::uint32_t kernelDrops_ = 0;
    bool quietCheckDue_ = false;
};

} // namespace

void UdpReceiveWorker(PortEngine& engine)
{
    CBlockingSocket socket;
    DatagramIntake intake(engine);
    DatagramDetails details;
    for (;;) {
        if (OpenSocket(engine, socket) == SetUp::Failed) {
            engine.WorkerStopped();
            return;
        }
        const WorkerSettings opened = engine.Settings();
        intake.NewSocket(static_cast<std::uint16_t>(opened.receivePort));
        for (bool restart = false; !restart;) {
            if (engine.restartRequested.exchange(0) && !SameSocket(opened, engine.Settings())) {
                intake.Finish(socket);
                try {
                    socket.Close();
                    restart = true;
                } catch (const CBlockingSocketException&) {
                    // A failed close keeps receiving on the old socket.
                }
                continue;
            }
            if (engine.stopRequested.load()) {
                intake.Finish(socket);
                socket.CloseQuietly();
                engine.WorkerStopped();
                return;
            }
            // The socket and the wake together: a stop or a change is seen at once, however
            // quiet the socket.
            const int wakeFd = engine.lineWake.Fd();
            switch (socket.WaitForDatagram(wakeFd, intake.WaitLimit(wakeFd))) {
            case CBlockingSocket::WaitResult::Readable:
                // A failed receive has nothing to show.
                if (const auto length = socket.ReceiveWaiting(intake.Record().payload.data(),
                                                              static_cast<int>(MaxPayload), details))
                    intake.Take(*length, details);
                break;
            case CBlockingSocket::WaitResult::Woken:
                engine.lineWake.Clear(); // the flags are looked at on the next pass
                intake.LetGoOfEndedRecording();
                break;
            case CBlockingSocket::WaitResult::TimedOut:
                intake.Quiet(socket);
                intake.LetGoOfEndedRecording();
                break;
            }
            intake.SendDueReplies(socket);
        }
    }
}

} // namespace tembrel

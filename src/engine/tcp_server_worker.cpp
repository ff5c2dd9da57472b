// The worker of a TCP server port: listens, serves up to the port's limit of clients at once
// and turns away the rest, frames what each client sends into messages of its own, and sends
// the port's messages to every client or to the one chosen. Each client's sends wait in a
// queue of its own: a client that stops reading holds up nobody else, and once it has taken
// nothing for the stall limit it is cut off. An automatic reply goes to the client whose
// message asked for it.

#include "engine/conversation.h"
#include "engine/port_engine.h"
#include "engine/tcp_connection.h"
#include "engine/tcp_port_output.h"
#include "engine/window_messages.h"
#include "engine/workers.h"
#include "res/string_table.h"
#include "transport/blocking_socket.h"
#include "transport/poll_set.h"
#include "transport/tcp_listener.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace tembrel {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds PollSlice{100};
// Connections the system completes before the worker takes them.
constexpr int ListenBacklog = 128;
// When the process has no descriptor left for a client, the listener is looked at again only
// this much later (the waiting connection keeps it readable).
constexpr std::chrono::milliseconds AcceptRetry{100};

class TcpServer {
public:
    explicit TcpServer(PortEngine& engine) : engine_(engine), out_(engine), conversation_(engine) {}

    // False when the port could not listen (said to the user).
    bool Listen()
    {
        const WorkerSettings s = engine_.Settings();
        maxClients_ = static_cast<std::size_t>(std::max(s.maxClients, 1));
        const sockaddr_in local = MakeSocketAddress(s.bindAddress, static_cast<std::uint16_t>(s.receivePort));
        const int error = polls_.Error() != 0 ? polls_.Error()
                          : listener_.Listen(local, ListenBacklog) ? 0
                                                                   : listener_.Error();
        if (error == 0) {
            Publish(ConnectionPhase::Listening, 0);
            return true;
        }
        Publish(ConnectionPhase::Failed, error);
        engine_.Window().ShowMessage(ids::IDS_TCP_LISTEN_FAILED, error);
        return false;
    }

    void Run()
    {
        while (!engine_.stopRequested.load()) {
            if (engine_.restartRequested.exchange(0))
                maxClients_ = static_cast<std::size_t>(std::max(engine_.Settings().maxClients, 1));
            out_.Pass();
            conversation_.Refresh();
            TakeSends();
            SendDueReplies();
            conversation_.ExpireWaits(Clock::now());
            const auto now = Clock::now();
            for (auto& client : clients_)
                if (!client->Flush(out_, now))
                    Drop(*client, false);
            RemoveEnded();
            WaitAndServe();
            RemoveEnded();
        }
        for (auto& client : clients_) {
            client->End(out_, false);
            out_.Event(RecordType::ConnectionClosed, CaptureDirection::Outbound, client->Local(), client->Peer());
            engine_.Connections().ClientLeft(client->Peer(), false);
        }
        clients_.clear();
        listener_.Close();
        Publish(ConnectionPhase::Idle, 0);
    }

private:
    void Publish(ConnectionPhase phase, int reason)
    {
        engine_.Connections().SetPhase(phase, reason, listener_.LocalAddress());
        engine_.Window().PostMessage(UM_CONNECTION_CHANGED);
    }

    // Each queued message goes to every client, or to the chosen one, its fields stamped
    // once for all; a message that reaches no client is dropped.
    void TakeSends()
    {
        MessageRecord message;
        while (engine_.serialSendQueue.Pop(message)) {
            const auto target = engine_.Connections().SendTarget();
            TcpConnection* const chosen = target ? Client(*target) : nullptr;
            if (clients_.empty() || (target && !chosen)) {
                PortCounters::Add(engine_.Counters().droppedUnsent);
            } else {
                conversation_.BeforeSend(message);
                for (auto& client : clients_)
                    if ((!chosen || client.get() == chosen) && !client->Queue(message, true, out_))
                        PortCounters::Add(engine_.Counters().droppedUnsent);
            }
            engine_.StepTaken();
        }
    }

    // Each reply that is due goes to the client that asked for it, if it is still there.
    void SendDueReplies()
    {
        QueueDueReplies(conversation_, engine_.Counters(), out_, [&](const sockaddr_in& peer) { return Client(peer); });
    }

    TcpConnection* Client(const sockaddr_in& peer) const
    {
        const auto found = std::find_if(clients_.begin(), clients_.end(),
                                        [&](const auto& client) { return SameEndpoint(client->Peer(), peer); });
        return found != clients_.end() ? found->get() : nullptr;
    }

    void WaitAndServe()
    {
        const auto now = Clock::now();
        auto due = now + PollSlice;
        polls_.Watch(engine_.lineWake.Fd(), EPOLLIN, &engine_.lineWake);
        polls_.Watch(listener_.Fd(), now >= acceptAgain_ ? std::uint32_t{EPOLLIN} : 0, &listener_);
        const bool input = out_.TakesInput();
        for (const auto& client : clients_) {
            // Without events the client is out of the set: not even its hang-up wakes the wait.
            if (!polls_.Watch(client->Fd(), static_cast<std::uint32_t>(client->PollEvents(input)), client.get()))
                Drop(*client, false);
            due = client->NextDue(due);
        }
        if (now < acceptAgain_)
            due = std::min(due, acceptAgain_);
        if (const auto talkDue = conversation_.NextDue())
            due = std::min(due, *talkDue);
        const auto wait = std::clamp(std::chrono::ceil<std::chrono::milliseconds>(due - now),
                                     std::chrono::milliseconds(0), PollSlice);
        const auto ready = polls_.Wait(static_cast<int>(out_.WaitLimit(wait).count()));
        const auto after = Clock::now();
        bool accept = false;
        for (const epoll_event& event : ready) {
            if (event.data.ptr == &engine_.lineWake) {
                engine_.lineWake.Clear(); // the flags are looked at on the next pass
                continue;
            }
            if (event.data.ptr == &listener_) {
                accept = true;
                continue;
            }
            auto& client = *static_cast<TcpConnection*>(event.data.ptr);
            if (client.Fd() < 0)
                continue; // ended earlier in this pass
            if ((event.events & (EPOLLIN | EPOLLHUP | EPOLLERR)) && !client.TakeInput(out_, after))
                Drop(client, false);
            else if ((event.events & EPOLLOUT) && !client.Flush(out_, after))
                Drop(client, false);
        }
        for (const auto& client : clients_) {
            if (client->Fd() < 0)
                continue;
            client->HandOnDue(out_, after);
            if (client->Stalled(after))
                Drop(*client, true);
        }
        if (accept)
            AcceptWaiting(after);
    }

    void AcceptWaiting(Clock::time_point now)
    {
        while (auto socket = listener_.Accept()) {
            if (clients_.size() >= maxClients_) {
                out_.Event(RecordType::ClientRefused, CaptureDirection::Inbound, socket->LocalAddress(),
                           socket->PeerAddress(), ReasonClientLimit);
                socket->Abort();
                engine_.Connections().ClientRefused();
                engine_.Window().PostMessage(UM_CONNECTION_CHANGED);
                continue;
            }
            clients_.push_back(std::make_unique<TcpConnection>(std::move(*socket), now, conversation_));
            const TcpConnection& client = *clients_.back();
            out_.Event(RecordType::ConnectionOpened, CaptureDirection::Inbound, client.Local(), client.Peer());
            engine_.Connections().ClientJoined(client.Peer());
            engine_.Window().PostMessage(UM_CONNECTION_CHANGED);
        }
        if (listener_.Error() == EMFILE || listener_.Error() == ENFILE)
            acceptAgain_ = now + AcceptRetry;
    }

    // Ends a client: it ended (Reason() says how), or, `stalled`, it took nothing for the
    // stall limit and is cut off with a reset.
    void Drop(TcpConnection& client, bool stalled)
    {
        const int reason = stalled ? ReasonStalled : client.Reason();
        const bool reset = reason != ReasonPeerClosed;
        polls_.Forget(client.Fd());
        client.End(out_, stalled);
        out_.Event(reset ? RecordType::ConnectionReset : RecordType::ConnectionClosed,
                   stalled ? CaptureDirection::Outbound : CaptureDirection::Inbound, client.Local(), client.Peer(),
                   reason);
        engine_.Connections().ClientLeft(client.Peer(), stalled);
        engine_.Window().PostMessage(UM_CONNECTION_CHANGED);
    }

    void RemoveEnded()
    {
        std::erase_if(clients_, [](const auto& client) { return client->Fd() < 0; });
    }

    PortEngine& engine_;
    TcpPortOutput out_;
    Conversation conversation_; // before clients_, who use it until they go
    CTcpListener listener_;
    std::size_t maxClients_ = DefaultMaxClients;
    std::vector<std::unique_ptr<TcpConnection>> clients_;
    CPollSet polls_;
    Clock::time_point acceptAgain_{};
};

} // namespace

void TcpServerWorker(PortEngine& engine)
{
    {
        TcpServer server(engine);
        if (server.Listen())
            server.Run();
    } // every record is handed on and the recording let go of before the port counts as stopped
    engine.WorkerStopped();
}

} // namespace tembrel

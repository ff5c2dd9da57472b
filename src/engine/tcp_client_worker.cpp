// The worker of a TCP client port: connects when the port opens, frames what the server
// sends into messages, sends the port's messages over the connection, and connects again
// after a refusal, a reset or an end, waiting longer after each failed try. Messages to send
// while there is no connection are dropped, counted, never shown as sent, and so are
// automatic replies that come due then.

#include "engine/conversation.h"
#include "engine/port_engine.h"
#include "engine/tcp_connection.h"
#include "engine/tcp_port_output.h"
#include "engine/window_messages.h"
#include "engine/workers.h"
#include "transport/blocking_socket.h"

#include <algorithm>
#include <optional>
#include <poll.h>

namespace tembrel {
namespace {

using Clock = std::chrono::steady_clock;

// How long the worker waits at most before it looks at its flags again (it is woken at once
// by ClosePort, ApplySettings and SendStep).
constexpr std::chrono::milliseconds PollSlice{100};

std::chrono::milliseconds Until(Clock::time_point due, Clock::time_point now)
{
    return std::clamp(std::chrono::ceil<std::chrono::milliseconds>(due - now), std::chrono::milliseconds(0), PollSlice);
}

class TcpClient {
public:
    explicit TcpClient(PortEngine& engine) : engine_(engine), out_(engine), conversation_(engine) { ReadSettings(); }

    void Run()
    {
        while (!engine_.stopRequested.load()) {
            if (engine_.restartRequested.exchange(0)) {
                // Another server or local port: end what there is and connect anew, at once.
                Disconnect();
                ReadSettings();
                attempt_ = 0;
                nextTry_ = Clock::now();
            }
            out_.Pass();
            conversation_.Refresh();
            TakeSends();
            SendDueReplies();
            conversation_.ExpireWaits(Clock::now());
            if (connection_)
                Serve();
            else if (connecting_.IsOpen())
                AwaitConnect();
            else if (Clock::now() >= nextTry_)
                StartConnect();
            else
                Wait(-1, 0, nextTry_);
        }
        Disconnect();
        engine_.Connections().SetPhase(ConnectionPhase::Idle);
        engine_.Window().PostMessage(UM_CONNECTION_CHANGED);
    }

private:
    void ReadSettings()
    {
        const WorkerSettings s = engine_.Settings();
        server_ = MakeSocketAddress(s.destinationAddress, static_cast<std::uint16_t>(s.destinationPort));
        local_ = s.localPort != 0 ? MakeSocketAddress(INADDR_ANY, static_cast<std::uint16_t>(s.localPort)) : sockaddr_in{};
    }

    void Publish(ConnectionPhase phase, int reason)
    {
        engine_.Connections().SetPhase(phase, reason, server_);
        engine_.Window().PostMessage(UM_CONNECTION_CHANGED);
    }

    // Every queued message goes to the connection, its fields stamped, or, without one, is
    // dropped.
    void TakeSends()
    {
        MessageRecord message;
        while (engine_.serialSendQueue.Pop(message)) {
            if (connection_)
                conversation_.BeforeSend(message);
            if (!connection_ || !connection_->Queue(message, true, out_))
                PortCounters::Add(engine_.Counters().droppedUnsent);
            engine_.StepTaken();
        }
    }

    // A reply goes to the server, whose messages it answers.
    void SendDueReplies()
    {
        QueueDueReplies(conversation_, engine_.Counters(), out_, [&](const sockaddr_in&) { return connection_ ? &*connection_ : nullptr; });
    }

    // Waits for `fd` (-1: none) to have `events`, for a wake-up, until `due` or until the
    // conversation's next due time.
    short Wait(int fd, short events, Clock::time_point due)
    {
        if (const auto talkDue = conversation_.NextDue())
            due = std::min(due, *talkDue);
        pollfd entries[2] = {{engine_.lineWake.Fd(), POLLIN, 0}, {events != 0 ? fd : -1, events, 0}};
        ::poll(entries, 2, static_cast<int>(out_.WaitLimit(Until(due, Clock::now())).count()));
        if (entries[0].revents != 0)
            engine_.lineWake.Clear(); // the flags are looked at on the next pass
        return entries[1].revents;
    }

    void StartConnect()
    {
        if (attempt_ == 0 && lastFailure_ == 0)
            Publish(ConnectionPhase::Connecting, 0);
        switch (connecting_.StartConnect(server_, local_)) {
        case CTcpSocket::ConnectStart::Connected: Connected(); break;
        case CTcpSocket::ConnectStart::InProgress: break;
        case CTcpSocket::ConnectStart::Failed: Failed(connecting_.Error()); break;
        }
    }

    void AwaitConnect()
    {
        if (Wait(connecting_.Fd(), POLLOUT, Clock::now() + PollSlice) == 0)
            return;
        if (connecting_.FinishConnect())
            Connected();
        else
            Failed(connecting_.Error());
    }

    void Connected()
    {
        connection_.emplace(std::move(connecting_), Clock::now(), conversation_);
        attempt_ = 0;
        lastFailure_ = 0;
        out_.Event(RecordType::ConnectionOpened, CaptureDirection::Outbound, connection_->Local(), server_);
        Publish(ConnectionPhase::Connected, 0);
    }

    // A try failed: said once per reason, however often it fails alike; the next is due later.
    void Failed(int reason)
    {
        if (reason != lastFailure_) {
            out_.Event(RecordType::ConnectionFailed, CaptureDirection::Outbound, {}, server_, reason);
            Publish(ConnectionPhase::Waiting, reason);
        }
        lastFailure_ = reason;
        nextTry_ = Clock::now() + ReconnectDelay(attempt_++);
    }

    // The connection ended (Reason() says how): said once, then connect again later.
    void Lost()
    {
        const int reason = connection_->Reason();
        const bool reset = reason != ReasonPeerClosed;
        connection_->End(out_, false);
        out_.Event(reset ? RecordType::ConnectionReset : RecordType::ConnectionClosed, CaptureDirection::Inbound,
                   connection_->Local(), server_, reason);
        connection_.reset();
        lastFailure_ = reason;
        nextTry_ = Clock::now() + ReconnectDelay(attempt_++);
        Publish(ConnectionPhase::Waiting, reason);
    }

    void Serve()
    {
        TcpConnection& c = *connection_;
        if (!c.Flush(out_, Clock::now())) {
            Lost();
            return;
        }
        const short ready = Wait(c.Fd(), c.PollEvents(out_.TakesInput()), c.NextDue(Clock::now() + PollSlice));
        const auto now = Clock::now();
        if ((ready & (POLLIN | POLLHUP | POLLERR)) && !c.TakeInput(out_, now)) {
            Lost();
            return;
        }
        c.HandOnDue(out_, now);
        if (!c.Flush(out_, now)) {
            Lost();
            return;
        }
        // A server that stops reading costs the messages waiting for it, not the connection.
        if (c.Stalled(now))
            c.GiveUpSends(out_);
    }

    // The port closes or goes elsewhere: this side ends the connection.
    void Disconnect()
    {
        connecting_.Close();
        if (!connection_)
            return;
        connection_->End(out_, false);
        out_.Event(RecordType::ConnectionClosed, CaptureDirection::Outbound, connection_->Local(), server_);
        connection_.reset();
    }

    PortEngine& engine_;
    TcpPortOutput out_;
    Conversation conversation_; // before connection_, which uses it until it goes
    sockaddr_in server_{};
    sockaddr_in local_{};
    CTcpSocket connecting_;
    std::optional<TcpConnection> connection_;
    int attempt_ = 0;
    int lastFailure_ = 0; // the reason of the last failure said, 0 after a connection
    Clock::time_point nextTry_ = Clock::now();
};

} // namespace

void TcpClientWorker(PortEngine& engine)
{
    {
        TcpClient client(engine);
        client.Run();
    } // every record is handed on and the recording let go of before the port counts as stopped
    engine.WorkerStopped();
}

} // namespace tembrel

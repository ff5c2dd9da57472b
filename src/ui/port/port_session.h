#pragma once
// One port as the window runs it: its engine (and with it the counters), its recording and
// its cycle timer. It is not a widget: it is the engine's PortWindow, hands what the port's
// threads deliver to the user-interface thread as signals, and takes the port's commands
// (close, pause, send, record). The view only shows text; the port window wires the two.
//
// What the display pump delivers (text, and the count of messages shown) is held here and
// taken by the user-interface thread at the next display frame, so a busy port costs the
// window one pass per frame, not one per message. The pump waits only when a flood has filled
// the hold. Everything else goes through a UiHandover on this object, so a session that is
// already gone neither crashes nor blocks a thread; the user-interface thread never waits for
// a port thread except in the destructor, after every waiting thread has been released.
//
// Timer 1 runs on a thread of its own: the cycle keeps its pace however busy this thread is.
// User-interface thread only, but for the PortWindow calls, whose contracts are the engine's.

#include "engine/cycle_timer.h"
#include "engine/port_engine.h"
#include "engine/port_window.h"
#include "ui/port/command_target.h"
#include "ui/port/display_frames.h"
#include "ui/port/port_recording.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>
#include <mutex>

namespace tembrel {

class CPortHost;
class UiHandover;

class CPortSession : public QObject, public PortWindow, public CCommandTarget, public DisplayFrameClient {
    Q_OBJECT
public:
    // `localAddress` (host order): this machine's address, for group joins.
    CPortSession(PortKind kind, std::uint32_t localAddress, CPortHost& host);
    ~CPortSession() override;

    // Starts the port's threads with these settings (once).
    void Start(const PortSettings& settings, const SerialLineSettings& line);
    // The running port takes changed settings.
    void ApplySettings(const PortSettings& settings, const SerialLineSettings& line);

    PortEngine& Engine() { return *engine_; }
    CPortRecording& Recording() { return recording_; }
    PortKind portKind() const { return engine_->portKind; }

    // PortWindow.
    void PostMessage(int message) override;
    void RecordsArrived(std::size_t count) override;
    void AppendText(std::string_view text) override;
    void AppendSeparated(std::string_view text) override;
    void ShowMessage(int stringId, int osError) override;
    void SetTimer(std::chrono::milliseconds interval) override;
    void KillTimer() override;

    // CCommandTarget.
    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, CommandState& state) override;

    // Emits what the pump has delivered since the last time, in order: the count first, then
    // the text. A call from a receiver of these signals does nothing.
    void DeliverHeld();
    // DisplayFrameClient.
    void OnDisplayFrame() override { DeliverHeld(); }

signals:
    // The display's bytes, in order.
    void textArrived(const QByteArray& bytes);
    // Sent messages for the separated display.
    void separatedArrived(const QByteArray& bytes);
    // `count` messages reached the display.
    void messagesArrived(int count);
    // Changed settings are due (UM_APPLY_SETTINGS came): call ApplySettings.
    void settingsDue();
    // The port has stopped; its window may go.
    void stopped();
    // The serial device vanished (`message` says why and what happens next), or is back, on
    // `device` (an adapter found again by its identity may have a new name).
    void lineLost(const QString& message);
    void lineRestored(const QString& device);
    // A recording started or ended.
    void recordingChanged();
    // A TCP port's connections changed (Engine().Connections() tells how).
    void connectionsChanged();

private:
    // Held for the next frame: written by the pump, taken by the user-interface thread.
    struct HeldDisplay {
        QByteArray text;
        QByteArray separated;
        std::size_t arrived = 0;
    };

    void OnMessage(int message);
    // Pump thread: adds to the hold, and waits for the window once the hold is full.
    void Hold(QByteArray HeldDisplay::*into, std::string_view text);

    std::shared_ptr<UiHandover> handover_;
    std::unique_ptr<PortEngine> engine_;
    CPortHost& host_;
    CPortRecording recording_;
    CycleTimer timer1_;
    std::mutex heldLock_;
    HeldDisplay held_;
    bool delivering_ = false; // user-interface thread
};

} // namespace tembrel

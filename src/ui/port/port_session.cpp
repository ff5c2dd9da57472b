#include "ui/port/port_session.h"

#include "engine/engine_limits.h"
#include "engine/window_messages.h"
#include "res/command_ids.h"
#include "res/resource_access.h"
#include "res/string_table.h"
#include "ui/controls/message_box.h"
#include "ui/port/port_host.h"
#include "ui/port/ui_handover.h"

#include <QScopedValueRollback>

namespace tembrel {

CPortSession::CPortSession(PortKind kind, std::uint32_t localAddress, CPortHost& host)
    : handover_(UiHandover::For(this)), engine_(std::make_unique<PortEngine>(kind, *this, localAddress)),
      host_(host), recording_(*engine_, host),
      timer1_([this] { engine_->OnTimer(); }, [this](std::uint64_t missed) { engine_->OnTicksMissed(missed); })
{
    DisplayFrames::Watch(this);
}

CPortSession::~CPortSession()
{
    DisplayFrames::Unwatch(this);
    // Release a pump or worker waiting for us before the engine joins them.
    handover_->Close();
    timer1_.Stop();
    engine_.reset();
}

void CPortSession::Start(const PortSettings& settings, const SerialLineSettings& line)
{
    engine_->ApplySettings(true, settings, line);
}

void CPortSession::ApplySettings(const PortSettings& settings, const SerialLineSettings& line)
{
    engine_->ApplySettings(false, settings, line);
}

void CPortSession::OnMessage(int message)
{
    DeliverHeld(); // what the pump delivered before the message is shown before it is acted on
    switch (message) {
    case UM_APPLY_SETTINGS: emit settingsDue(); break;
    case UM_SEND_NEXT: engine_->SendStep(); break;
    case UM_PORT_STOPPED: emit stopped(); break;
    case UM_LINE_LOST:
        emit lineLost(MessageText(ids::IDS_SERIAL_LINE_LOST, engine_->lineLostError.load()) + QLatin1Char('\n') +
                      ResourceString(ids::IDS_SERIAL_WILL_RECONNECT));
        break;
    case UM_LINE_RESTORED: emit lineRestored(QString::fromStdString(engine_->LineDevice())); break;
    case UM_CONNECTION_CHANGED: emit connectionsChanged(); break;
    default: break;
    }
}

void CPortSession::PostMessage(int message)
{
    handover_->Post([this, message] { OnMessage(message); });
}

void CPortSession::RecordsArrived(std::size_t count)
{
    std::lock_guard guard(heldLock_);
    held_.arrived += count;
}

void CPortSession::AppendText(std::string_view text) { Hold(&HeldDisplay::text, text); }

void CPortSession::AppendSeparated(std::string_view text) { Hold(&HeldDisplay::separated, text); }

void CPortSession::Hold(QByteArray HeldDisplay::*into, std::string_view text)
{
    // A show-all batch fills the hold: a flood is shown as fast as the window takes it, and
    // never piles up here.
    constexpr qsizetype Full = ShowAllBatchBytes;
    bool full = false;
    {
        std::lock_guard guard(heldLock_);
        QByteArray& held = held_.*into;
        held.append(text.data(), static_cast<qsizetype>(text.size()));
        full = held_.text.size() + held_.separated.size() >= Full;
    }
    if (full)
        handover_->Run([this] { DeliverHeld(); });
}

void CPortSession::DeliverHeld()
{
    // A receiver that asks again while this runs (the count's handler measuring the display)
    // gets nothing newer: text taken later would overtake what this call still has to emit.
    if (delivering_)
        return;
    const QScopedValueRollback delivering(delivering_, true);
    HeldDisplay taken;
    {
        std::lock_guard guard(heldLock_);
        std::swap(taken, held_);
    }
    if (taken.arrived != 0)
        emit messagesArrived(static_cast<int>(taken.arrived));
    if (!taken.separated.isEmpty())
        emit separatedArrived(taken.separated);
    if (!taken.text.isEmpty())
        emit textArrived(taken.text);
}

void CPortSession::ShowMessage(int stringId, int osError)
{
    const QString text = MessageText(stringId, osError);
    // The main window outlives every port: a box parented there is never torn down under it.
    handover_->Run([this, text] {
        DeliverHeld();
        tembrel::ShowMessage(host_.DialogParent(), text);
    });
}

void CPortSession::SetTimer(std::chrono::milliseconds interval) { timer1_.Start(interval); }

void CPortSession::KillTimer() { timer1_.Stop(); }

bool CPortSession::OnCommand(int id)
{
    switch (id) {
    case ID_PORT_CLOSE: engine_->ClosePort(); return true;
    case ID_DISPLAY_PAUSE: engine_->TogglePause(); return true;
    case ID_PORT_SEND: engine_->SendCommand(); return true;
    case ID_PORT_RECORD:
        recording_.Toggle();
        emit recordingChanged();
        return true;
    default: return false;
    }
}

bool CPortSession::OnUpdateCommand(int id, CommandState& state)
{
    switch (id) {
    case ID_PORT_CLOSE: return true;
    case ID_DISPLAY_PAUSE:
        state.checkable = true;
        state.checked = engine_->paused.load() != 0;
        return true;
    case ID_PORT_SEND:
        state.enabled = engine_->SendCommandEnabled();
        state.checkable = true;
        state.checked = engine_->SendCommandChecked();
        return true;
    case ID_PORT_RECORD:
        state.checkable = true;
        state.checked = recording_.Running();
        return true;
    default: return false;
    }
}

} // namespace tembrel

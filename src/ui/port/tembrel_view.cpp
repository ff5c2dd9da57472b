#include "ui/port/tembrel_view.h"

#include "engine/window_messages.h"
#include "res/command_ids.h"
#include "res/resource_access.h"
#include "res/string_table.h"
#include "ui/controls/gbk_text.h"
#include "ui/controls/message_box.h"
#include "ui/dialogs/display_settings_dialog.h"
#include "ui/port/child_frame.h"
#include "ui/port/traffic_panes.h"
#include "ui/port/ui_handover.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace tembrel {

QString DisplayLines(const QString& text)
{
    QString lines = text;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    lines.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return lines;
}

qint64 DisplayLengthOf(const QString& lines)
{
    return ToGbk(lines).size() + lines.count(QLatin1Char('\n'));
}

CTembrelView::CTembrelView(CChildFrame& frame, PortKind kind, std::uint32_t localAddress)
    : frame_(frame), handover_(UiHandover::For(this)),
      engine_(std::make_unique<PortEngine>(kind, *this, localAddress)), recording_(*engine_, frame.Host()),
      timer1_([this] { engine_->OnTimer(); })
{
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll bar moves with every frame of traffic: painting its own background, it
    // redraws alone instead of the port window beneath it.
    verticalScrollBar()->setAutoFillBackground(true);
    connect(document(), &QTextDocument::contentsChange, this, &CTembrelView::OnContentsChange);
}

CTembrelView::~CTembrelView()
{
    DisplayFrames::Cancel(this);
    // Release a pump or worker waiting for us before the engine joins them.
    handover_->Close();
    timer1_.Stop();
    engine_.reset();
}

void CTembrelView::OnInitialUpdate()
{
    frame_.InitStatusPanes();
    engine_->ApplySettings(true, frame_.settings, frame_.SerialLine());
}

void CTembrelView::OnContentsChange(int, int, int)
{
    if (changingText_)
        return;
    widgetLengthStale_ = true;
    bytesKept_ = false;
    bytes_.clear();
}

qint64 CTembrelView::DisplayLength()
{
    if (widgetLengthStale_) {
        widgetLength_ = DisplayLengthOf(toPlainText());
        widgetLengthStale_ = false;
    }
    return widgetLength_ + pendingLength_;
}

QString CTembrelView::DisplayText()
{
    Flush();
    return toPlainText();
}

QByteArray CTembrelView::DisplayBytes()
{
    const QString text = DisplayText();
    return bytesKept_ ? bytes_ : ToGbk(WithCrlfLineBreaks(text));
}

void CTembrelView::SetDisplayBytes(const QByteArray& bytes)
{
    SetDisplayText(FromGbk(bytes));
    bytes_ = bytes;
    bytesKept_ = true;
}

void CTembrelView::SetDisplayText(const QString& text)
{
    DisplayFrames::Cancel(this);
    bytesKept_ = false;
    bytes_.clear();
    pending_.clear();
    pendingLength_ = 0;
    const QString lines = DisplayLines(text);
    changingText_ = true;
    document()->setPlainText(lines);
    changingText_ = false;
    widgetLength_ = DisplayLengthOf(lines);
    widgetLengthStale_ = false;
}

void CTembrelView::ClearDisplay()
{
    DisplayFrames::Cancel(this);
    bytes_.clear();
    bytesKept_ = true;
    pending_.clear();
    pendingLength_ = 0;
    changingText_ = true;
    document()->setPlainText(QString());
    changingText_ = false;
    widgetLength_ = 0;
    widgetLengthStale_ = false;
}

void CTembrelView::TakeText(const QByteArray& bytes)
{
    const QString lines = DisplayLines(FromGbk(bytes));
    pending_ += lines;
    pendingLength_ += DisplayLengthOf(lines);
    if (bytesKept_)
        bytes_ += bytes;
    DisplayFrames::Request(this);
}

void CTembrelView::Flush()
{
    DisplayFrames::Cancel(this);
    if (pending_.isEmpty())
        return;
    const bool followEnd = !textCursor().hasSelection();
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    changingText_ = true;
    // Appending is no undo step, as the engine's appends never were.
    document()->setUndoRedoEnabled(false);
    end.insertText(pending_);
    document()->setUndoRedoEnabled(true);
    changingText_ = false;
    widgetLength_ += pendingLength_;
    pending_.clear();
    pendingLength_ = 0;
    // A selection the user is making stays where it is; otherwise the caret follows the end.
    if (followEnd) {
        moveCursor(QTextCursor::End);
        ensureCursorVisible();
    }
}

void CTembrelView::OnMessage(int message)
{
    switch (message) {
    case UM_APPLY_SETTINGS: engine_->ApplySettings(false, frame_.settings, frame_.SerialLine()); break;
    case UM_RECORD_ARRIVED: frame_.CountMessages(1); break;
    case UM_SEND_NEXT: engine_->SendStep(); break;
    case UM_PORT_STOPPED: frame_.PortStopped(); break;
    case UM_LINE_LOST:
        frame_.LineLost(MessageText(ids::IDS_SERIAL_LINE_LOST, engine_->lineLostError.load()) + QLatin1Char('\n') +
                        ResourceString(ids::IDS_SERIAL_WILL_RECONNECT));
        break;
    case UM_LINE_RESTORED: frame_.LineRestored(); break;
    default: break;
    }
}

void CTembrelView::PostMessage(int message)
{
    handover_->Post([this, message] { OnMessage(message); });
}

void CTembrelView::RecordsArrived(std::size_t count)
{
    handover_->Post([this, count] { frame_.CountMessages(static_cast<int>(count)); });
}

void CTembrelView::AppendText(std::string_view text)
{
    QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
    handover_->Run([this, bytes] { TakeText(bytes); });
}

void CTembrelView::AppendSeparated(std::string_view text)
{
    QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
    handover_->Run([this, bytes] { frame_.AppendSeparated(bytes); });
}

void CTembrelView::ShowMessage(int stringId, int osError)
{
    const QString text = MessageText(stringId, osError);
    // The main window outlives every port: a box parented there is never torn down under it.
    handover_->Run([this, text] { tembrel::ShowMessage(window(), text); });
}

void CTembrelView::SetTimer(std::chrono::milliseconds interval) { timer1_.Start(interval); }

void CTembrelView::KillTimer() { timer1_.Stop(); }

void CTembrelView::RunDisplaySettings()
{
    if (!displaySettingsDlg_)
        displaySettingsDlg_ = std::make_unique<CDisplaySettingsDlg>(window());
    DisplaySettings settings = engine_->GetDisplaySettings();
    settings.portKind = engine_->portKind;
    if (displaySettingsDlg_->Run(settings))
        engine_->SetDisplaySettings(settings);
    if (engine_->GetDisplaySettings().noDisplayLimit)
        frame_.SetBufferUnlimited();
    else
        frame_.SetBufferLimited();
}

bool CTembrelView::OnCommand(int id)
{
    switch (id) {
    case ID_PORT_CLOSE: engine_->ClosePort(); return true;
    case ID_DISPLAY_SETTINGS: RunDisplaySettings(); return true;
    case ID_DISPLAY_CLEAR:
        frame_.ResetMessageCount();
        ClearDisplay();
        return true;
    case ID_DISPLAY_PAUSE: engine_->TogglePause(); return true;
    case ID_PORT_SEND: engine_->SendCommand(); return true;
    case ID_PORT_RECORD:
        recording_.Toggle();
        frame_.TrafficPanes()->Refresh();
        return true;
    case ID_EDIT_COPY: copy(); return true;
    case ID_EDIT_CUT: cut(); return true;
    case ID_EDIT_PASTE: paste(); return true;
    case ID_EDIT_UNDO: undo(); return true;
    default: return false;
    }
}

bool CTembrelView::OnUpdateCommand(int id, CommandState& state)
{
    switch (id) {
    case ID_PORT_CLOSE:
    case ID_DISPLAY_SETTINGS:
    case ID_DISPLAY_CLEAR: return true;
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
    case ID_EDIT_COPY:
    case ID_EDIT_CUT: state.enabled = textCursor().hasSelection(); return true;
    case ID_EDIT_PASTE: {
        const QMimeData* data = QApplication::clipboard()->mimeData();
        state.enabled = data != nullptr && data->hasText();
        return true;
    }
    case ID_EDIT_UNDO: state.enabled = document()->isUndoAvailable(); return true;
    default: return false;
    }
}

} // namespace tembrel

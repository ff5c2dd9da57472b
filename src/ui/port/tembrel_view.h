#pragma once
// The view of a port window: the port's traffic as text, and the home of its engine.
//
// It is the engine's PortWindow: the pump's appends and the workers' messages are handed to
// the user-interface thread through a UiHandover, so a view that is already gone neither
// crashes nor blocks a thread; the user-interface thread never waits for a port thread except
// in the destructor, after every waiting thread has been released.
//
// Appends are taken at once (the pump's hand-over stays synchronous and in order) and reach
// the widget in one block per display frame. DisplayLength() counts what is still to come
// too: the GBK bytes of the text, each line break as CR LF, kept as a running sum.
//
// The display's bytes (a file's as opened, then the pump's as appended) are kept as they
// came while the user has not edited the text, so saving writes them back unchanged.
//
// Timer 1 runs on a thread of its own: the cycle keeps its pace however busy this thread is.

#include "engine/cycle_timer.h"
#include "engine/port_engine.h"
#include "engine/port_window.h"
#include "ui/port/command_target.h"
#include "ui/port/display_frames.h"
#include "ui/port/port_recording.h"

#include <QByteArray>
#include <QPlainTextEdit>

#include <memory>

namespace tembrel {

class CChildFrame;
class CDisplaySettingsDlg;
class UiHandover;

class CTembrelView : public QPlainTextEdit, public PortWindow, public CCommandTarget,
                     public DisplayFrameClient {
    Q_OBJECT
public:
    CTembrelView(CChildFrame& frame, PortKind kind, std::uint32_t localAddress);
    ~CTembrelView() override;

    // After the port window is built: its icon, its status panes, and the port starts.
    void OnInitialUpdate();

    PortEngine& Engine() { return *engine_; }
    CPortRecording& Recording() { return recording_; }
    PortKind portKind() const { return engine_->portKind; }

    // The display's length in GBK bytes, line breaks as CR LF, including unflushed text.
    qint64 DisplayLength();
    // The display's whole text, flushed first.
    QString DisplayText();
    // What a save writes: the display's bytes as they came while the text is unedited, else
    // the text as GBK with CR LF line breaks.
    QByteArray DisplayBytes();
    // Replaces the display with `text`.
    void SetDisplayText(const QString& text);
    // Replaces the display with a file's bytes, shown decoded as GBK.
    void SetDisplayBytes(const QByteArray& bytes);
    // Empties the display.
    void ClearDisplay();
    // Writes pending appends into the widget now.
    void Flush();

    // The private messages, handled on the user-interface thread.
    void OnMessage(int message);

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

    // DisplayFrameClient.
    void OnDisplayFrame() override { Flush(); }

private:
    void TakeText(const QByteArray& bytes);
    void RunDisplaySettings();
    void OnContentsChange(int position, int removed, int added);

    CChildFrame& frame_;
    std::shared_ptr<UiHandover> handover_;
    std::unique_ptr<PortEngine> engine_;
    CPortRecording recording_;
    std::unique_ptr<CDisplaySettingsDlg> displaySettingsDlg_;
    CycleTimer timer1_;

    QString pending_;             // taken, not yet in the widget
    qint64 pendingLength_ = 0;    // its display length
    qint64 widgetLength_ = 0;     // the widget's display length
    bool widgetLengthStale_ = false; // the user edited the text
    bool changingText_ = false;   // our own change, not the user's
    QByteArray bytes_;            // the display's bytes as they came, while bytesKept_
    bool bytesKept_ = true;       // false once the user edited the text
};

// Text for the widget: every CR LF, CR or LF becomes one LF.
QString DisplayLines(const QString& text);
// Display length of widget text: GBK bytes, each LF counted as CR LF.
qint64 DisplayLengthOf(const QString& lines);

} // namespace tembrel

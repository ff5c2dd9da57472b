#pragma once
// The view of a port window: the port's traffic as text, and the home of its engine.
//
// It is the engine's PortWindow: the pump's appends and the workers' messages are handed to
// the user-interface thread through a UiHandover, so a view that is already gone neither
// crashes nor blocks a thread; the user-interface thread never waits for a port thread except
// in the destructor, after every waiting thread has been released.
//
// Appends are taken at once (the pump's hand-over stays synchronous and in order) and flushed
// to the widget in batches on a short timer. DisplayLength() counts what is still to be
// flushed too: the GBK bytes of the text, each line break as CR LF.

#include "engine/port_engine.h"
#include "engine/port_window.h"
#include "ui/port/command_target.h"

#include <QPlainTextEdit>
#include <QTimer>

#include <memory>

namespace tembrel {

class CChildFrame;
class CDisplaySettingsDlg;
class UiHandover;

class CTembrelView : public QPlainTextEdit, public PortWindow, public CCommandTarget {
    Q_OBJECT
public:
    CTembrelView(CChildFrame& frame, PortKind kind, std::uint32_t localAddress);
    ~CTembrelView() override;

    // After the port window is built: its icon, its status panes, and the port starts.
    void OnInitialUpdate();

    PortEngine& Engine() { return *engine_; }
    PortKind portKind() const { return engine_->portKind; }

    // The display's length in GBK bytes, line breaks as CR LF, including unflushed text.
    qint64 DisplayLength();
    // The display's whole text, flushed first.
    QString DisplayText();
    // Replaces the display with `text` (a file opened into the port).
    void SetDisplayText(const QString& text);
    // Empties the display.
    void ClearDisplay();
    // Writes pending appends into the widget now.
    void Flush();

    // The private messages, handled on the user-interface thread.
    void OnMessage(int message);

    // PortWindow.
    void PostMessage(int message) override;
    void AppendText(std::string_view text) override;
    void AppendSeparated(std::string_view text) override;
    void ShowMessage(int stringId, int osError) override;
    void SetTimer(std::chrono::milliseconds interval) override;
    void KillTimer() override;

    // CCommandTarget.
    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, CommandState& state) override;

    // How long appends may wait before they reach the widget.
    static constexpr std::chrono::milliseconds FlushDelay{40};

private:
    void TakeText(const QByteArray& bytes);
    void RunDisplaySettings();
    void OnContentsChange(int position, int removed, int added);

    CChildFrame& frame_;
    std::shared_ptr<UiHandover> handover_;
    std::unique_ptr<PortEngine> engine_;
    std::unique_ptr<CDisplaySettingsDlg> displaySettingsDlg_;
    QTimer timer1_;
    QTimer flushTimer_;

    QString pending_;             // taken, not yet in the widget
    qint64 pendingLength_ = 0;    // its display length
    qint64 widgetLength_ = 0;     // the widget's display length
    bool widgetLengthStale_ = false; // the user edited the text
    bool changingText_ = false;   // our own change, not the user's
};

// Text for the widget: every CR LF, CR or LF becomes one LF.
QString DisplayLines(const QString& text);
// Display length of widget text: GBK bytes, each LF counted as CR LF.
qint64 DisplayLengthOf(const QString& lines);

} // namespace tembrel

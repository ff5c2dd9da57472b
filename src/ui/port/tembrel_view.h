#pragma once
// The view of a port window: the port's traffic as text. It knows nothing of the port: the
// port window hands it the display's bytes as the port's session delivers them.
//
// Appends reach the widget in one block per display frame. Text its source still holds for
// the next frame is fetched first wherever the display must be up to date (its length, its
// text, a clear or a replacement). DisplayLength() counts what is still to come too: the GBK
// bytes of the text, each line break as CR LF, kept as a running sum.
//
// The display's bytes (a file's as opened, then the pump's as appended) are kept as they
// came while the user has not edited the text, so saving writes them back unchanged.

#include "ui/port/command_target.h"
#include "ui/port/display_frames.h"

#include <QByteArray>
#include <QPlainTextEdit>

#include <functional>

namespace tembrel {

class CTembrelView : public QPlainTextEdit, public CCommandTarget, public DisplayFrameClient {
    Q_OBJECT
public:
    explicit CTembrelView(QWidget* parent = nullptr);
    ~CTembrelView() override;

    // Takes the display's bytes (GBK) at the end of the text; they reach the widget at the
    // next display frame.
    void TakeText(const QByteArray& bytes);
    // `fetch` hands over, through TakeText, the text held for the view's next frame.
    void SetHeldTextSource(std::function<void()> fetch) { fetchHeld_ = std::move(fetch); }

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

    // CCommandTarget.
    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, CommandState& state) override;

    // DisplayFrameClient.
    void OnDisplayFrame() override { Flush(); }

private:
    void OnContentsChange(int position, int removed, int added);
    void FetchHeld();

    std::function<void()> fetchHeld_;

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

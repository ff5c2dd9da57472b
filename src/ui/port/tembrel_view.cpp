#include "ui/port/tembrel_view.h"

#include "res/command_ids.h"
#include "ui/controls/clipboard_text.h"
#include "ui/controls/gbk_text.h"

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

CTembrelView::CTembrelView(QWidget* parent) : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll bar moves with every frame of traffic: painting its own background, it
    // redraws alone instead of the port window beneath it.
    verticalScrollBar()->setAutoFillBackground(true);
    // Traffic is hex and plain text: laid out without shaping (ligatures, kerning), each line
    // costs a fraction of its shaped layout, paint after paint. Scripts that need shaping
    // are still shaped.
    QFont unshaped = font();
    unshaped.setStyleStrategy(QFont::StyleStrategy(unshaped.styleStrategy() | QFont::PreferNoShaping));
    setFont(unshaped);
    connect(document(), &QTextDocument::contentsChange, this, &CTembrelView::OnContentsChange);
}

CTembrelView::~CTembrelView() { DisplayFrames::Cancel(this); }

void CTembrelView::OnContentsChange(int, int, int)
{
    if (changingText_)
        return;
    widgetLengthStale_ = true;
    bytesKept_ = false;
    bytes_.clear();
}

void CTembrelView::FetchHeld()
{
    if (fetchHeld_)
        fetchHeld_();
}

qint64 CTembrelView::DisplayLength()
{
    FetchHeld();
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
    FetchHeld(); // what came before the new text is not shown after it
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
    FetchHeld(); // what came before the clear goes with it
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
    FetchHeld();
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

bool CTembrelView::OnCommand(int id)
{
    switch (id) {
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
    case ID_EDIT_COPY:
    case ID_EDIT_CUT: state.enabled = textCursor().hasSelection(); return true;
    case ID_EDIT_PASTE: state.enabled = ClipboardHoldsText(); return true;
    case ID_EDIT_UNDO: state.enabled = document()->isUndoAvailable(); return true;
    default: return false;
    }
}

} // namespace tembrel

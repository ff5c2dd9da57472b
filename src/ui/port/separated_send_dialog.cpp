#include "ui/port/separated_send_dialog.h"

#include "res/dialog_templates.h"
#include "ui/controls/gbk_text.h"

#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextCursor>

namespace tembrel {
namespace {

// The smallest pane still shows a few short lines whole.
constexpr int kMinimumLines = 3;
constexpr int kMinimumColumns = 12;

} // namespace

CSeparatedSendDlg::CSeparatedSendDlg(QWidget* parent)
    : QWidget(parent)
    , form_(ids::IDD_SEPARATED_SEND, this)
    , textEdit_(form_.Get<QPlainTextEdit>(ids::IDC_SEPARATED_TEXT))
    , templateSize_(size())
{
    // The pane takes the bar's size in both directions; the template's size is only a hint.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

void CSeparatedSendDlg::Append(const QString& text)
{
    if (text.isEmpty())
        return;
    // A cursor of our own writes at the end, so the user's cursor and selection stay put.
    // The append is no undo step: like a replacement that cannot be undone, it empties the
    // undo history instead of joining it.
    QTextDocument* document = textEdit_->document();
    document->setUndoRedoEnabled(false);
    QTextCursor end(document);
    end.movePosition(QTextCursor::End);
    end.insertText(WithLfLineBreaks(text));
    document->setUndoRedoEnabled(true);
    QScrollBar* bar = textEdit_->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void CSeparatedSendDlg::Clear()
{
    textEdit_->document()->setPlainText(QString());
}

QSize CSeparatedSendDlg::sizeHint() const
{
    return templateSize_;
}

QSize CSeparatedSendDlg::minimumSizeHint() const
{
    const QFontMetrics metrics = textEdit_->fontMetrics();
    const int frame = 2 * textEdit_->frameWidth();
    const int margin = 2 * static_cast<int>(textEdit_->document()->documentMargin());
    const int scrollBar = textEdit_->verticalScrollBar()->sizeHint().width();
    return {kMinimumColumns * metrics.averageCharWidth() + margin + frame + scrollBar,
            kMinimumLines * metrics.lineSpacing() + margin + frame};
}

void CSeparatedSendDlg::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    textEdit_->setGeometry(rect());
}

} // namespace tembrel

/*
 * Handles Enter in the multi-line edit. Without wantReturn, plain Enter is ignored so the dialog
 * can act on it, and Ctrl+Enter types the line break; every other key goes to QPlainTextEdit.
 */
#include "ui/controls/multi_line_edit.h"

#include <QKeyEvent>

namespace tembrel {

MultiLineEdit::MultiLineEdit(bool wantReturn, QWidget* parent)
    : QPlainTextEdit(parent)
    , wantReturn_(wantReturn)
{
    // Tab moves focus instead of typing a tab character.
    setTabChangesFocus(true);
}

void MultiLineEdit::keyPressEvent(QKeyEvent* event)
{
    // Both the main Return key and the keypad Enter count.
    const bool isEnter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (isEnter && !wantReturn_) {
        if (event->modifiers() & Qt::ControlModifier) {
            insertPlainText(QStringLiteral("\n"));
            return;
        }
        event->ignore(); // the dialog presses its default button
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

} // namespace tembrel

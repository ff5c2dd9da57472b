#pragma once
// The client of the separated send display (template 199): one read-mostly multi-line edit
// that fills the bar and takes the port's sent messages.
//
// Wiring (port window): CChildFrame::AppendSeparated(bytes) calls
//     separatedDlg.Append(FromGbk(bytes));
// command 32816 ("清除发送") calls separatedDlg.Clear(). User-interface thread only.

#include <QString>
#include <QWidget>

#include "ui/dialogs/template_form.h"

class QPlainTextEdit;

namespace tembrel {

class CSeparatedSendDlg : public QWidget {
    Q_OBJECT

public:
    explicit CSeparatedSendDlg(QWidget* parent = nullptr);

    // Adds `text` at the end (any of CR LF, CR, LF counts as one line break) and scrolls it into
    // view. Not an undo step; a selection the user made elsewhere in the text stays selected.
    // Works while the pane is hidden.
    void Append(const QString& text);
    // Empties the pane.
    void Clear();

    QPlainTextEdit* TextEdit() const { return textEdit_; }

    // The template's size; at the least a few short lines of the edit's font.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    TemplateForm form_;
    QPlainTextEdit* textEdit_;
    QSize templateSize_;
};

} // namespace tembrel

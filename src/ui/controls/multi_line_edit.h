#pragma once
// Edit control that holds line breaks. Without `wantReturn` Enter is left to the dialog (its
// default button) and Ctrl+Enter types the line break, as in a dialog's multi-line edit.

#include <QPlainTextEdit>

namespace tembrel {

class MultiLineEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit MultiLineEdit(bool wantReturn, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool wantReturn_;
};

} // namespace tembrel

#pragma once
// The client of the quick-send bar (template 196): a multi-line edit that grows with the bar,
// the "ASCII" / "16进制" choice with the line ending of an ASCII text, "立即发送" and
// "回车发送有效", and on a TCP server's bar the choice of where sends go ("全部客户端" or one
// connected client). Its minimum size is the smallest
// that shows every control whole, none over another. The text goes to the port window
// that owns the bar through quickSend(), wherever the bar is docked or floating.
//
// Wiring (port window, user-interface thread):
//     connect(&quickSendDlg, &CQuickSendDlg::quickSend, this, &CChildFrame::OnQuickSend);
// The handler runs before OnSendNow returns (direct connection, as the message was sent, not
// posted); it activates the port window and passes the bytes to PortEngine::QuickSend with
// TextFormat::Hex or TextFormat::Ascii.

#include "engine/message_fields.h"
#include "ui/dialogs/template_form.h"

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <netinet/in.h>

#include <optional>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QPlainTextEdit;

namespace tembrel {

class CIconButton;

class CQuickSendDlg : public QWidget {
    Q_OBJECT

public:
    explicit CQuickSendDlg(QWidget* parent = nullptr);

    // The controls' current values: the typed text, 1 for "16进制" (0 "ASCII"), 1 while
    // "回车发送有效" is ticked. The choices keep their values for the life of the bar.
    QString sendText() const;
    int hexSelected() const;
    int enterSends() const;
    // The line ending the port adds to an ASCII text (the port's quick-send fields).
    LineEnding lineEnding() const;
    void SetLineEnding(LineEnding ending);

    // A TCP server's bar: shows the target choice with "全部客户端" and `clients`, keeping the
    // chosen client while it is still connected (else every client is chosen again).
    void SetSendTargets(const std::vector<sockaddr_in>& clients);
    // The chosen client; nothing for every client.
    std::optional<sockaddr_in> SendTarget() const;
    QComboBox* TargetBox() const { return target_; }

    const TemplateForm& Form() const { return form_; }
    QPlainTextEdit* TextEdit() const { return textEdit_; }
    CIconButton* SendNowButton() const { return sendNow_; }

    // The template's size, or more where the texts need more room: the smallest size at
    // which every control shows whole and none overlaps another.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

public slots:
    // "立即发送": sends the text (line breaks as CR LF, converted to GBK) and empties the box.
    // An empty box sends nothing.
    void OnSendNow();
    // The edit's change notification: with "回车发送有效" ticked, a line break that Enter has
    // just added at the end of the text is removed (only that one) and the rest is sent. A
    // line break added anywhere else, or while the box is not ticked, stays in the text.
    void OnTextChanged();

signals:
    // `gbkText`: the message bytes, never empty; hex is true for "16进制".
    void quickSend(bool hex, QByteArray gbkText);
    // The user chose where a TCP server's sends go (nothing: every client).
    void sendTargetChosen(std::optional<sockaddr_in> client);

private:
    void LayOut();

    TemplateForm form_;
    QPlainTextEdit* textEdit_;
    QButtonGroup* formatGroup_;
    CIconButton* sendNow_;
    QCheckBox* enterSendsBox_;
    QComboBox* lineEndingBox_;
    QComboBox* target_;
    std::vector<sockaddr_in> targets_; // the clients the choice lists, after "全部客户端"
    QSize templateSize_;
    QString lastText_;  // the text before the latest change: tells Enter's line break apart
};

} // namespace tembrel

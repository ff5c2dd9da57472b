#include "ui/port/quick_send_dialog.h"

#include "res/dialog_templates.h"
#include "res/resource_ids.h"
#include "ui/controls/gbk_text.h"
#include "ui/controls/icon_button.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QResizeEvent>

namespace tembrel {
namespace {

constexpr int kSendNowIconSize = 16;
constexpr int kAsciiButton = 0;  // ids inside the radio group, in template order
constexpr int kHexButton = 1;

} // namespace

CQuickSendDlg::CQuickSendDlg(QWidget* parent)
    : QWidget(parent)
    , form_(ids::IDD_QUICK_SEND, this)
    , textEdit_(form_.Get<QPlainTextEdit>(ids::IDC_QUICK_SEND_TEXT))
    , formatGroup_(form_.RadioGroup(ids::IDC_QUICK_SEND_ASCII))
    , sendNow_(form_.Get<CIconButton>(ids::IDC_QUICK_SEND_NOW))
    , enterSendsBox_(form_.Get<QCheckBox>(ids::IDC_QUICK_SEND_ON_ENTER))
    , templateSize_(size())
{
    // The form fixes the template's size; the bar may grow, but not below it.
    setMinimumSize(templateSize_);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    for (const ControlTemplate& control : form_.Template().controls)
        if (QWidget* widget = form_.Control(control.id))
            templateGeometry_[widget] = widget->geometry();

    formatGroup_->button(kAsciiButton)->setChecked(true);
    enterSendsBox_->setChecked(true);
    sendNow_->SetIcon(IDI_SEND_NOW, kSendNowIconSize, kSendNowIconSize);

    connect(sendNow_, &QPushButton::clicked, this, &CQuickSendDlg::OnSendNow);
    connect(textEdit_, &QPlainTextEdit::textChanged, this, &CQuickSendDlg::OnTextChanged);
}

QString CQuickSendDlg::sendText() const
{
    return textEdit_->toPlainText();
}

int CQuickSendDlg::hexSelected() const
{
    return formatGroup_->checkedId() == kHexButton ? 1 : 0;
}

int CQuickSendDlg::enterSends() const
{
    return enterSendsBox_->isChecked() ? 1 : 0;
}

QSize CQuickSendDlg::sizeHint() const
{
    return templateSize_;
}

QSize CQuickSendDlg::minimumSizeHint() const
{
    return templateSize_;
}

void CQuickSendDlg::OnSendNow()
{
    const QString text = sendText();
    if (text.isEmpty())
        return;
    const bool hex = hexSelected() == 1;
    const QByteArray bytes = ToGbk(WithCrlfLineBreaks(text));
    textEdit_->setPlainText(QString());
    emit quickSend(hex, bytes);
}

void CQuickSendDlg::OnTextChanged()
{
    QString text = sendText();
    // Enter at the end adds exactly one line break after the earlier text; anything else
    // (a break in the middle, a pasted text ending in a break) is the user's text.
    const bool enterAtEnd = text.size() == lastText_.size() + 1 && text.endsWith(QLatin1Char('\n'))
                            && text.startsWith(lastText_);
    if (!enterAtEnd || enterSends() == 0) {
        lastText_ = text;
        return;
    }
    text.chop(1);
    lastText_ = text;
    {
        const QSignalBlocker quiet(textEdit_);
        textEdit_->setPlainText(text);
    }
    OnSendNow();
    lastText_ = sendText();
}

void CQuickSendDlg::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The edit grows with the bar; every other control keeps its distance from the right and
    // bottom edges.
    const QSize grown = size() - templateSize_;
    for (const auto& [widget, place] : templateGeometry_) {
        if (widget == textEdit_)
            widget->setGeometry(place.adjusted(0, 0, grown.width(), grown.height()));
        else
            widget->setGeometry(place.translated(grown.width(), grown.height()));
    }
}

} // namespace tembrel

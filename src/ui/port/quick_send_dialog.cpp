#include "ui/port/quick_send_dialog.h"

#include "engine/connection_board.h"
#include "engine/connection_text.h"
#include "res/dialog_templates.h"
#include "res/resource_access.h"
#include "res/resource_ids.h"
#include "res/string_table.h"
#include "ui/controls/gbk_text.h"
#include "ui/controls/icon_button.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QRadioButton>

#include <algorithm>

namespace tembrel {
namespace {

constexpr int kSendNowIconSize = 16;
constexpr int kAsciiButton = 0;  // ids inside the radio group, in template order
constexpr int kHexButton = 1;

// Spacing of the template, in dialog units: around the bar, between neighbouring controls,
// and between the edit and the controls at its right.
constexpr int kMarginUnits = 2;
constexpr int kGapUnits = 2;
constexpr int kEditGapUnits = 4;

} // namespace

CQuickSendDlg::CQuickSendDlg(QWidget* parent)
    : QWidget(parent)
    , form_(ids::IDD_QUICK_SEND, this)
    , textEdit_(form_.Get<QPlainTextEdit>(ids::IDC_QUICK_SEND_TEXT))
    , formatGroup_(form_.RadioGroup(ids::IDC_QUICK_SEND_ASCII))
    , sendNow_(form_.Get<CIconButton>(ids::IDC_QUICK_SEND_NOW))
    , enterSendsBox_(form_.Get<QCheckBox>(ids::IDC_QUICK_SEND_ON_ENTER))
    , lineEndingBox_(form_.Get<QComboBox>(ids::IDC_QUICK_SEND_EOL))
    , target_(form_.Get<QComboBox>(ids::IDC_QUICK_SEND_TARGET))
    // The send target's row shows only on a TCP server's port: the bar's own size ends above it.
    , templateSize_(width(), target_->y())
{
    target_->hide();
    sendNow_->SetIcon(IDI_SEND_NOW, kSendNowIconSize, kSendNowIconSize);
    LayOut();
    formatGroup_->button(kAsciiButton)->setChecked(true);
    enterSendsBox_->setChecked(true);
    // Hex bytes go out as typed: the line ending is for text.
    connect(formatGroup_->button(kAsciiButton), &QAbstractButton::toggled, lineEndingBox_, &QWidget::setEnabled);

    connect(target_, &QComboBox::activated, this, [this] { emit sendTargetChosen(SendTarget()); });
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

LineEnding CQuickSendDlg::lineEnding() const
{
    return static_cast<LineEnding>(std::max(0, lineEndingBox_->currentIndex()));
}

void CQuickSendDlg::SetLineEnding(LineEnding ending)
{
    lineEndingBox_->setCurrentIndex(static_cast<int>(ending));
}

int CQuickSendDlg::enterSends() const
{
    return enterSendsBox_->isChecked() ? 1 : 0;
}

void CQuickSendDlg::LayOut()
{
    // The template's places hold for the template's font; a wider substitute would make the
    // controls overlap there. A layout keeps the template's order and spacing, gives every
    // control at least its template size and at least the room its text needs, and lets only
    // the edit grow: the other controls keep their distance from the right and bottom edges.
    const DialogBaseUnits& units = form_.Units();
    QWidget* ascii = formatGroup_->button(kAsciiButton);
    QWidget* hex = formatGroup_->button(kHexButton);
    for (QWidget* control : {ascii, hex, static_cast<QWidget*>(lineEndingBox_), static_cast<QWidget*>(sendNow_),
                             static_cast<QWidget*>(enterSendsBox_)}) {
        control->setMinimumSize(control->size().expandedTo(control->sizeHint()));
        control->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    textEdit_->setMinimumSize(textEdit_->size());

    const int gap = units.ToPixelsX(kGapUnits);
    auto* formatRow = new QHBoxLayout;
    formatRow->setSpacing(gap);
    formatRow->addWidget(ascii);
    formatRow->addWidget(hex);
    formatRow->addWidget(lineEndingBox_);
    formatRow->addStretch(1);
    auto* sendRow = new QHBoxLayout;
    sendRow->setSpacing(gap);
    sendRow->addWidget(sendNow_);
    sendRow->addWidget(enterSendsBox_);
    auto* choices = new QVBoxLayout;
    choices->setSpacing(units.ToPixelsY(kGapUnits));
    choices->addStretch(1);
    choices->addLayout(formatRow);
    choices->addLayout(sendRow);
    choices->addWidget(target_);

    auto* bar = new QHBoxLayout(this);
    const int marginX = units.ToPixelsX(kMarginUnits);
    const int marginY = units.ToPixelsY(kMarginUnits);
    bar->setContentsMargins(marginX, marginY, marginX, marginY);
    bar->setSpacing(units.ToPixelsX(kEditGapUnits));
    bar->addWidget(textEdit_, 1);
    bar->addLayout(choices);

    // The form fixed the template's size; the bar now takes what its layout needs, and more.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(minimumSizeHint());
}

QSize CQuickSendDlg::sizeHint() const
{
    return minimumSizeHint();
}

QSize CQuickSendDlg::minimumSizeHint() const
{
    return layout()->minimumSize().expandedTo(templateSize_);
}

void CQuickSendDlg::SetSendTargets(const std::vector<sockaddr_in>& clients)
{
    const std::optional<sockaddr_in> chosen = SendTarget();
    const QSignalBlocker quiet(target_);
    target_->clear();
    target_->addItem(ResourceString(ids::IDS_ALL_CLIENTS));
    targets_ = clients;
    for (const sockaddr_in& client : clients) {
        target_->addItem(QString::fromStdString(EndpointText(client)));
        if (chosen && SameEndpoint(*chosen, client))
            target_->setCurrentIndex(target_->count() - 1);
    }
    target_->show();
    // A client that left takes the choice back to every client, which the engine must know.
    if (chosen && !SendTarget())
        emit sendTargetChosen(std::nullopt);
}

std::optional<sockaddr_in> CQuickSendDlg::SendTarget() const
{
    const int index = target_->currentIndex();
    if (index <= 0 || index > static_cast<int>(targets_.size()))
        return std::nullopt;
    return targets_[static_cast<std::size_t>(index - 1)];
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

} // namespace tembrel

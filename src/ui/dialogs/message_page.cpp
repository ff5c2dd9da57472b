/*
 * Moves the four stored messages between their records and the page's controls: each message's
 * check box, format radios, text edit and line-ending list. Load fills the controls and keeps a
 * copy of the records, and Read starts from that copy so fields the page does not show survive.
 * Texts are converted between GBK bytes with CRLF breaks in the records and Unicode with LF breaks
 * in the edits. Each message's enable box and ASCII radio decide which of its controls are usable,
 * both on toggles and once more at the end of Load.
 */
#include "ui/dialogs/message_page.h"

#include "ui/controls/gbk_text.h"
#include "ui/controls/multi_line_edit.h"
#include "ui/dialogs/data_exchange.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>

namespace tembrel {

CMessagePage::CMessagePage(QWidget* parent)
    : CDialogPage(ids::IDD_MESSAGE_PAGE, parent)
{
    // A message that is not sent keeps its text and format, greyed; a line ending goes only
    // on an ASCII text.
    for (int i = 0; i < 4; ++i) {
        auto* enable = Get<QCheckBox>(ids::IDC_MESSAGE_ENABLE[i]);
        for (int id : {ids::IDC_MESSAGE_TEXT[i], ids::IDC_MESSAGE_HEX[i], ids::IDC_MESSAGE_ASCII[i]})
            connect(enable, &QCheckBox::toggled, Form().Control(id), &QWidget::setEnabled);
        // The line-ending list depends on two controls, so a toggle of either re-evaluates it. The
        // ASCII radio's toggled signal fires both when it is chosen and when another format
        // replaces it, so no other radio needs a connection.
        connect(enable, &QCheckBox::toggled, this, [this, i] { EnableLineEnding(i); });
        connect(Get<QRadioButton>(ids::IDC_MESSAGE_ASCII[i]), &QRadioButton::toggled, this,
                [this, i] { EnableLineEnding(i); });
    }
}

void CMessagePage::Load(const std::array<StoredMessage, 4>& messages)
{
    for (int i = 0; i < 4; ++i) {
        const StoredMessage& message = messages[static_cast<std::size_t>(i)];
        auto* enable = Get<QCheckBox>(ids::IDC_MESSAGE_ENABLE[i]);
        WriteCheck(enable, message.enabled);
        WriteRadio(Form().RadioGroup(ids::IDC_MESSAGE_HEX[i]), static_cast<int>(message.format));
        Get<MultiLineEdit>(ids::IDC_MESSAGE_TEXT[i])
            ->setPlainText(WithLfLineBreaks(FromGbk(QByteArrayView(message.text.data(),
                                                                   static_cast<qsizetype>(message.text.size())))));
        // Set here as well as through the toggled connection, because writing a check box that
        // already has that state emits no toggled signal.
        for (int id : {ids::IDC_MESSAGE_TEXT[i], ids::IDC_MESSAGE_HEX[i], ids::IDC_MESSAGE_ASCII[i]})
            Form().Control(id)->setEnabled(enable->isChecked());
        WriteComboIndex(Get<QComboBox>(ids::IDC_MESSAGE_EOL[i]), static_cast<int>(message.fields.lineEnding));
        // Called directly for the same reason: the loaded check and radio states may not have
        // changed, so no signal would update the list.
        EnableLineEnding(i);
    }
    loaded_ = messages;
}

void CMessagePage::EnableLineEnding(int i)
{
    Get<QComboBox>(ids::IDC_MESSAGE_EOL[i])
        ->setEnabled(Get<QCheckBox>(ids::IDC_MESSAGE_ENABLE[i])->isChecked()
                     && Get<QRadioButton>(ids::IDC_MESSAGE_ASCII[i])->isChecked());
}

void CMessagePage::Read(std::array<StoredMessage, 4>& messages) const
{
    // Starting from the copy made by Load keeps each message's checksum and counter fields, which
    // another page edits.
    messages = loaded_;
    for (int i = 0; i < 4; ++i) {
        StoredMessage& message = messages[static_cast<std::size_t>(i)];
        message.fields.lineEnding = static_cast<LineEnding>(ReadComboIndex(Get<QComboBox>(ids::IDC_MESSAGE_EOL[i])));
        message.enabled = ReadCheck(Get<QCheckBox>(ids::IDC_MESSAGE_ENABLE[i]));
        message.format = static_cast<TextFormat>(ReadRadio(Form().RadioGroup(ids::IDC_MESSAGE_HEX[i])));
        // CRLF breaks go back in before encoding, so the record holds the same form Load received.
        message.text = ToGbk(WithCrlfLineBreaks(Get<MultiLineEdit>(ids::IDC_MESSAGE_TEXT[i])->toPlainText()))
                           .toStdString();
    }
}

} // namespace tembrel

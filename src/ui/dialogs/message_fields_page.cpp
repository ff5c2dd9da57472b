/*
 * Holds the checksum and counter controls of the four stored messages, looked up by message index
 * in per-message id arrays. Load fills each message's controls from its fields. Read rebuilds all
 * fields into a copy and writes it back only if every field passed, so a failed read leaves the
 * caller's messages untouched. The constructor connects each checksum algorithm list to its usual
 * byte order.
 */
#include "ui/dialogs/message_fields_page.h"

#include "ui/dialogs/data_exchange.h"

#include <QComboBox>
#include <QLineEdit>

namespace tembrel {

CMessageFieldsPage::CMessageFieldsPage(QWidget* parent)
    : CDialogPage(ids::IDD_MESSAGE_FIELDS_PAGE, parent)
{
    // One connection per message, each with this page as context.
    for (int i = 0; i < 4; ++i)
        FollowUsualOrder(Checksum(i), this);
}

ChecksumControls CMessageFieldsPage::Checksum(int message) const
{
    return {Get<QComboBox>(ids::IDC_FIELD_CHECKSUM[message]), Get<QLineEdit>(ids::IDC_FIELD_RANGE[message]),
            Get<QComboBox>(ids::IDC_FIELD_CHECKSUM_ORDER[message])};
}

CounterControls CMessageFieldsPage::Counter(int message) const
{
    return {Get<QComboBox>(ids::IDC_FIELD_COUNTER_WIDTH[message]), Get<QLineEdit>(ids::IDC_FIELD_COUNTER_OFFSET[message]),
            Get<QComboBox>(ids::IDC_FIELD_COUNTER_ORDER[message])};
}

void CMessageFieldsPage::Load(const std::array<StoredMessage, 4>& messages)
{
    for (int i = 0; i < 4; ++i) {
        const MessageFields& fields = messages[static_cast<std::size_t>(i)].fields;
        LoadChecksum(Checksum(i), fields.checksum);
        LoadCounter(Counter(i), fields.counter);
    }
}

void CMessageFieldsPage::Read(FieldReader& reader, std::array<StoredMessage, 4>& messages) const
{
    // The copy keeps every part of each message other than its checksum and counter.
    std::array<StoredMessage, 4> read = messages;
    for (int i = 0; i < 4; ++i) {
        MessageFields& fields = read[static_cast<std::size_t>(i)].fields;
        fields.checksum = ReadChecksum(reader, Checksum(i));
        fields.counter = ReadCounter(reader, Counter(i));
    }
    // Results read before and after a failure are discarded together.
    if (reader.Ok())
        messages = read;
}

} // namespace tembrel

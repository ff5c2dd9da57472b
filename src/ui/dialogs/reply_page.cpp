/*
 * Holds up to MaxReplyRules reply rules behind one set of rule fields. rules_ keeps each rule's
 * text as typed, and the rule-number box picks the one the fields show; ShowRule saves the shown
 * rule's fields back into rules_ before showing another. Load converts the records to field text
 * and shows rule 0. Read saves the shown rule, then checks the checksum, counter, timeout and each
 * used rule in order, switching to a failing rule so its field can take the focus. The caller's
 * talk changes only when every check passes.
 */
#include "ui/dialogs/reply_page.h"

#include "engine/byte_pattern.h"
#include "res/resource_access.h"
#include "res/string_table.h"
#include "ui/controls/gbk_text.h"
#include "ui/controls/icon_button.h"
#include "ui/dialogs/data_exchange.h"
#include "ui/dialogs/field_controls.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>

#include <string>

namespace tembrel {
namespace {

// Turns a record's GBK bytes into the Unicode an edit shows; ToGbkString goes the other way.
QString FromGbkString(const std::string& text)
{
    return FromGbk(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
}

std::string ToGbkString(const QString& text) { return ToGbk(text).toStdString(); }

} // namespace

CReplyPage::CReplyPage(QWidget* parent)
    : CDialogPage(ids::IDD_REPLY_PAGE, parent)
{
    FollowUsualOrder(Check(), this);
    // ShowRule writes this box itself. Because shownRule_ is already set by then, the comparison
    // keeps that write from showing the rule a second time.
    connect(Get<QComboBox>(ids::IDC_RULE_NUMBER), &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0 && index != shownRule_)
            ShowRule(index);
    });
    connect(Get<CIconButton>(ids::IDC_IMPORT_MESSAGES), &QPushButton::clicked, this, &CReplyPage::importRequested);
    connect(Get<CIconButton>(ids::IDC_EXPORT_MESSAGES), &QPushButton::clicked, this, &CReplyPage::exportRequested);
}

ChecksumControls CReplyPage::Check() const
{
    return {Get<QComboBox>(ids::IDC_CHECK_ALGORITHM), Get<QLineEdit>(ids::IDC_CHECK_RANGE),
            Get<QComboBox>(ids::IDC_CHECK_ORDER)};
}

CounterControls CReplyPage::Sequence() const
{
    return {Get<QComboBox>(ids::IDC_SEQ_WIDTH), Get<QLineEdit>(ids::IDC_SEQ_OFFSET), Get<QComboBox>(ids::IDC_SEQ_ORDER)};
}

void CReplyPage::Load(const TalkSettings& talk)
{
    loaded_ = talk;
    LoadChecksum(Check(), talk.check);
    LoadCounter(Sequence(), talk.sequence);
    WriteInt(Get<QLineEdit>(ids::IDC_NO_REPLY_TIMEOUT), talk.noReplyTimeoutMs);

    rules_ = {};
    // Rules beyond the page's capacity are left out. Slots with no loaded rule stay empty, with
    // delay text "0".
    for (std::size_t i = 0; i < talk.replyRules.size() && i < rules_.size(); ++i) {
        const ReplyRule& rule = talk.replyRules[i];
        RuleFields& fields = rules_[i];
        fields.pattern = FromGbkString(rule.pattern);
        fields.place = static_cast<int>(rule.place);
        fields.format = static_cast<int>(rule.reply.format);
        fields.lineEnding = static_cast<int>(rule.reply.fields.lineEnding);
        fields.reply = FromGbkString(rule.reply.text);
        fields.delay = QString::number(rule.delayMs);
        fields.otherFields = rule.reply.fields;
    }
    // With no rule marked as shown, ShowRule(0) skips saving the fields, which still hold the
    // previous load, over the new rule 0.
    shownRule_ = -1;
    ShowRule(0);
}

int CReplyPage::ShownRule() const { return shownRule_; }

void CReplyPage::KeepShownRule()
{
    if (shownRule_ < 0)
        return;
    RuleFields& fields = rules_[static_cast<std::size_t>(shownRule_)];
    fields.pattern = Get<QLineEdit>(ids::IDC_RULE_PATTERN)->text();
    fields.place = ReadComboIndex(Get<QComboBox>(ids::IDC_RULE_PLACE));
    fields.format = ReadRadio(Form().RadioGroup(ids::IDC_RULE_HEX));
    fields.lineEnding = ReadComboIndex(Get<QComboBox>(ids::IDC_RULE_EOL));
    fields.reply = Get<QLineEdit>(ids::IDC_RULE_REPLY)->text();
    fields.delay = Get<QLineEdit>(ids::IDC_RULE_DELAY)->text();
}

void CReplyPage::ShowRule(int index)
{
    KeepShownRule();
    shownRule_ = index;
    // The index is used unchecked, so it must lie below MaxReplyRules.
    const RuleFields& fields = rules_[static_cast<std::size_t>(index)];
    Get<QLineEdit>(ids::IDC_RULE_PATTERN)->setText(fields.pattern);
    WriteComboIndex(Get<QComboBox>(ids::IDC_RULE_PLACE), fields.place);
    WriteRadio(Form().RadioGroup(ids::IDC_RULE_HEX), fields.format);
    WriteComboIndex(Get<QComboBox>(ids::IDC_RULE_EOL), fields.lineEnding);
    Get<QLineEdit>(ids::IDC_RULE_REPLY)->setText(fields.reply);
    Get<QLineEdit>(ids::IDC_RULE_DELAY)->setText(fields.delay);
    WriteComboIndex(Get<QComboBox>(ids::IDC_RULE_NUMBER), index);
}

void CReplyPage::Read(FieldReader& reader, TalkSettings& talk)
{
    // Starting from the loaded settings keeps the fields the page does not show.
    TalkSettings read = loaded_;
    read.check = ReadChecksum(reader, Check());
    read.sequence = ReadCounter(reader, Sequence());
    auto* timeout = Get<QLineEdit>(ids::IDC_NO_REPLY_TIMEOUT);
    // The timeout must be a whole number from 1 to MaxNoReplyTimeoutMs.
    reader.Int(timeout, read.noReplyTimeoutMs).MinMax(timeout, read.noReplyTimeoutMs, 1, MaxNoReplyTimeoutMs);

    // The shown rule's fields may hold edits not yet saved into rules_.
    KeepShownRule();
    read.replyRules.clear();
    // A check that failed above skips every rule, and the first failing rule ends the loop.
    for (std::size_t i = 0; i < rules_.size() && reader.Ok(); ++i) {
        const RuleFields& fields = rules_[i];
        // A rule whose pattern is blank after trimming is dropped, whatever its reply or delay
        // hold.
        if (fields.pattern.trimmed().isEmpty())
            continue;
        const auto fail = [&](int control, int why) {
            ShowRule(static_cast<int>(i));
            // The message numbers rules from 1, so a failure in rules_[2] names rule 3.
            reader.Require(Form().Control(control), false,
                           ResourceString(ids::IDS_RULE_FIELD_BAD).arg(i + 1).arg(ResourceString(why)));
        };
        ReplyRule rule;
        rule.pattern = ToGbkString(fields.pattern.trimmed());
        const Parsed<BytePattern> pattern = ParseBytePattern(rule.pattern);
        if (const auto* failure = std::get_if<ParseFailure>(&pattern)) {
            fail(ids::IDC_RULE_PATTERN, failure->stringId);
            break;
        }
        if (fields.reply.isEmpty()) {
            fail(ids::IDC_RULE_REPLY, ids::IDS_PATTERN_EMPTY);
            break;
        }
        const std::optional<int> delay = ParseDialogInteger(ToGbkString(fields.delay));
        if (!delay || *delay < 0 || *delay > MaxReplyDelayMs) {
            // The reader's own integer and range checks on the delay edit, which now shows this
            // rule, produce the message and focus for the bad delay.
            ShowRule(static_cast<int>(i));
            auto* delayEdit = Get<QLineEdit>(ids::IDC_RULE_DELAY);
            int value = -1;
            reader.Int(delayEdit, value).MinMax(delayEdit, value, 0, MaxReplyDelayMs);
            break;
        }
        rule.place = static_cast<MatchPlace>(fields.place);
        // The reply carries the checksum and counter kept from Load; its line ending is then set
        // from the field.
        rule.reply = StoredMessage(0, static_cast<TextFormat>(fields.format), ToGbkString(fields.reply),
                                   fields.otherFields);
        rule.reply.fields.lineEnding = static_cast<LineEnding>(fields.lineEnding);
        rule.delayMs = *delay;
        read.replyRules.push_back(std::move(rule));
    }
    // On any failure the caller's talk keeps its previous value.
    if (reader.Ok())
        talk = read;
}

} // namespace tembrel

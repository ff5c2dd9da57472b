/*
 * Shows the three filter rules of DisplaySettings: a tick and three controls per rule. The
 * constructor wires each tick to enable its controls. Load sets that state directly, because
 * writing a tick that is already in that state emits no toggled signal. Read takes every value
 * back, and only the four numbers go through the shared FieldReader, each checked for 0..255.
 */
#include "ui/dialogs/filter_page.h"

#include "ui/dialogs/data_exchange.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace tembrel {
namespace {

constexpr int kRuleNumberMin = 0;
constexpr int kRuleNumberMax = 255;

// One rule: the id of its tick and the ids of the three controls the tick enables.
struct RuleControls {
    int enabled;
    int controls[3];
};

// Rules 1 and 2 have an action, a comparison and a length; rule 3 has an action, a byte index and
// a value.
constexpr RuleControls kRules[] = {
    {ids::IDC_RULE1_ENABLED, {ids::IDC_RULE1_ACTION, ids::IDC_RULE1_COMPARISON, ids::IDC_RULE1_LENGTH}},
    {ids::IDC_RULE2_ENABLED, {ids::IDC_RULE2_ACTION, ids::IDC_RULE2_COMPARISON, ids::IDC_RULE2_LENGTH}},
    {ids::IDC_RULE3_ENABLED, {ids::IDC_RULE3_ACTION, ids::IDC_RULE3_INDEX, ids::IDC_RULE3_VALUE}},
};

// The rule strings are stored as UTF-8, and Read converts them back with toStdString.
QString Utf8(const std::string& text) { return QString::fromStdString(text); }

} // namespace

CFilterPage::CFilterPage(QWidget* parent)
    : CDialogPage(ids::IDD_FILTER_PAGE, parent)
{
    // Each tick gets three connections, one per control of its rule.
    for (const RuleControls& rule : kRules)
        for (int id : rule.controls)
            connect(Get<QCheckBox>(rule.enabled), &QCheckBox::toggled, Form().Control(id), &QWidget::setEnabled);
}

void CFilterPage::Load(const DisplaySettings& settings)
{
    WriteCheck(Get<QCheckBox>(ids::IDC_RULE1_ENABLED), settings.rule1Enabled);
    WriteCheck(Get<QCheckBox>(ids::IDC_RULE2_ENABLED), settings.rule2Enabled);
    WriteCheck(Get<QCheckBox>(ids::IDC_RULE3_ENABLED), settings.rule3Enabled);
    // Editable combos keep free text that matches no item; fixed lists fall back to the first item
    // starting with the text.
    WriteComboText(Get<QComboBox>(ids::IDC_RULE1_ACTION), Utf8(settings.rule1Action));
    WriteComboText(Get<QComboBox>(ids::IDC_RULE2_ACTION), Utf8(settings.rule2Action));
    WriteComboText(Get<QComboBox>(ids::IDC_RULE3_ACTION), Utf8(settings.rule3Action));
    WriteComboText(Get<QComboBox>(ids::IDC_RULE1_COMPARISON), Utf8(settings.rule1Comparison));
    WriteComboText(Get<QComboBox>(ids::IDC_RULE2_COMPARISON), Utf8(settings.rule2Comparison));
    WriteInt(Get<QLineEdit>(ids::IDC_RULE1_LENGTH), settings.rule1Length);
    WriteInt(Get<QLineEdit>(ids::IDC_RULE2_LENGTH), settings.rule2Length);
    WriteInt(Get<QLineEdit>(ids::IDC_RULE3_INDEX), settings.rule3Index);
    WriteInt(Get<QLineEdit>(ids::IDC_RULE3_VALUE), settings.rule3Value);
    // Sets the enabled state from the ticks just written, since toggled may not have fired.
    for (const RuleControls& rule : kRules) {
        const bool enabled = Get<QCheckBox>(rule.enabled)->isChecked();
        for (int id : rule.controls)
            Form().Control(id)->setEnabled(enabled);
    }
}

void CFilterPage::Read(FieldReader& reader, DisplaySettings& settings) const
{
    // The ticks and combo texts are read regardless of the reader's state; only the numbers can
    // fail.
    settings.rule1Enabled = ReadCheck(Get<QCheckBox>(ids::IDC_RULE1_ENABLED));
    settings.rule2Enabled = ReadCheck(Get<QCheckBox>(ids::IDC_RULE2_ENABLED));
    settings.rule3Enabled = ReadCheck(Get<QCheckBox>(ids::IDC_RULE3_ENABLED));
    settings.rule1Action = ReadComboText(Get<QComboBox>(ids::IDC_RULE1_ACTION)).toStdString();
    settings.rule2Action = ReadComboText(Get<QComboBox>(ids::IDC_RULE2_ACTION)).toStdString();
    settings.rule3Action = ReadComboText(Get<QComboBox>(ids::IDC_RULE3_ACTION)).toStdString();
    settings.rule1Comparison = ReadComboText(Get<QComboBox>(ids::IDC_RULE1_COMPARISON)).toStdString();
    settings.rule2Comparison = ReadComboText(Get<QComboBox>(ids::IDC_RULE2_COMPARISON)).toStdString();
    // The numbers are checked in this order. For example, "300" in rule 1's length passes Int and
    // fails MinMax, and the three later numbers are then skipped.
    for (auto [id, value] : {std::pair{ids::IDC_RULE1_LENGTH, &settings.rule1Length},
                             std::pair{ids::IDC_RULE2_LENGTH, &settings.rule2Length},
                             std::pair{ids::IDC_RULE3_INDEX, &settings.rule3Index},
                             std::pair{ids::IDC_RULE3_VALUE, &settings.rule3Value}}) {
        auto* edit = Get<QLineEdit>(id);
        // Int writes the parsed value before MinMax checks it, so a failed range still lands in
        // the caller's copy, which OnOk then discards.
        reader.Int(edit, *value).MinMax(edit, *value, kRuleNumberMin, kRuleNumberMax);
    }
}

} // namespace tembrel

#pragma once
// The receive checks and automatic replies of a port: the checksum checked at the end of each
// received message, the sequence field watched, up to 16 reply rules (the rule number picks
// the rule the fields show; a rule with no pattern is unused) and the no-reply timeout, with
// "导入…" / "导出…" of the message file, which the dialog owning the page carries out.

#include "engine/port_settings.h"
#include "ui/dialogs/field_controls.h"
#include "ui/dialogs/tabbed_dialog.h"

#include <QString>

#include <array>

namespace tembrel {

class FieldReader;

class CReplyPage : public CDialogPage {
    Q_OBJECT
public:
    explicit CReplyPage(QWidget* parent = nullptr);

    // Texts are GBK bytes in the records and Unicode in the edits. The fields the page does not
    // show (a reply's checksum and counter, the quick-send fields, the watch pattern) are kept
    // as loaded.
    void Load(const TalkSettings& talk);
    // Stops at the first field that fails, showing the rule it belongs to.
    void Read(FieldReader& reader, TalkSettings& talk);

    // The rule the fields show, 0-based.
    int ShownRule() const;
    void ShowRule(int index);

signals:
    void importRequested();
    void exportRequested();

private:
    // A rule as its fields hold it, checked only when the page is read.
    struct RuleFields {
        QString pattern;
        int place = 0;
        int format = 0;
        int lineEnding = 0;
        QString reply;
        QString delay = QStringLiteral("0");
        MessageFields otherFields; // checksum and counter, kept as loaded
    };

    void KeepShownRule();
    ChecksumControls Check() const;
    CounterControls Sequence() const;

    TalkSettings loaded_;
    std::array<RuleFields, MaxReplyRules> rules_;
    int shownRule_ = 0;
};

} // namespace tembrel

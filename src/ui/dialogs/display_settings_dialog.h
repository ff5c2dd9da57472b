#pragma once
// Display settings of a port: format and extra information, and the three filter rules.

#include "engine/display_settings.h"
#include "ui/dialogs/tabbed_dialog.h"

namespace tembrel {

class CDisplayPage;
class CFilterPage;

class CDisplaySettingsDlg : public CTabbedDialog {
    Q_OBJECT
public:
    explicit CDisplaySettingsDlg(QWidget* parent = nullptr);

    // Runs modally on `settings`, whose portKind says which boxes apply. OK writes every field
    // at once (the caller hands the record to the formatter under its lock); Cancel, or a
    // failed check, writes nothing. Returns true for OK.
    bool Run(DisplaySettings& settings);

    // Fills the pages without running (Run does this first).
    void Load(const DisplaySettings& settings);

    CDisplayPage* displayPage() const { return displayPage_; }
    CFilterPage* filterPage() const { return filterPage_; }

protected:
    bool OnOk() override;

private:
    CDisplayPage* displayPage_;
    CFilterPage* filterPage_;
    DisplaySettings* settings_ = nullptr; // during a run
};

} // namespace tembrel

#pragma once
// Filter page: three rules, each a sentence of an action, a comparison or byte position, and
// numbers from 0 to 255. A rule's controls are enabled only while the rule is ticked.

#include "engine/display_settings.h"
#include "ui/dialogs/tabbed_dialog.h"

namespace tembrel {

class CFilterPage : public CDialogPage {
    Q_OBJECT
public:
    explicit CFilterPage(QWidget* parent = nullptr);

    void Load(const DisplaySettings& settings);
    // The four numbers are checked for 0..255 whether their rule is ticked or not.
    void Read(FieldReader& reader, DisplaySettings& settings) const;
};

} // namespace tembrel

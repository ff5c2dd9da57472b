#pragma once
// Display page: the payload format and the extra information of each line.

#include "engine/display_settings.h"
#include "ui/dialogs/tabbed_dialog.h"

namespace tembrel {

class CDisplayPage : public CDialogPage {
    Q_OBJECT
public:
    explicit CDisplayPage(QWidget* parent = nullptr);

    // Also enables the boxes that apply to `settings.portKind`: the sender's address only on
    // UDP receive ports, the two serial boxes only on serial ports. A disabled box keeps and
    // shows its value.
    void Load(const DisplaySettings& settings);
    void Read(DisplaySettings& settings) const; // cannot fail
};

} // namespace tembrel

#pragma once
// First page of a UDP send port's settings: destination port and address, send mode, interval.

#include "engine/port_settings.h"
#include "ui/dialogs/tabbed_dialog.h"

namespace tembrel {

class CDestinationPage : public CDialogPage {
    Q_OBJECT
public:
    explicit CDestinationPage(QWidget* parent = nullptr);

    void Load(const PortSettings& settings);
    // Reads port, interval and mode into `settings` (the address too); stops at a failed field.
    void Read(FieldReader& reader, PortSettings& settings) const;
};

} // namespace tembrel

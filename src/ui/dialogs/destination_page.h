#pragma once
// First page of a UDP send port's settings: destination port and address, send mode, interval.

#include "ui/dialogs/port_page.h"

namespace tembrel {

class CDestinationPage : public CPortPage {
    Q_OBJECT
public:
    explicit CDestinationPage(QWidget* parent = nullptr);

    void Load(const PortSettings& settings) override;
    // Reads port, interval and mode into `settings` (the address too); stops at a failed field.
    void Read(FieldReader& reader, PortSettings& settings) const override;
};

} // namespace tembrel

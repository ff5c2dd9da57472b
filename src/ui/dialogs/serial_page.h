#pragma once
// First page of a serial port's settings: the line's device, speed, framing and flow control,
// send mode and interval. It edits the line's record, which outlives the port windows.

#include "engine/port_settings.h"
#include "ui/dialogs/serial_devices.h"
#include "ui/dialogs/tabbed_dialog.h"

#include <string_view>

namespace tembrel {

// The baud box's text as a rate: its leading decimal number (blanks, an optional sign, digits;
// whatever follows is ignored; no digits give 0; saturating at 32 bits).
int LeadingNumber(std::string_view text);

class CSerialPage : public CDialogPage {
    Q_OBJECT
public:
    explicit CSerialPage(QWidget* parent = nullptr);

    // `lineIndex` (0 or 1) gives the default device when the record names none.
    void Load(const SerialLineSettings& line, int lineIndex);
    // Reads the interval (can fail) and every other field into `line`.
    void Read(FieldReader& reader, SerialLineSettings& line) const;

    // Where the device list looks (tests lay out trees of their own).
    void SetDeviceTree(const DeviceTree& tree);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int lineIndex_ = 0;
    CSerialDeviceFollower* devices_ = nullptr;
};

} // namespace tembrel

#pragma once
// The checksum and counter of each of the four stored messages ("报文字段"), beside the message
// page, which has no room for them.

#include "engine/port_settings.h"
#include "ui/dialogs/field_controls.h"
#include "ui/dialogs/tabbed_dialog.h"

#include <array>

namespace tembrel {

class FieldReader;

class CMessageFieldsPage : public CDialogPage {
    Q_OBJECT
public:
    explicit CMessageFieldsPage(QWidget* parent = nullptr);

    void Load(const std::array<StoredMessage, 4>& messages);
    // Writes only the checksum and counter of each message; stops at the first bad field.
    void Read(FieldReader& reader, std::array<StoredMessage, 4>& messages) const;

private:
    ChecksumControls Checksum(int message) const;
    CounterControls Counter(int message) const;
};

} // namespace tembrel

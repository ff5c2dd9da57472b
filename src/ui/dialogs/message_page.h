#pragma once
// The four stored messages of a sending port: enabled, format, text and the line ending of an
// ASCII text.

#include "engine/port_settings.h"
#include "ui/dialogs/tabbed_dialog.h"

#include <array>

namespace tembrel {

class CMessagePage : public CDialogPage {
    Q_OBJECT
public:
    explicit CMessagePage(QWidget* parent = nullptr);

    // Texts are GBK bytes in the records and Unicode in the edits; line breaks CRLF in the records.
    void Load(const std::array<StoredMessage, 4>& messages);
    // Cannot fail. The fields the page does not show (checksum, counter) are those loaded.
    void Read(std::array<StoredMessage, 4>& messages) const;

private:
    void EnableLineEnding(int message);

    std::array<StoredMessage, 4> loaded_;
};

} // namespace tembrel

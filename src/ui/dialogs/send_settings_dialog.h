#pragma once
// Settings of a sending port: where and how (destination page for UDP, serial page for a
// serial line) and the four stored messages.

#include "engine/port_settings.h"
#include "ui/dialogs/tabbed_dialog.h"

namespace tembrel {

class CDestinationPage;
class CMessagePage;
class CSerialPage;

class CSendSettingsDlg : public CTabbedDialog {
    Q_OBJECT
public:
    explicit CSendSettingsDlg(QWidget* parent = nullptr);

    // Runs modally. `settings.portKind` chooses the first page: UdpSend edits destinationPort,
    // destinationAddress, sendMode and sendInterval; Serial1/Serial2 edit `serialLine` (the
    // application's record of the port's line, required for those kinds) instead. Both edit
    // settings.messages. OK writes every field at once; Cancel (or a failed check, which keeps
    // the dialog open) writes nothing. Returns true for OK.
    bool Run(PortSettings& settings, SerialLineSettings* serialLine = nullptr);

    // Fills the pages without running (Run does this first).
    void Load(const PortSettings& settings, const SerialLineSettings* serialLine);

    CDestinationPage* destinationPage() const { return destinationPage_; }
    CSerialPage* serialPage() const { return serialPage_; }
    CMessagePage* messagePage() const { return messagePage_; }

protected:
    bool OnOk() override;

private:
    bool IsSerial() const { return IsSerialKind(portKind_); }

    CDestinationPage* destinationPage_;
    CSerialPage* serialPage_;
    CMessagePage* messagePage_;
    PortKind portKind_ = PortKind::UdpSend;
    PortSettings* settings_ = nullptr;           // during a run
    SerialLineSettings* serialLine_ = nullptr;   // during a run of a serial port
};

} // namespace tembrel

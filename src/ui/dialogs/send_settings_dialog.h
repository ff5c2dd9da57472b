#pragma once
// Settings of a sending port: where and how (the destination page for UDP, the client or
// server page for TCP, the serial page for a serial line), the four stored messages with
// their checksum and counter fields, and the receive checks and automatic replies.

#include "engine/port_settings.h"
#include "ui/dialogs/tabbed_dialog.h"

namespace tembrel {

class CDestinationPage;
class CMessageFieldsPage;
class CMessagePage;
class CPortPage;
class CReplyPage;
class CSerialPage;
class CTcpClientPage;
class CTcpServerPage;

class CSendSettingsDlg : public CTabbedDialog {
    Q_OBJECT
public:
    explicit CSendSettingsDlg(QWidget* parent = nullptr);

    // Runs modally. `settings.portKind` chooses the first page: UdpSend edits destinationPort,
    // destinationAddress, sendMode and sendInterval; TcpClient the same and localPort;
    // TcpServer receivePort, bindAddress, maxClients, sendMode and sendInterval;
    // Serial1/Serial2 edit `serialLine` (the application's record of the port's line, required
    // for those kinds) instead. All edit settings.messages and settings.talk. OK writes every
    // field at once; Cancel (or a failed check, which keeps
    // the dialog open) writes nothing. Returns true for OK.
    bool Run(PortSettings& settings, SerialLineSettings* serialLine = nullptr);

    // Fills the pages without running (Run does this first).
    void Load(const PortSettings& settings, const SerialLineSettings* serialLine);

    CDestinationPage* destinationPage() const { return destinationPage_; }
    CTcpClientPage* tcpClientPage() const { return tcpClientPage_; }
    CTcpServerPage* tcpServerPage() const { return tcpServerPage_; }
    CSerialPage* serialPage() const { return serialPage_; }
    CMessagePage* messagePage() const { return messagePage_; }
    CMessageFieldsPage* fieldsPage() const { return fieldsPage_; }
    CReplyPage* replyPage() const { return replyPage_; }

protected:
    bool OnOk() override;

private:
    bool IsSerial() const { return IsSerialKind(portKind_); }
    // The first page of a network kind, and its tab's title.
    CPortPage* PortPage() const;
    int PortPageTitle() const;

    CDestinationPage* destinationPage_;
    CTcpClientPage* tcpClientPage_;
    CTcpServerPage* tcpServerPage_;
    CSerialPage* serialPage_;
    CMessagePage* messagePage_;
    CMessageFieldsPage* fieldsPage_;
    CReplyPage* replyPage_;
    PortSettings loaded_;                        // what the pages show, less the user's edits
    PortKind portKind_ = PortKind::UdpSend;
    PortSettings* settings_ = nullptr;           // during a run
    SerialLineSettings* serialLine_ = nullptr;   // during a run of a serial port
};

} // namespace tembrel

#pragma once
// Settings of a UDP receive port: the local port and the multicast group it may join, and on
// a second tab the receive checks and automatic replies.

#include "engine/port_settings.h"
#include "ui/dialogs/tabbed_dialog.h"

namespace tembrel {

class CReplyPage;

class CReceiveSettingsDlg : public CTabbedDialog {
    Q_OBJECT
public:
    explicit CReceiveSettingsDlg(QWidget* parent = nullptr);

    // Runs modally on the receive fields of `settings` (owned by the port window). OK writes
    // receivePort and joinMulticast, multicastGroup only while joining is ticked, and the talk
    // settings (with the stored messages, which an import may bring); Cancel writes nothing. A port outside 1024..49151 draws advice and is accepted all the same.
    // Returns true for OK.
    bool Run(PortSettings& settings);

    // 1 when the last run ended with Cancel, 0 when it ended with OK.
    int cancelled() const { return cancelled_; }

    // Fills the controls from `settings` without running (Run does this first).
    void Load(const PortSettings& settings);

    CReplyPage* replyPage() const { return replyPage_; }

protected:
    bool OnOk() override;

private:
    CReplyPage* replyPage_;
    PortSettings loaded_;              // what the pages show, less the user's edits
    PortSettings* settings_ = nullptr; // during a run
    int cancelled_ = 0;
};

} // namespace tembrel

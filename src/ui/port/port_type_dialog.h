#pragma once
// The port-type dialog of the new-port command: which kind the new port is.
// One object lives as long as the main window; selectedKind keeps the last run's result.

#include "ui/dialogs/tabbed_dialog.h"

namespace tembrel {

class CPortTypeDlg : public CTabbedDialog {
    Q_OBJECT
public:
    static constexpr int KindCancelled = 9;
    static constexpr int KindNotChosen = -1; // before the first run

    explicit CPortTypeDlg(QWidget* parent = nullptr);

    // Runs modally with the UDP receive kind preselected; a serial line in use elsewhere cannot
    // be chosen. Returns selectedKind: a PortKind value after OK, KindCancelled after Cancel.
    int Run(bool serial1InUse, bool serial2InUse);

    int selectedKind() const { return selectedKind_; }

    // Fills the controls without running (Run does this first).
    void Load(bool serial1InUse, bool serial2InUse);

protected:
    bool OnOk() override;
    void OnCancel() override { selectedKind_ = KindCancelled; }

private:
    int selectedKind_ = KindNotChosen;
};

} // namespace tembrel

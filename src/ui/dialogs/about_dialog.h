#pragma once
// About: a short guide to the program and its version. Edits nothing; OK or Escape closes it.

#include "ui/dialogs/tabbed_dialog.h"

namespace tembrel {

class CAboutDlg : public CTabbedDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    // Runs modally, opening on the help tab.
    void Run();

protected:
    bool OnOk() override { return true; }
};

} // namespace tembrel

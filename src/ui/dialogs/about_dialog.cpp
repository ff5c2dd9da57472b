/*
 * Builds the About box as a tabbed dialog with a help page and a version page; the number given to
 * AddTab is the position of that tab's icon in the list passed to the base.
 */
#include "ui/dialogs/about_dialog.h"

#include "res/resource_ids.h"
#include "res/string_table.h"

namespace tembrel {

CAboutDlg::CAboutDlg(QWidget* parent)
    : CTabbedDialog(ids::IDD_ABOUTBOX, ids::IDC_TAB, {IDI_HELP_TAB, IDI_VERSION_TAB}, parent)
{
    AddTab(ids::IDS_TAB_HELP, 0, new CDialogPage(ids::IDD_HELP_PAGE, this));
    AddTab(ids::IDS_TAB_VERSION, 1, new CDialogPage(ids::IDD_VERSION_PAGE, this));
}

void CAboutDlg::Run()
{
    RunModal();
}

} // namespace tembrel

/*
 * Runs the port-type dialog and turns its checked radio button into a PortKind value, with each
 * serial choice disabled while its line is in use.
 */
#include "ui/port/port_type_dialog.h"

#include "res/resource_ids.h"
#include "res/string_table.h"
#include "ui/dialogs/data_exchange.h"
#include "ui/port/port_kind_ui.h"

#include <QRadioButton>

namespace tembrel {

CPortTypeDlg::CPortTypeDlg(QWidget* parent)
    : CTabbedDialog(ids::IDD_PORT_TYPE, ids::IDC_TAB, {IDI_PORT_TYPE}, parent)
{
    AddTab(ids::IDS_TAB_PORT_TYPE, 0, nullptr);
}

void CPortTypeDlg::Load(bool serial1InUse, bool serial2InUse)
{
    WriteRadio(Form().RadioGroup(ids::IDC_KIND_UDP_RECEIVE), 0);
    Get<QRadioButton>(ids::IDC_KIND_SERIAL1)->setEnabled(!serial1InUse);
    Get<QRadioButton>(ids::IDC_KIND_SERIAL2)->setEnabled(!serial2InUse);
}

int CPortTypeDlg::Run(bool serial1InUse, bool serial2InUse)
{
    // Reset before each run so that an earlier run's result never leaks into this one.
    selectedKind_ = 0;
    Load(serial1InUse, serial2InUse);
    RunModal();
    return selectedKind_;
}

bool CPortTypeDlg::OnOk()
{
    for (const PortKindUi& row : PortKindUiTable())
        if (Get<QRadioButton>(row.typeRadioId)->isChecked())
            selectedKind_ = static_cast<int>(row.kind);
    return true;
}

} // namespace tembrel

/*
 * Runs the display settings dialog over one DisplaySettings record. Run fills both pages and
 * remembers the record while the modal loop runs. OnOk reads both pages into a copy and replaces
 * the record only when every check passes.
 */
#include "ui/dialogs/display_settings_dialog.h"

#include "res/resource_ids.h"
#include "res/string_table.h"
#include "ui/dialogs/data_exchange.h"
#include "ui/dialogs/display_page.h"
#include "ui/dialogs/filter_page.h"

namespace tembrel {

CDisplaySettingsDlg::CDisplaySettingsDlg(QWidget* parent)
    : CTabbedDialog(ids::IDD_DISPLAY_SETTINGS, ids::IDC_TAB_DISPLAY, {IDI_FILTER_TAB, IDI_DISPLAY_TAB}, parent)
    , displayPage_(new CDisplayPage(this))
    , filterPage_(new CFilterPage(this))
{
    // The content tab is added first although it uses the second icon in the list.
    AddTab(ids::IDS_TAB_DISPLAY_CONTENT, 1, displayPage_);
    AddTab(ids::IDS_TAB_FILTER_RULES, 0, filterPage_);
}

void CDisplaySettingsDlg::Load(const DisplaySettings& settings)
{
    displayPage_->Load(settings);
    filterPage_->Load(settings);
}

bool CDisplaySettingsDlg::Run(DisplaySettings& settings)
{
    Load(settings);
    settings_ = &settings;
    const bool accepted = RunModal();
    settings_ = nullptr;
    return accepted;
}

bool CDisplaySettingsDlg::OnOk()
{
    // Without a record, as when the dialog is shown without Run, OK is accepted without reading
    // anything.
    if (settings_ == nullptr)
        return true;
    // Working on a copy keeps the fields that neither page writes, such as portKind, and leaves
    // the record untouched when a check fails.
    DisplaySettings settings = *settings_;
    displayPage_->Read(settings);
    FieldReader reader(this);
    filterPage_->Read(reader, settings);
    if (!Accepted(reader))
        return false;
    *settings_ = settings;
    return true;
}

} // namespace tembrel

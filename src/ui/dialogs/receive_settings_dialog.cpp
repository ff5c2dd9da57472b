/*
 * Runs the UDP receive port's dialog. The first tab's port, multicast check and group address
 * belong to the dialog itself, and the second tab is a reply page. Load fills both and keeps a
 * copy of the settings. Run points settings_ at the caller's record for the run, and OnOk reads
 * every field into locals first, writing the record only once all have passed. Import and export
 * requests from the reply page are handled here against the kept copy.
 */
#include "ui/dialogs/receive_settings_dialog.h"

#include "res/resource_ids.h"
#include "res/string_table.h"
#include "ui/controls/ip_address_edit.h"
#include "ui/controls/message_box.h"
#include "ui/dialogs/data_exchange.h"
#include "ui/dialogs/message_file_io.h"
#include "ui/dialogs/reply_page.h"

#include <QCheckBox>
#include <QLineEdit>

namespace tembrel {
namespace {

// A port outside this range, for example 80, draws advice in OnOk but is still stored as typed.
constexpr int kAdvisedPortMin = 1024;
constexpr int kAdvisedPortMax = 49151;

} // namespace

CReceiveSettingsDlg::CReceiveSettingsDlg(QWidget* parent)
    : CTabbedDialog(ids::IDD_RECEIVE_SETTINGS, ids::IDC_TAB, {IDI_UDP_TAB, IDI_FILTER_TAB}, parent)
    , replyPage_(new CReplyPage(this))
{
    // No page object: this tab's controls are reached through the dialog's own Get.
    AddTab(ids::IDS_TAB_UDP_RECEIVE, 0, nullptr);
    AddTab(ids::IDS_TAB_REPLIES, 1, replyPage_);
    connect(replyPage_, &CReplyPage::importRequested, this, [this] {
        if (const auto imported = AskAndImportMessageFile(this, loaded_)) {
            // Only loaded_ changes here, and the imported messages reach the caller's record only
            // on OK. The imported talk settings are shown on the reply page, to be read from there
            // at OK.
            loaded_.messages = imported->messages;
            replyPage_->Load(imported->talk);
        }
    });
    connect(replyPage_, &CReplyPage::exportRequested, this, [this] {
        PortSettings current = loaded_;
        FieldReader reader(this);
        // Export writes the reply page as edited, with the messages as loaded or imported; a
        // failed field stops the export.
        replyPage_->Read(reader, current.talk);
        if (Accepted(reader))
            AskAndExportMessageFile(this, current);
    });
    auto* group = Get<IpAddressEdit>(ids::IDC_MULTICAST_GROUP);
    connect(Get<QCheckBox>(ids::IDC_JOIN_MULTICAST), &QCheckBox::toggled, group, &QWidget::setEnabled);
}

void CReceiveSettingsDlg::Load(const PortSettings& settings)
{
    WriteInt(Get<QLineEdit>(ids::IDC_RECEIVE_PORT), settings.receivePort);
    auto* join = Get<QCheckBox>(ids::IDC_JOIN_MULTICAST);
    WriteCheck(join, settings.joinMulticast);
    auto* group = Get<IpAddressEdit>(ids::IDC_MULTICAST_GROUP);
    group->SetAddress(settings.multicastGroup);
    group->setEnabled(join->isChecked());
    loaded_ = settings;
    replyPage_->Load(settings.talk);
}

bool CReceiveSettingsDlg::Run(PortSettings& settings)
{
    Load(settings);
    settings_ = &settings;
    // Stays 1 unless OnOk completes, so any way of closing other than a successful OK counts as
    // Cancel.
    cancelled_ = 1;
    const bool accepted = RunModal();
    settings_ = nullptr;
    return accepted;
}

bool CReceiveSettingsDlg::OnOk()
{
    int port = 0;
    TalkSettings talk;
    FieldReader reader(this);
    reader.Int(Get<QLineEdit>(ids::IDC_RECEIVE_PORT), port);
    replyPage_->Read(reader, talk);
    if (!Accepted(reader))
        return false;
    if (port < kAdvisedPortMin || port > kAdvisedPortMax)
        ShowMessage(this, ids::IDS_PORT_RANGE_ADVICE); // advice only: the port stays as typed
    // Null when OnOk runs outside Run; the fields are then checked but stored nowhere.
    if (settings_ != nullptr) {
        settings_->receivePort = port;
        settings_->joinMulticast = ReadCheck(Get<QCheckBox>(ids::IDC_JOIN_MULTICAST));
        // Without joining, the group address the record already held is kept.
        if (settings_->joinMulticast == 1)
            settings_->multicastGroup = Get<IpAddressEdit>(ids::IDC_MULTICAST_GROUP)->Address();
        settings_->messages = loaded_.messages;
        settings_->talk = talk;
    }
    cancelled_ = 0;
    return true;
}

} // namespace tembrel

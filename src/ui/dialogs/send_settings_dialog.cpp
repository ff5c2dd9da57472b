/*
 * Runs the sending port's dialog over four tabs: a first page chosen by port kind, the stored
 * messages, their checksum and counter fields, and the replies. Load swaps the matching first page
 * into tab 0, fills all pages and keeps a copy of the settings. Run points settings_ and
 * serialLine_ at the caller's records for the run. OnOk reads every page into copies and writes
 * both records only when all fields pass. Import and export from the reply page work on the pages
 * and the kept copy, never on the caller's records.
 */
#include "ui/dialogs/send_settings_dialog.h"

#include "engine/port_kind_table.h"
#include "res/resource_access.h"
#include "res/resource_ids.h"
#include "res/string_table.h"
#include "ui/dialogs/data_exchange.h"
#include "ui/dialogs/destination_page.h"
#include "ui/dialogs/message_fields_page.h"
#include "ui/dialogs/message_file_io.h"
#include "ui/dialogs/message_page.h"
#include "ui/dialogs/reply_page.h"
#include "ui/dialogs/serial_page.h"
#include "ui/dialogs/tcp_client_page.h"
#include "ui/dialogs/tcp_server_page.h"

#include <QTabWidget>

#include <stdexcept>

namespace tembrel {
namespace {

// Tab index of the replies page, after the first page, the messages and the message fields.
constexpr int kReplyTab = 3;

} // namespace

CSendSettingsDlg::CSendSettingsDlg(QWidget* parent)
    : CTabbedDialog(ids::IDD_SEND_SETTINGS, ids::IDC_TAB, {IDI_UDP_TAB, IDI_MESSAGES_TAB, IDI_FILTER_TAB},
                    parent)
    , destinationPage_(new CDestinationPage(this))
    , tcpClientPage_(new CTcpClientPage(this))
    , tcpServerPage_(new CTcpServerPage(this))
    , serialPage_(new CSerialPage(this))
    , messagePage_(new CMessagePage(this))
    , fieldsPage_(new CMessageFieldsPage(this))
    , replyPage_(new CReplyPage(this))
{
    // Only one first page shows at a time; Load puts the one for the port kind into tab 0.
    serialPage_->hide();
    tcpClientPage_->hide();
    tcpServerPage_->hide();
    AddTab(ids::IDS_TAB_UDP_SEND, 0, destinationPage_);
    AddTab(ids::IDS_TAB_SEND_MESSAGES, 1, messagePage_);
    AddTab(ids::IDS_TAB_MESSAGE_FIELDS, 1, fieldsPage_);
    AddTab(ids::IDS_TAB_REPLIES, 2, replyPage_);
    // An import fills both pages from the file and stores nothing until OK.
    connect(replyPage_, &CReplyPage::importRequested, this, [this] {
        // The file is applied to the settings as loaded, not to the pages' current edits.
        if (const auto imported = AskAndImportMessageFile(this, loaded_)) {
            messagePage_->Load(imported->messages);
            fieldsPage_->Load(imported->messages);
            replyPage_->Load(imported->talk);
        }
    });
    connect(replyPage_, &CReplyPage::exportRequested, this, [this] {
        // Export takes the messages and replies as edited; the first page is not read.
        PortSettings current = loaded_;
        messagePage_->Read(current.messages);
        FieldReader reader(this);
        fieldsPage_->Read(reader, current.messages);
        replyPage_->Read(reader, current.talk);
        if (Accepted(reader))
            AskAndExportMessageFile(this, current);
    });
}

void CSendSettingsDlg::Load(const PortSettings& settings, const SerialLineSettings* serialLine)
{
    portKind_ = settings.portKind;
    if (IsSerial()) {
        // The throw comes before Run sets either pointer, so settings_ and serialLine_ stay unset.
        if (serialLine == nullptr)
            throw std::invalid_argument("a serial port's settings need its line's record");
        ReplacePage(0, serialPage_);
        TabControl()->setTabText(0, ResourceString(ids::IDS_TAB_SERIAL_SETTINGS));
        serialPage_->Load(*serialLine, SerialLineIndex(portKind_));
    } else {
        // Every kind that is neither serial nor TCP gets the destination page; see PortPage.
        ReplacePage(0, PortPage());
        TabControl()->setTabText(0, ResourceString(PortPageTitle()));
        PortPage()->Load(settings);
    }
    loaded_ = settings;
    messagePage_->Load(settings.messages);
    fieldsPage_->Load(settings.messages);
    replyPage_->Load(settings.talk);
    // Checks and replies need a port that also receives.
    TabControl()->setTabVisible(kReplyTab, KindRow(portKind_).receives);
}

CPortPage* CSendSettingsDlg::PortPage() const
{
    switch (portKind_) {
    case PortKind::TcpClient: return tcpClientPage_;
    case PortKind::TcpServer: return tcpServerPage_;
    default: return destinationPage_;
    }
}

int CSendSettingsDlg::PortPageTitle() const
{
    switch (portKind_) {
    case PortKind::TcpClient: return ids::IDS_TAB_TCP_CLIENT;
    case PortKind::TcpServer: return ids::IDS_TAB_TCP_SERVER;
    default: return ids::IDS_TAB_UDP_SEND;
    }
}

bool CSendSettingsDlg::Run(PortSettings& settings, SerialLineSettings* serialLine)
{
    Load(settings, serialLine);
    settings_ = &settings;
    serialLine_ = serialLine;
    const bool accepted = RunModal();
    settings_ = nullptr;
    serialLine_ = nullptr;
    return accepted;
}

bool CSendSettingsDlg::OnOk()
{
    // Outside Run there is nothing to write to, and OK just closes the dialog.
    if (settings_ == nullptr)
        return true;
    // A copy of the record, so fields no page edits keep their values and a failed check leaves
    // the record as it was.
    PortSettings settings = *settings_;
    SerialLineSettings line = serialLine_ != nullptr ? *serialLine_ : SerialLineSettings{};
    FieldReader reader(this);
    if (IsSerial())
        serialPage_->Read(reader, line);
    else
        PortPage()->Read(reader, settings);
    // messagePage_ goes first, because fieldsPage_ then writes its checksum and counter fields
    // over the same records.
    messagePage_->Read(settings.messages);
    fieldsPage_->Read(reader, settings.messages);
    // A port that does not receive has the replies tab hidden, and its talk settings stay as
    // loaded.
    if (KindRow(portKind_).receives)
        replyPage_->Read(reader, settings.talk);
    if (!Accepted(reader))
        return false;
    *settings_ = settings;
    // serialLine_ is non-null here, because Load refuses a serial kind without a line record.
    if (IsSerial())
        *serialLine_ = line;
    return true;
}

} // namespace tembrel

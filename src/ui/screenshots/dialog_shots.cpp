// Scenes of the dialogs: every dialog on each of its tabs, loaded with sample settings, and the
// two bar templates as bare forms.
#include "engine/display_settings.h"
#include "engine/port_settings.h"
#include "res/dialog_templates.h"
#include "ui/dialogs/about_dialog.h"
#include "ui/dialogs/display_settings_dialog.h"
#include "ui/dialogs/receive_settings_dialog.h"
#include "ui/dialogs/send_settings_dialog.h"
#include "ui/dialogs/tabbed_dialog.h"
#include "ui/port/port_type_dialog.h"
#include "ui/screenshots/screenshot_registry.h"

#include <QTabWidget>

namespace tembrel {
namespace {

// Selects the tab before the widget reaches the renderer, so the picture shows that page of the
// dialog rather than its first one.
template <class Dialog> Dialog* OnTab(Dialog* dialog, int tab)
{
    dialog->TabControl()->setCurrentIndex(tab);
    return dialog;
}

QWidget* SendDialog(PortKind kind, int tab)
{
    // Static so that the pointer handed to Load stays valid for the whole run, whatever the dialog
    // does with it; all four send scenes share this one line record.
    static SerialLineSettings line = SerialLineSettings::ForLine(0);
    PortSettings settings;
    settings.portKind = kind;
    MessageFields crlf;
    crlf.lineEnding = LineEnding::CrLf;
    // Sample message in slot 1: ASCII text "hello" ending in CR LF, so the messages tab has a
    // filled entry to show.
    settings.messages[1] = {1, TextFormat::Ascii, "hello", crlf};
    // A CRC-16/Modbus checksum in little-endian order, so the checksum controls show a chosen
    // algorithm instead of their defaults.
    settings.talk.check = ChecksumField{ChecksumAlgorithm::Crc16Modbus, 0, -1, ByteOrder::Little};
    // One reply rule: a received message starting with 'PING' is answered with ASCII "PONG" and CR
    // LF, giving the replies tab a row.
    settings.talk.replyRules.push_back({"'PING'", MatchPlace::Start, {0, TextFormat::Ascii, "PONG", crlf}, 5});
    auto* dialog = new CSendSettingsDlg;
    dialog->Load(settings, &line);
    return OnTab(dialog, tab);
}

// Serial port kind with the time column and display rule 1 switched on, so both tabs show checked
// options and a chosen comparison.
QWidget* DisplayDialog(int tab)
{
    DisplaySettings settings;
    settings.portKind = PortKind::Serial1;
    settings.showTime = 1;
    settings.rule1Enabled = 1;
    settings.rule1Comparison = "小于";
    auto* dialog = new CDisplaySettingsDlg;
    dialog->Load(settings);
    return OnTab(dialog, tab);
}

// Only the form built from the template, with no dialog frame or buttons around it.
QWidget* BareForm(int templateId)
{
    return new CDialogPage(templateId);
}

// Registration order does not matter: the renderer gets the scenes sorted by name.
const ShotRegistrar aboutHelp("dialog_100_about_help", [] { return OnTab(new CAboutDlg, 0); });
const ShotRegistrar aboutVersion("dialog_100_about_version", [] { return OnTab(new CAboutDlg, 1); });
const ShotRegistrar portType("dialog_134_port_type", [] {
    auto* dialog = new CPortTypeDlg;
    dialog->Load(true, false);
    return dialog;
});
const ShotRegistrar receive("dialog_135_receive_settings", [] {
    PortSettings settings;
    settings.joinMulticast = 1;
    auto* dialog = new CReceiveSettingsDlg;
    dialog->Load(settings);
    return dialog;
});
// The same dialog on different tabs: 0 for the UDP destination or serial line, 1 for messages, 3
// for replies.
const ShotRegistrar sendDestination("dialog_156_send_udp_destination", [] { return SendDialog(PortKind::UdpSend, 0); });
const ShotRegistrar sendMessages("dialog_156_send_udp_messages", [] { return SendDialog(PortKind::UdpSend, 1); });
const ShotRegistrar sendSerial("dialog_156_send_serial_line", [] { return SendDialog(PortKind::Serial1, 0); });
const ShotRegistrar sendSerialReplies("dialog_156_send_serial_replies", [] { return SendDialog(PortKind::Serial1, 3); });
const ShotRegistrar displayContent("dialog_160_display_content", [] { return DisplayDialog(0); });
const ShotRegistrar displayFilter("dialog_160_display_filter", [] { return DisplayDialog(1); });
const ShotRegistrar quickSendForm("template_196_quick_send", [] { return BareForm(ids::IDD_QUICK_SEND); });
const ShotRegistrar separatedForm("template_199_separated_send", [] { return BareForm(ids::IDD_SEPARATED_SEND); });

} // namespace
} // namespace tembrel

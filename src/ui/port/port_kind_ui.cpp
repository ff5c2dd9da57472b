/*
 * Holds the window-side row for each of the six port kinds in one fixed table, and serves it
 * either whole or looked up by kind.
 */
#include "ui/port/port_kind_ui.h"

#include "engine/port_kind_table.h"
#include "res/dialog_templates.h"
#include "res/resource_ids.h"
#include "ui/port/port_caption.h"

#include <array>
#include <stdexcept>

namespace tembrel {
namespace {

// Serial1 and Serial2 share their icon and caption function and differ only in their radio choice;
// TcpServer is the only row whose quick-send bar picks a target.
constexpr std::array<PortKindUi, 6> Rows{{
    {PortKind::UdpReceive, IDI_UDP_RECEIVE_PORT, ids::IDC_KIND_UDP_RECEIVE, SettingsDialogKind::Receive, ReceiveCaption, false},
    {PortKind::UdpSend, IDI_UDP_SEND_PORT, ids::IDC_KIND_UDP_SEND, SettingsDialogKind::Send, SendCaption, false},
    {PortKind::TcpClient, IDI_TCP_CLIENT_PORT, ids::IDC_KIND_TCP_CLIENT, SettingsDialogKind::Send, TcpClientCaption, false},
    {PortKind::TcpServer, IDI_TCP_SERVER_PORT, ids::IDC_KIND_TCP_SERVER, SettingsDialogKind::Send, TcpServerCaption, true},
    {PortKind::Serial1, IDI_SERIAL_PORT, ids::IDC_KIND_SERIAL1, SettingsDialogKind::Send, SerialCaption, false},
    {PortKind::Serial2, IDI_SERIAL_PORT, ids::IDC_KIND_SERIAL2, SettingsDialogKind::Send, SerialCaption, false},
}};

} // namespace

std::span<const PortKindUi> PortKindUiTable() { return Rows; }

const PortKindUi& KindUi(PortKind kind)
{
    if (const PortKindUi* row = FindKindIn(Rows, kind))
        return *row;
    // Reached only when FindKindIn gives no row for `kind`, so a caller gets an exception rather
    // than a null reference.
    throw std::out_of_range("unknown port kind");
}

} // namespace tembrel

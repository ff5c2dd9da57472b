/*
 * Fills and reads back a TCP server port's first page. Load writes the receive port, bind address
 * and client limit before the base fields. Read range-checks the two numbers first and takes the
 * address, which has no check, last.
 */
#include "ui/dialogs/tcp_server_page.h"

#include "ui/controls/ip_address_edit.h"
#include "ui/dialogs/tcp_port_range.h"

#include <QLineEdit>

namespace tembrel {

CTcpServerPage::CTcpServerPage(QWidget* parent) : CPortPage(ids::IDD_TCP_SERVER_PAGE, parent) {}

void CTcpServerPage::Load(const PortSettings& settings)
{
    WriteInt(Get<QLineEdit>(ids::IDC_RECEIVE_PORT), settings.receivePort);
    Get<IpAddressEdit>(ids::IDC_LOCAL_ADDRESS)->SetAddress(settings.bindAddress);
    WriteInt(Get<QLineEdit>(ids::IDC_MAX_CLIENTS), settings.maxClients);
    CPortPage::Load(settings);
}

void CTcpServerPage::Read(FieldReader& reader, PortSettings& settings) const
{
    auto* port = Get<QLineEdit>(ids::IDC_RECEIVE_PORT);
    auto* maxClients = Get<QLineEdit>(ids::IDC_MAX_CLIENTS);
    // The listening port must be 1..65535 and the client count 1..1000, so 0 or 1001 clients fail.
    reader.Int(port, settings.receivePort)
        .MinMax(port, settings.receivePort, 1, MaxTcpPort)
        .Int(maxClients, settings.maxClients)
        .MinMax(maxClients, settings.maxClients, 1, MaxTcpClientsLimit);
    CPortPage::Read(reader, settings);
    settings.bindAddress = Get<IpAddressEdit>(ids::IDC_LOCAL_ADDRESS)->Address();
}

} // namespace tembrel

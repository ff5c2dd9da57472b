/*
 * Fills and reads back a TCP client port's first page. Load writes the destination port,
 * destination address and local port, then lets CPortPage load the shared fields. Read
 * range-checks both ports through the chained reader before the base fields, and copies the
 * address last.
 */
#include "ui/dialogs/tcp_client_page.h"

#include "ui/controls/ip_address_edit.h"
#include "ui/dialogs/tcp_port_range.h"

#include <QLineEdit>

namespace tembrel {

CTcpClientPage::CTcpClientPage(QWidget* parent) : CPortPage(ids::IDD_TCP_CLIENT_PAGE, parent) {}

void CTcpClientPage::Load(const PortSettings& settings)
{
    WriteInt(Get<QLineEdit>(ids::IDC_DESTINATION_PORT), settings.destinationPort);
    Get<IpAddressEdit>(ids::IDC_DESTINATION_ADDRESS)->SetAddress(settings.destinationAddress);
    WriteInt(Get<QLineEdit>(ids::IDC_LOCAL_PORT), settings.localPort);
    CPortPage::Load(settings);
}

void CTcpClientPage::Read(FieldReader& reader, PortSettings& settings) const
{
    auto* port = Get<QLineEdit>(ids::IDC_DESTINATION_PORT);
    auto* localPort = Get<QLineEdit>(ids::IDC_LOCAL_PORT);
    // The destination port must be 1..65535, while the local port may be 0; a local port of 70000
    // fails its MinMax.
    reader.Int(port, settings.destinationPort)
        .MinMax(port, settings.destinationPort, 1, MaxTcpPort)
        .Int(localPort, settings.localPort)
        .MinMax(localPort, settings.localPort, 0, MaxTcpPort);
    CPortPage::Read(reader, settings);
    settings.destinationAddress = Get<IpAddressEdit>(ids::IDC_DESTINATION_ADDRESS)->Address();
}

} // namespace tembrel

/*
 * Fills and reads the destination page of a UDP send port. The port and address are handled here,
 * and everything else is passed to CPortPage.
 */
#include "ui/dialogs/destination_page.h"

#include "ui/controls/ip_address_edit.h"

#include <QLineEdit>

namespace tembrel {

CDestinationPage::CDestinationPage(QWidget* parent) : CPortPage(ids::IDD_DESTINATION_PAGE, parent) {}

void CDestinationPage::Load(const PortSettings& settings)
{
    WriteInt(Get<QLineEdit>(ids::IDC_DESTINATION_PORT), settings.destinationPort);
    Get<IpAddressEdit>(ids::IDC_DESTINATION_ADDRESS)->SetAddress(settings.destinationAddress);
    CPortPage::Load(settings);
}

void CDestinationPage::Read(FieldReader& reader, PortSettings& settings) const
{
    reader.Int(Get<QLineEdit>(ids::IDC_DESTINATION_PORT), settings.destinationPort);
    CPortPage::Read(reader, settings);
    // The address passes through no FieldReader check, so it is copied even when an earlier field
    // failed.
    settings.destinationAddress = Get<IpAddressEdit>(ids::IDC_DESTINATION_ADDRESS)->Address();
}

} // namespace tembrel

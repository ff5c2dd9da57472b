#include "ui/dialogs/destination_page.h"

#include "ui/controls/ip_address_edit.h"
#include "ui/dialogs/data_exchange.h"

#include <QButtonGroup>
#include <QLineEdit>
#include <QRadioButton>

namespace tembrel {

CDestinationPage::CDestinationPage(QWidget* parent)
    : CDialogPage(ids::IDD_DESTINATION_PAGE, parent)
{
    // The interval matters only while sending cyclically.
    connect(Get<QRadioButton>(ids::IDC_MODE_CYCLIC), &QRadioButton::toggled,
            Get<QLineEdit>(ids::IDC_SEND_INTERVAL), &QWidget::setEnabled);
}

void CDestinationPage::Load(const PortSettings& settings)
{
    WriteInt(Get<QLineEdit>(ids::IDC_DESTINATION_PORT), settings.destinationPort);
    WriteInt(Get<QLineEdit>(ids::IDC_SEND_INTERVAL), settings.sendInterval);
    WriteRadio(Form().RadioGroup(ids::IDC_MODE_CYCLIC), static_cast<int>(settings.sendMode));
    Get<IpAddressEdit>(ids::IDC_DESTINATION_ADDRESS)->SetAddress(settings.destinationAddress);
    Get<QLineEdit>(ids::IDC_SEND_INTERVAL)->setEnabled(settings.sendMode == SendMode::Cyclic);
}

void CDestinationPage::Read(FieldReader& reader, PortSettings& settings) const
{
    reader.Int(Get<QLineEdit>(ids::IDC_DESTINATION_PORT), settings.destinationPort)
        .Int(Get<QLineEdit>(ids::IDC_SEND_INTERVAL), settings.sendInterval);
    settings.sendMode = static_cast<SendMode>(ReadRadio(Form().RadioGroup(ids::IDC_MODE_CYCLIC)));
    settings.destinationAddress = Get<IpAddressEdit>(ids::IDC_DESTINATION_ADDRESS)->Address();
}

} // namespace tembrel

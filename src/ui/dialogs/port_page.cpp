/*
 * Puts a port's send interval and send mode into the page's edit and radio group and back. The
 * interval edit is usable only while the cyclic radio is chosen, which a toggled connection and
 * Load both keep true.
 */
#include "ui/dialogs/port_page.h"

#include <QButtonGroup>
#include <QLineEdit>
#include <QRadioButton>

namespace tembrel {

CPortPage::CPortPage(int templateId, QWidget* parent) : CDialogPage(templateId, parent)
{
    // The interval matters only while sending cyclically.
    connect(Get<QRadioButton>(ids::IDC_MODE_CYCLIC), &QRadioButton::toggled, Get<QLineEdit>(ids::IDC_SEND_INTERVAL),
            &QWidget::setEnabled);
}

void CPortPage::Load(const PortSettings& settings)
{
    WriteInt(Get<QLineEdit>(ids::IDC_SEND_INTERVAL), settings.sendInterval);
    WriteRadio(Form().RadioGroup(ids::IDC_MODE_CYCLIC), static_cast<int>(settings.sendMode));
    // Set explicitly, because writing the radio group may leave the cyclic button's state
    // unchanged, and then no toggled signal fires.
    Get<QLineEdit>(ids::IDC_SEND_INTERVAL)->setEnabled(settings.sendMode == SendMode::Cyclic);
}

void CPortPage::Read(FieldReader& reader, PortSettings& settings) const
{
    // Only the interval can fail; the mode comes from a radio group and is read whatever the
    // reader's state.
    reader.Int(Get<QLineEdit>(ids::IDC_SEND_INTERVAL), settings.sendInterval);
    settings.sendMode = static_cast<SendMode>(ReadRadio(Form().RadioGroup(ids::IDC_MODE_CYCLIC)));
}

} // namespace tembrel

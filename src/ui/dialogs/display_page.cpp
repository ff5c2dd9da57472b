/*
 * Moves a DisplaySettings record's display options to and from check boxes and a format radio
 * group. It enables only the boxes that the port kind's table row says apply.
 */
#include "ui/dialogs/display_page.h"

#include "engine/port_kind_table.h"
#include "ui/dialogs/data_exchange.h"

#include <QButtonGroup>
#include <QCheckBox>

namespace tembrel {

CDisplayPage::CDisplayPage(QWidget* parent)
    : CDialogPage(ids::IDD_DISPLAY_PAGE, parent)
{
}

void CDisplayPage::Load(const DisplaySettings& settings)
{
    WriteCheck(Get<QCheckBox>(ids::IDC_SHOW_SENDER), settings.showSender);
    WriteCheck(Get<QCheckBox>(ids::IDC_SHOW_TIME), settings.showTime);
    // The format's enum value is used as the radio button id. Load and Read stay in step only
    // while the ids and the enum values match.
    WriteRadio(Form().RadioGroup(ids::IDC_FORMAT_HEX), static_cast<int>(settings.format));
    WriteCheck(Get<QCheckBox>(ids::IDC_HIDE_SERIAL_SENT), settings.hideSerialSent);
    WriteCheck(Get<QCheckBox>(ids::IDC_HIDE_SERIAL_MARKS), settings.hideSerialMarks);
    WriteCheck(Get<QCheckBox>(ids::IDC_NO_DISPLAY_LIMIT), settings.noDisplayLimit);
    WriteCheck(Get<QCheckBox>(ids::IDC_SHOW_ALL_MESSAGES), settings.showAllMessages);

    // Enabling depends only on the port kind's row; the ticks were written above, so a disabled
    // box still shows its value.
    const PortKindRow& kind = KindRow(settings.portKind);
    Get<QCheckBox>(ids::IDC_SHOW_SENDER)->setEnabled(kind.namesSenders);
    Get<QCheckBox>(ids::IDC_HIDE_SERIAL_SENT)->setEnabled(kind.stream);
    Get<QCheckBox>(ids::IDC_HIDE_SERIAL_MARKS)->setEnabled(kind.stream);
}

void CDisplayPage::Read(DisplaySettings& settings) const
{
    // Disabled boxes are read too, so their values come back unchanged.
    settings.showSender = ReadCheck(Get<QCheckBox>(ids::IDC_SHOW_SENDER));
    settings.showTime = ReadCheck(Get<QCheckBox>(ids::IDC_SHOW_TIME));
    // The checked button's id is cast back to the format enum, relying on the same id-to-enum
    // match as Load.
    settings.format = static_cast<TextFormat>(ReadRadio(Form().RadioGroup(ids::IDC_FORMAT_HEX)));
    settings.hideSerialSent = ReadCheck(Get<QCheckBox>(ids::IDC_HIDE_SERIAL_SENT));
    settings.hideSerialMarks = ReadCheck(Get<QCheckBox>(ids::IDC_HIDE_SERIAL_MARKS));
    settings.noDisplayLimit = ReadCheck(Get<QCheckBox>(ids::IDC_NO_DISPLAY_LIMIT));
    settings.showAllMessages = ReadCheck(Get<QCheckBox>(ids::IDC_SHOW_ALL_MESSAGES));
}

} // namespace tembrel

/*
 * Moves a serial line's record to and from the serial page: parity, data bits, stop bits, flow
 * control, send mode and interval, baud rate and device. Combo indices map straight to the
 * record's fields, except data bits, which are offset by five. The device box is served by a
 * CSerialDeviceFollower that follows devices only while the page is shown. An empty device falls
 * back to the line's default on both load and read.
 */
#include "ui/dialogs/serial_page.h"

#include "ui/dialogs/data_exchange.h"
#include "ui/dialogs/serial_devices.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace tembrel {
namespace {

// So 8 data bits is list index 3.
constexpr int kFewestDataBits = 5; // list index 0 is 5 data bits

} // namespace

// Reads the integer at the start of the text without overflow: leading blanks and tabs are
// skipped, one sign is taken, and digits are read up to the first non-digit. For example, "
// 115200 bps" gives 115200, and "abc" or "" gives 0. The magnitude is capped at INT_MAX + 1, so
// "-2147483648" still gives INT_MIN, and longer numbers clamp to INT_MIN or INT_MAX.
int LeadingNumber(std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
        negative = text[pos++] == '-';
    constexpr std::int64_t kCap = std::int64_t{std::numeric_limits<int>::max()} + 1;
    std::int64_t magnitude = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos)
        magnitude = std::min(magnitude * 10 + (text[pos] - '0'), kCap);
    return static_cast<int>(std::clamp<std::int64_t>(negative ? -magnitude : magnitude,
                                                     std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

CSerialPage::CSerialPage(QWidget* parent)
    : CDialogPage(ids::IDD_SERIAL_PAGE, parent)
{
    connect(Get<QRadioButton>(ids::IDC_MODE_CYCLIC), &QRadioButton::toggled,
            Get<QLineEdit>(ids::IDC_SEND_INTERVAL), &QWidget::setEnabled);
    // The follower takes the box as its Qt parent and is deleted with it.
    devices_ = new CSerialDeviceFollower(Get<QComboBox>(ids::IDC_SERIAL_DEVICE));
}

// The new tree takes effect at the next Start, which happens when the page is next shown.
void CSerialPage::SetDeviceTree(const DeviceTree& tree) { devices_->SetTree(tree); }

// Devices come and go (USB adapters): the list follows them while the page shows.
void CSerialPage::showEvent(QShowEvent* event)
{
    devices_->Start();
    CDialogPage::showEvent(event);
}

void CSerialPage::hideEvent(QHideEvent* event)
{
    devices_->Stop();
    CDialogPage::hideEvent(event);
}

void CSerialPage::Load(const SerialLineSettings& line, int lineIndex)
{
    lineIndex_ = lineIndex;
    WriteComboIndex(Get<QComboBox>(ids::IDC_PARITY), line.parityIndex);
    WriteComboIndex(Get<QComboBox>(ids::IDC_DATA_BITS), line.dataBits - kFewestDataBits);
    WriteComboIndex(Get<QComboBox>(ids::IDC_STOP_BITS), line.stopBitsIndex);
    WriteComboIndex(Get<QComboBox>(ids::IDC_FLOW_CONTROL), static_cast<int>(line.flowControl));
    WriteInt(Get<QLineEdit>(ids::IDC_SEND_INTERVAL), line.sendInterval);
    WriteRadio(Form().RadioGroup(ids::IDC_MODE_CYCLIC), static_cast<int>(line.sendMode));
    Get<QLineEdit>(ids::IDC_SEND_INTERVAL)->setEnabled(line.sendMode == SendMode::Cyclic);
    WriteComboText(Get<QComboBox>(ids::IDC_BAUD_RATE), QString::number(line.baudRate));

    auto* devices = Get<QComboBox>(ids::IDC_SERIAL_DEVICE);
    const std::string& path = line.devicePath.empty() ? DefaultSerialDevice(lineIndex) : line.devicePath;
    devices->setEditText(QString::fromStdString(path));
    // Comes after setEditText because the refill keeps the field's text, so the loaded path
    // survives even when no listed device has it.
    FillSerialDevices(devices, devices_->Tree());
}

void CSerialPage::Read(FieldReader& reader, SerialLineSettings& line) const
{
    line.parityIndex = ReadComboIndex(Get<QComboBox>(ids::IDC_PARITY));
    line.dataBits = ReadComboIndex(Get<QComboBox>(ids::IDC_DATA_BITS)) + kFewestDataBits;
    line.stopBitsIndex = ReadComboIndex(Get<QComboBox>(ids::IDC_STOP_BITS));
    line.flowControl = static_cast<FlowControl>(ReadComboIndex(Get<QComboBox>(ids::IDC_FLOW_CONTROL)));
    reader.Int(Get<QLineEdit>(ids::IDC_SEND_INTERVAL), line.sendInterval);
    line.sendMode = static_cast<SendMode>(ReadRadio(Form().RadioGroup(ids::IDC_MODE_CYCLIC)));
    // A text with no leading digits gives 0; the baud rate goes through no reader check.
    line.baudRate = LeadingNumber(ReadComboText(Get<QComboBox>(ids::IDC_BAUD_RATE)).toStdString());
    const QString device = ChosenSerialDevice(Get<QComboBox>(ids::IDC_SERIAL_DEVICE));
    line.devicePath = device.isEmpty() ? DefaultSerialDevice(lineIndex_) : device.toStdString();
}

} // namespace tembrel

// The serial page with its device list open, listing a sample machine's adapters: two USB
// adapters with their by-id links, their nodes and a built-in UART, laid out in a temporary
// tree the way the system lays them out (the test fixture that lays out such trees).
#include "fixtures/fake_device_tree.h"
#include "res/dialog_templates.h"
#include "ui/dialogs/send_settings_dialog.h"
#include "ui/dialogs/serial_page.h"
#include "ui/screenshots/screenshot_registry.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QTabWidget>
#include <QTest>

namespace tembrel {
namespace {

const test::FakeDeviceTree& SampleMachine()
{
    static const test::FakeDeviceTree machine;
    static const bool laidOut = [] {
        machine.UsbTty("ttyUSB0", {"FTDI", "FT232R USB UART", "A50285BI", "1-2"});
        machine.Node("ttyUSB0");
        machine.Link("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "../../ttyUSB0");
        machine.UsbTty("ttyACM0", {"Arduino (www.arduino.cc)", "Arduino Uno", "75735303831351F0E0A1", "1-3"}, false);
        machine.Node("ttyACM0");
        machine.Link("usb-Arduino__www.arduino.cc__Arduino_Uno_75735303831351F0E0A1-if00", "../../ttyACM0");
        machine.BuiltIn("ttyS0", "4");
        machine.Node("ttyS0");
        machine.BuiltIn("ttyS1", "0");
        machine.Node("ttyS1");
        return true;
    }();
    (void)laidOut;
    return machine;
}

// The dialog with the list open, as one picture: the list is a window of its own.
QWidget* DeviceListOpen()
{
    static SerialLineSettings line = SerialLineSettings::ForLine(0);
    line.devicePath = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    PortSettings settings;
    settings.portKind = PortKind::Serial1;
    CSendSettingsDlg dialog;
    dialog.serialPage()->SetDeviceTree(SampleMachine().Tree());
    dialog.Load(settings, &line);
    dialog.TabControl()->setCurrentIndex(0);
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog))
        return nullptr;
    // The sample tree lies in a temporary folder: shown as the machine's own /dev.
    auto* box = dialog.serialPage()->Get<QComboBox>(ids::IDC_SERIAL_DEVICE);
    const QString root = QString::fromStdString(SampleMachine().Tree().dev).chopped(4); // "/dev"
    for (int i = 0; i < box->count(); ++i)
        box->setItemText(i, box->itemText(i).replace(root, QString()));
    box->view()->setMinimumWidth(box->view()->sizeHintForColumn(0) + box->iconSize().width());
    box->setEditText(QString::fromStdString(line.devicePath));
    box->showPopup();
    QWidget* popup = box->view()->window();
    if (!QTest::qWaitForWindowExposed(popup))
        return nullptr;
    QCoreApplication::processEvents();

    QPixmap picture = dialog.grab();
    const QPoint at = dialog.mapFromGlobal(popup->mapToGlobal(QPoint(0, 0)));
    const QPixmap list = popup->grab();
    QPixmap whole(std::max(picture.width(), at.x() + list.width()), std::max(picture.height(), at.y() + list.height()));
    whole.fill(Qt::white);
    QPainter painter(&whole);
    painter.drawPixmap(0, 0, picture);
    painter.drawPixmap(at, list);
    painter.end();
    box->hidePopup();
    auto* label = new QLabel;
    label->setPixmap(whole);
    label->resize(whole.size());
    return label;
}

const ShotRegistrar serialDeviceList("dialog_156_serial_device_list", DeviceListOpen);

} // namespace
} // namespace tembrel

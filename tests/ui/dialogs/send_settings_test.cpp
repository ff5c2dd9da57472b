// The send settings dialog: destination page or serial page, and the message page.
#include "dialog_test_support.h"

#include "ui/controls/icon_button.h"
#include "ui/controls/ip_address_edit.h"
#include "ui/controls/multi_line_edit.h"
#include "ui/dialogs/destination_page.h"
#include "ui/dialogs/message_page.h"
#include "ui/dialogs/send_settings_dialog.h"
#include "ui/dialogs/serial_page.h"

#include "fixtures/fake_device_tree.h"
#include "fixtures/pty_pair.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <optional>
#include <unistd.h>

namespace tembrel {
namespace {

// Shared fixture for the UDP and serial tests. One dialog object is reused for several Run calls
// within a test, so tests can also check what carries over from one run to the next. The settings
// start as a UDP-send port, and answers records the text of each message box instead of showing
// it.
class SendSettingsTest : public testing::Test {
protected:
    // Dest, Msg and Serial fetch a control by its id from one page of the dialog, so tests never
    // walk the widget tree themselves.
    template <class T> T* Dest(int id) { return dialog.destinationPage()->Get<T>(id); }
    template <class T> T* Msg(int id) { return dialog.messagePage()->Get<T>(id); }
    template <class T> T* Serial(int id) { return dialog.serialPage()->Get<T>(id); }
    CIconButton* Ok() { return dialog.Get<CIconButton>(ids::IDOK); }
    CIconButton* Cancel() { return dialog.Get<CIconButton>(ids::IDCANCEL); }

    CSendSettingsDlg dialog;
    PortSettings settings = [] {
        PortSettings s;
        s.portKind = PortKind::UdpSend;
        return s;
    }();
    // The tests compare the texts gathered here with the expected warning, or check that the list
    // stays empty after a valid OK.
    test::MessageBoxAnswerer answers;
};

TEST_F(SendSettingsTest, ANewUdpSendPortShowsItsDefaultsOnBothPages)
{
    // WhenOpen runs the lambda while the dialog is open inside the Run call that follows. Each
    // lambda ends by clicking Cancel or OK, and that click is what lets Run return.
    test::WhenOpen([&] {
        EXPECT_EQ(dialog.currentPage(), 0);
        EXPECT_EQ(dialog.TabControl()->tabText(0), "UDP发送");
        EXPECT_EQ(dialog.TabControl()->tabText(1), "发送报文");
        EXPECT_EQ(dialog.Page(0), dialog.destinationPage());
        EXPECT_EQ(Dest<QLineEdit>(ids::IDC_DESTINATION_PORT)->text(), "1999");
        // The default address is compared as one packed integer, the form in which IpAddressEdit
        // reports it.
        EXPECT_EQ(Dest<IpAddressEdit>(ids::IDC_DESTINATION_ADDRESS)->Address(), 0xEC080808u);
        EXPECT_TRUE(Dest<QRadioButton>(ids::IDC_MODE_CYCLIC)->isChecked());
        EXPECT_EQ(Dest<QLineEdit>(ids::IDC_SEND_INTERVAL)->text(), "1000");
        EXPECT_TRUE(Dest<QLineEdit>(ids::IDC_SEND_INTERVAL)->isEnabled());
        // Of the four message slots, only slot 0 is ticked and holds text. All four default to
        // hex. A slot that is not ticked greys its text box and both of its format buttons.
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            const bool first = i == 0;
            EXPECT_EQ(Msg<QCheckBox>(ids::IDC_MESSAGE_ENABLE[i])->isChecked(), first);
            EXPECT_TRUE(Msg<QRadioButton>(ids::IDC_MESSAGE_HEX[i])->isChecked());
            EXPECT_EQ(Msg<MultiLineEdit>(ids::IDC_MESSAGE_TEXT[i])->toPlainText(), first ? "00 11 22 33 44" : "");
            for (int id : {ids::IDC_MESSAGE_TEXT[i], ids::IDC_MESSAGE_HEX[i], ids::IDC_MESSAGE_ASCII[i]})
                EXPECT_EQ(dialog.messagePage()->Form().Control(id)->isEnabled(), first);
        }
        Cancel()->click();
    });
    // Cancel makes Run return false.
    EXPECT_FALSE(dialog.Run(settings));
}

TEST_F(SendSettingsTest, SendModeAndEnableBoxesSwitchTheirControlsAtOnce)
{
    test::WhenOpen([&] {
        auto* interval = Dest<QLineEdit>(ids::IDC_SEND_INTERVAL);
        // test::Click is used rather than setChecked so the dialog reacts as it would to a user.
        // The interval box is enabled only while cyclic mode is chosen.
        test::Click(Dest<QRadioButton>(ids::IDC_MODE_SINGLE_STEP));
        EXPECT_FALSE(interval->isEnabled());
        test::Click(Dest<QRadioButton>(ids::IDC_MODE_CYCLIC));
        EXPECT_TRUE(interval->isEnabled());
        // The message page is brought to the front before its controls are clicked.
        dialog.TabControl()->setCurrentIndex(1);
        test::Click(Msg<QCheckBox>(ids::IDC_MESSAGE_ENABLE[2]));
        EXPECT_TRUE(Msg<MultiLineEdit>(ids::IDC_MESSAGE_TEXT[2])->isEnabled());
        EXPECT_TRUE(Msg<QRadioButton>(ids::IDC_MESSAGE_ASCII[2])->isEnabled());
        // Unticking slot 0 greys its controls even though the slot still holds its default text.
        test::Click(Msg<QCheckBox>(ids::IDC_MESSAGE_ENABLE[0]));
        EXPECT_FALSE(Msg<MultiLineEdit>(ids::IDC_MESSAGE_TEXT[0])->isEnabled());
        EXPECT_FALSE(Msg<QRadioButton>(ids::IDC_MESSAGE_HEX[0])->isEnabled());
        Cancel()->click();
    });
    dialog.Run(settings);
    // A single-step port opens with its interval greyed.
    settings.sendMode = SendMode::SingleStep;
    test::WhenOpen([&] {
        EXPECT_FALSE(Dest<QLineEdit>(ids::IDC_SEND_INTERVAL)->isEnabled());
        Cancel()->click();
    });
    dialog.Run(settings);
}

TEST_F(SendSettingsTest, OkStoresEveryFieldWithTextsAsGbkAndCrlf)
{
    test::WhenOpen([&] {
        Dest<QLineEdit>(ids::IDC_DESTINATION_PORT)->setText("80");
        // Empties the second field of the address. The stored address expected below differs from
        // the default only in that field's byte, so an empty field is stored as zero.
        Dest<IpAddressEdit>(ids::IDC_DESTINATION_ADDRESS)->Field(1)->clear();
        // Spaces around the interval are accepted, and 250 is stored.
        Dest<QLineEdit>(ids::IDC_SEND_INTERVAL)->setText(" 250 ");
        test::Click(Dest<QRadioButton>(ids::IDC_MODE_SINGLE_STEP));
        dialog.TabControl()->setCurrentIndex(1);
        test::Click(Msg<QCheckBox>(ids::IDC_MESSAGE_ENABLE[0])); // unticked, text kept
        test::Click(Msg<QCheckBox>(ids::IDC_MESSAGE_ENABLE[3]));
        test::Click(Msg<QRadioButton>(ids::IDC_MESSAGE_ASCII[3]));
        auto* text = Msg<MultiLineEdit>(ids::IDC_MESSAGE_TEXT[3]);
        text->setFocus();
        // TypeText enters the two characters as typed input, which is needed for text that
        // keyClicks cannot send.
        test::TypeText(text, QString::fromUtf8("你好"));
        // Ctrl+Return puts a line break in the multi-line edit. When stored, it becomes CR LF
        // between the typed characters and "ok".
        QTest::keyClick(text, Qt::Key_Return, Qt::ControlModifier);
        QTest::keyClicks(text, "ok");
        Ok()->click();
    });
    ASSERT_TRUE(dialog.Run(settings));
    EXPECT_EQ(settings.destinationPort, 80); // no range check
    EXPECT_EQ(settings.destinationAddress, 0xEC000808u);
    EXPECT_EQ(settings.sendInterval, 250);
    EXPECT_EQ(settings.sendMode, SendMode::SingleStep);
    // enabled is stored as 0 or 1. Unticking slot 0 keeps its text and hex format in the stored
    // record.
    EXPECT_EQ(settings.messages[0].enabled, 0);
    EXPECT_EQ(settings.messages[0].text, "00 11 22 33 44");
    EXPECT_EQ(settings.messages[0].format, TextFormat::Hex);
    EXPECT_EQ(settings.messages[3].enabled, 1);
    EXPECT_EQ(settings.messages[3].format, TextFormat::Ascii);
    // The typed characters are stored as bytes in the encoding the test name gives, not as UTF-8.
    EXPECT_EQ(settings.messages[3].text, "\xC4\xE3\xBA\xC3\r\nok");
    // A form that passes every check raises no message box.
    EXPECT_TRUE(answers.texts.isEmpty());

    // And back: the stored bytes are shown as the text that was typed.
    test::WhenOpen([&] {
        // On the next run the stored bytes are decoded back to the typed characters, and CR LF is
        // shown as a single newline.
        EXPECT_EQ(Msg<MultiLineEdit>(ids::IDC_MESSAGE_TEXT[3])->toPlainText(), QString::fromUtf8("你好\nok"));
        Cancel()->click();
    });
    dialog.Run(settings);
}

TEST_F(SendSettingsTest, AFailedCheckOnTheHiddenPageKeepsTheDialogOpenAndStoresNothing)
{
    // This copy is taken so the test can show afterwards that no field was written.
    const PortSettings before = settings;
    int pageAfterFailure = -1;
    bool stayedOpen = false;
    bool focused = false;
    test::WhenOpen([&] {
        // "1a0" is not an integer, while port "5000" and message "FF" are valid. The message page
        // is in front when OK is pressed, so the check has to catch the fault on the hidden page.
        Dest<QLineEdit>(ids::IDC_SEND_INTERVAL)->setText("1a0");
        Dest<QLineEdit>(ids::IDC_DESTINATION_PORT)->setText("5000");
        dialog.TabControl()->setCurrentIndex(1);
        Msg<MultiLineEdit>(ids::IDC_MESSAGE_TEXT[0])->setPlainText("FF");
        Ok()->click();
        // These are read inside the lambda, right after OK's click has returned with the dialog
        // still up.
        stayedOpen = dialog.isVisible();
        pageAfterFailure = dialog.currentPage();
        // The check moves focus to the field that failed, as well as bringing its page forward.
        focused = dialog.focusWidget() == Dest<QLineEdit>(ids::IDC_SEND_INTERVAL);
        Cancel()->click();
    });
    EXPECT_FALSE(dialog.Run(settings));
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(pageAfterFailure, 0); // the offending page comes to the front
    EXPECT_TRUE(focused);
    // Exactly one message box appears, for the interval.
    EXPECT_EQ(answers.texts, QStringList{"请键入一个整数。"});
    // The valid edits made in the same run, port 5000 and text "FF", are not stored either.
    EXPECT_EQ(settings.destinationPort, before.destinationPort);
    EXPECT_EQ(settings.messages[0].text, before.messages[0].text);
}

TEST_F(SendSettingsTest, TabsKeepTheirEditsAndEveryRunOpensOnTheFirstTab)
{
    test::WhenOpen([&] {
        Dest<QLineEdit>(ids::IDC_DESTINATION_PORT)->setText("1234");
        dialog.TabControl()->setCurrentIndex(1);
        Msg<MultiLineEdit>(ids::IDC_MESSAGE_TEXT[0])->setPlainText("AA");
        dialog.TabControl()->setCurrentIndex(0);
        EXPECT_EQ(Dest<QLineEdit>(ids::IDC_DESTINATION_PORT)->text(), "1234");
        EXPECT_TRUE(dialog.destinationPage()->isVisible());
        dialog.TabControl()->setCurrentIndex(1);
        EXPECT_EQ(Msg<MultiLineEdit>(ids::IDC_MESSAGE_TEXT[0])->toPlainText(), "AA");
        Cancel()->click(); // closes from tab 1
    });
    dialog.Run(settings);
    // Cancel leaves the stored port at its default.
    EXPECT_EQ(settings.destinationPort, 1999);
    test::WhenOpen([&] {
        // Each Run reloads the controls from settings and returns to tab 0, so edits left unsaved
        // in the previous run are gone.
        EXPECT_EQ(dialog.currentPage(), 0);
        EXPECT_TRUE(dialog.destinationPage()->isVisible());
        EXPECT_EQ(Dest<QLineEdit>(ids::IDC_DESTINATION_PORT)->text(), "1999");
        EXPECT_EQ(Msg<MultiLineEdit>(ids::IDC_MESSAGE_TEXT[0])->toPlainText(), "00 11 22 33 44");
        // Escape in a field closes the dialog as Cancel does, so Run returns false.
        QTest::keyClick(Dest<QLineEdit>(ids::IDC_DESTINATION_PORT), Qt::Key_Escape);
    });
    EXPECT_FALSE(dialog.Run(settings));
}

// LeadingNumber skips leading spaces, reads an optional sign and the digits, stops at the first
// other character, and gives 0 when there are no digits. A value too big for an int is clamped to
// INT_MAX.
TEST(LeadingNumberTest, TakesTheBaudTextsLeadingNumber)
{
    EXPECT_EQ(LeadingNumber("9600"), 9600);
    EXPECT_EQ(LeadingNumber("4800abc"), 4800);
    EXPECT_EQ(LeadingNumber(" 115200 bps"), 115200);
    EXPECT_EQ(LeadingNumber("abc"), 0);
    EXPECT_EQ(LeadingNumber(""), 0);
    EXPECT_EQ(LeadingNumber("-12"), -12);
    EXPECT_EQ(LeadingNumber("99999999999"), 2147483647);
}

// The same dialog with port kind Serial2, which puts the serial page in place of the destination
// page. Each Run is passed one of two per-line records.
class SerialSettingsTest : public SendSettingsTest {
protected:
    SerialSettingsTest()
    {
        settings.portKind = PortKind::Serial2;
    }
    SerialLineSettings lines[2] = {SerialLineSettings::ForLine(0), SerialLineSettings::ForLine(1)};
};

TEST_F(SerialSettingsTest, TheFirstPortOnALineShowsTheLineDefaults)
{
    test::WhenOpen([&] {
        EXPECT_EQ(dialog.TabControl()->tabText(0), "串口参数");
        EXPECT_EQ(dialog.Page(0), dialog.serialPage());
        // For a serial port the destination page is never shown.
        EXPECT_FALSE(dialog.destinationPage()->isVisible());
        EXPECT_EQ(Serial<QComboBox>(ids::IDC_BAUD_RATE)->currentText(), "9600");
        EXPECT_EQ(Serial<QComboBox>(ids::IDC_PARITY)->currentText(), "无");
        EXPECT_EQ(Serial<QComboBox>(ids::IDC_DATA_BITS)->currentText(), "8");
        EXPECT_EQ(Serial<QComboBox>(ids::IDC_STOP_BITS)->currentText(), "1");
        EXPECT_TRUE(Serial<QRadioButton>(ids::IDC_MODE_CYCLIC)->isChecked());
        EXPECT_EQ(Serial<QLineEdit>(ids::IDC_SEND_INTERVAL)->text(), "1000");
        EXPECT_EQ(Serial<QComboBox>(ids::IDC_SERIAL_DEVICE)->currentText(), "/dev/ttyS1");
        Cancel()->click();
    });
    // The second argument is the line record that the serial page reads on opening and writes on
    // OK.
    dialog.Run(settings, &lines[1]);
}

TEST_F(SerialSettingsTest, OkStoresTheLineAndTheNextRunShowsIt)
{
    test::WhenOpen([&] {
        Serial<QComboBox>(ids::IDC_PARITY)->setCurrentIndex(1);
        // In the data-bits box, index 2 is stored as 7 bits, as the checks below show.
        Serial<QComboBox>(ids::IDC_DATA_BITS)->setCurrentIndex(2);
        Serial<QComboBox>(ids::IDC_STOP_BITS)->setCurrentIndex(2);
        auto* baud = Serial<QComboBox>(ids::IDC_BAUD_RATE);
        // The baud box is editable: it is cleared and "960" is typed key by key, a value that is
        // not one of its items.
        baud->lineEdit()->clear();
        QTest::keyClicks(baud->lineEdit(), "960");
        // A free device path that need not be among the listed devices.
        Serial<QComboBox>(ids::IDC_SERIAL_DEVICE)->setEditText("/dev/pts/7");
        test::Click(Serial<QRadioButton>(ids::IDC_MODE_SINGLE_STEP));
        EXPECT_FALSE(Serial<QLineEdit>(ids::IDC_SEND_INTERVAL)->isEnabled());
        Ok()->click();
    });
    // On OK, the serial choices go to lines[1], the record that was passed in.
    ASSERT_TRUE(dialog.Run(settings, &lines[1]));
    EXPECT_EQ(lines[1].parityIndex, 1);
    EXPECT_EQ(lines[1].dataBits, 7);
    EXPECT_EQ(lines[1].stopBitsIndex, 2);
    EXPECT_EQ(lines[1].baudRate, 960); // typed, not completed to an item
    EXPECT_EQ(lines[1].devicePath, "/dev/pts/7");
    EXPECT_EQ(lines[1].sendMode, SendMode::SingleStep);
    EXPECT_EQ(lines[0].baudRate, 9600); // the other line keeps its own record
    EXPECT_EQ(lines[0].devicePath, "/dev/ttyS0");

    // Reopening with the same record restores every choice, including the greyed interval of
    // single-step mode.
    test::WhenOpen([&] {
        EXPECT_EQ(Serial<QComboBox>(ids::IDC_BAUD_RATE)->currentText(), "960");
        EXPECT_EQ(Serial<QComboBox>(ids::IDC_PARITY)->currentText(), "偶校验");
        EXPECT_EQ(Serial<QComboBox>(ids::IDC_DATA_BITS)->currentText(), "7");
        EXPECT_EQ(Serial<QComboBox>(ids::IDC_STOP_BITS)->currentText(), "2");
        EXPECT_EQ(Serial<QComboBox>(ids::IDC_SERIAL_DEVICE)->currentText(), "/dev/pts/7");
        EXPECT_FALSE(Serial<QLineEdit>(ids::IDC_SEND_INTERVAL)->isEnabled());
        Cancel()->click();
    });
    dialog.Run(settings, &lines[1]);
}

// Runs events until `condition()` holds; false after a generous bound.
template <class Condition>
bool ProcessUntil(Condition condition)
{
    QElapsedTimer elapsed;
    elapsed.start();
    // Each pass handles pending events for at most 5 ms and gives up once 5000 ms have passed. If
    // the condition already holds, it returns true without handling any events.
    while (!condition()) {
        if (elapsed.elapsed() > 5000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The index of the device box's item for `path`, or -1.
int ItemOf(const QComboBox* box, const std::string& path)
{
    // findData matches the item's data, which holds the device path, not the label shown to the
    // user.
    return box->findData(QString::fromStdString(path));
}

TEST_F(SerialSettingsTest, TheDeviceListShowsAdaptersByNameAndAChoiceGivesTheirPath)
{
    // The fake tree holds one USB adapter with its vendor, product, serial and port, its device
    // node, and a by-id link that points at the node.
    test::FakeDeviceTree fake;
    fake.UsbTty("ttyUSB0", {"FTDI", "FT232R USB UART", "A50285BI", "1-2"});
    fake.Node("ttyUSB0");
    const std::string link = "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    fake.Link(link, "../../ttyUSB0");
    // The tree is set before Run so the device list is built from it when the dialog opens.
    dialog.serialPage()->SetDeviceTree(fake.Tree());
    // Flow control is read from the line record, so setting it here shows up on opening.
    lines[0].flowControl = FlowControl::RtsCts;
    test::WhenOpen([&] {
        auto* box = Serial<QComboBox>(ids::IDC_SERIAL_DEVICE);
        EXPECT_EQ(box->currentText(), "/dev/ttyS0") << "the line's device, listed or not";
        const int item = ItemOf(box, fake.ById(link));
        // If the adapter is missing, the test clicks Cancel and returns early, so Run still
        // returns.
        if (item < 0) {
            ADD_FAILURE() << "the adapter is not listed";
            return Cancel()->click();
        }
        // The item's label is vendor, product, and serial in parentheses, then an em dash and the
        // device node. Its data and tooltip hold the by-id path.
        EXPECT_EQ(box->itemText(item), QString::fromStdString("FTDI FT232R USB UART (A50285BI) \u2014 " + fake.Dev("ttyUSB0")));
        EXPECT_EQ(box->itemData(item, Qt::ToolTipRole).toString(), QString::fromStdString(fake.ById(link)));
        // The plain device node is listed as an item of its own, as well as the by-id link.
        EXPECT_GE(ItemOf(box, fake.Dev("ttyUSB0")), 0);
        EXPECT_EQ(Serial<QComboBox>(ids::IDC_FLOW_CONTROL)->currentText(), "RTS/CTS");

        // Chosen from the list, the field and its tooltip hold the path.
        box->setCurrentIndex(item);
        // setCurrentIndex alone does not emit activated in Qt, so the signal is emitted by hand.
        // The page reacts to it by putting the item's path into the field.
        emit box->activated(item);
        EXPECT_EQ(box->currentText(), QString::fromStdString(fake.ById(link)));
        EXPECT_EQ(box->toolTip(), QString::fromStdString(fake.ById(link)));
        // Index 2 of the flow-control box is stored as XonXoff.
        Serial<QComboBox>(ids::IDC_FLOW_CONTROL)->setCurrentIndex(2);
        Ok()->click();
    });
    ASSERT_TRUE(dialog.Run(settings, &lines[0]));
    EXPECT_EQ(lines[0].devicePath, fake.ById(link));
    EXPECT_EQ(lines[0].flowControl, FlowControl::XonXoff);

    // The label itself, left in the field, still means the device.
    test::WhenOpen([&] {
        auto* box = Serial<QComboBox>(ids::IDC_SERIAL_DEVICE);
        // The field is set to the item's label text. On OK, the label is mapped back to that
        // item's path.
        box->setEditText(box->itemText(ItemOf(box, fake.ById(link))));
        Ok()->click();
    });
    ASSERT_TRUE(dialog.Run(settings, &lines[0]));
    EXPECT_EQ(lines[0].devicePath, fake.ById(link));
}

TEST_F(SerialSettingsTest, TheDeviceListFollowsAnAdapterComingAndGoingWhileTheDialogIsOpen)
{
    test::FakeDeviceTree fake;
    // The by-id folder exists but is empty, so the page has a folder to follow before any adapter
    // appears.
    std::filesystem::create_directories(fake.ByIdFolder());
    dialog.serialPage()->SetDeviceTree(fake.Tree());
    const std::string link = fake.ById("usb-Test_Adapter_H1-if00");
    // Kept in an optional so the pseudo-terminal pair can be created and destroyed inside the
    // lambda.
    std::optional<test::PtyPair> adapter;
    test::WhenOpen([&] {
        auto* box = Serial<QComboBox>(ids::IDC_SERIAL_DEVICE);
        box->setEditText("/dev/typed-by-hand");
        EXPECT_EQ(ItemOf(box, link), -1);

        // socat makes the link to its pseudo-terminal, as udev makes an adapter's.
        adapter.emplace(link, "/tmp/tembrel-hotplug-far-" + std::to_string(::getpid()));
        // Events are handled so the page can notice the new link. On timeout, the dialog is
        // cancelled so Run returns.
        if (!ProcessUntil([&] { return ItemOf(box, link) >= 0; })) {
            ADD_FAILURE() << "the new adapter never came into the list";
            return Cancel()->click();
        }
        // A link with no adapter details is labelled with its own name, an em dash and the target
        // it resolves to.
        EXPECT_EQ(box->itemText(ItemOf(box, link)),
                  QString::fromStdString("usb-Test_Adapter_H1-if00 \u2014 ") +
                      QString::fromStdString(std::filesystem::read_symlink(link).string()));
        // Refreshing the list does not touch the text in the field.
        EXPECT_EQ(box->currentText(), "/dev/typed-by-hand") << "what the user typed stays";

        adapter.reset(); // unplugged: socat ends, its links go
        // Once the link is gone, its item is removed from the list.
        EXPECT_TRUE(ProcessUntil([&] { return ItemOf(box, link) < 0; }));
        EXPECT_EQ(box->currentText(), "/dev/typed-by-hand");
        Cancel()->click();
    });
    dialog.Run(settings, &lines[0]);
}

TEST_F(SerialSettingsTest, BaudTextsAreTakenByTheirLeadingNumber)
{
    // The baud shown on the next run is the stored number, not the typed text, so "abc" comes back
    // as "0".
    for (const auto& [typed, rate, shown] : {std::tuple{"4800abc", 4800, "4800"}, std::tuple{"abc", 0, "0"}}) {
        SCOPED_TRACE(typed);
        test::WhenOpen([&] {
            Serial<QComboBox>(ids::IDC_BAUD_RATE)->setEditText(typed);
            Ok()->click();
        });
        ASSERT_TRUE(dialog.Run(settings, &lines[0]));
        EXPECT_EQ(lines[0].baudRate, rate);
        test::WhenOpen([&] {
            EXPECT_EQ(Serial<QComboBox>(ids::IDC_BAUD_RATE)->currentText(), shown);
            Cancel()->click();
        });
        dialog.Run(settings, &lines[0]);
    }
}

TEST_F(SerialSettingsTest, CancelLeavesTheLineAndABadIntervalStoresNothing)
{
    // This copy is taken to show that neither Cancel nor a failed OK writes the record.
    const SerialLineSettings before = lines[0];
    test::WhenOpen([&] {
        Serial<QComboBox>(ids::IDC_PARITY)->setCurrentIndex(2);
        Cancel()->click();
    });
    EXPECT_FALSE(dialog.Run(settings, &lines[0]));
    EXPECT_EQ(lines[0].parityIndex, before.parityIndex);

    test::WhenOpen([&] {
        // Cancel stored nothing, so the next run shows parity index 0 again.
        EXPECT_EQ(Serial<QComboBox>(ids::IDC_PARITY)->currentIndex(), 0);
        Serial<QComboBox>(ids::IDC_PARITY)->setCurrentIndex(2);
        // An empty interval fails the integer check. The dialog stays open and the parity change
        // made in the same run is not stored.
        Serial<QLineEdit>(ids::IDC_SEND_INTERVAL)->setText("");
        Ok()->click();
        EXPECT_TRUE(dialog.isVisible());
        Cancel()->click();
    });
    EXPECT_FALSE(dialog.Run(settings, &lines[0]));
    // Only the failed OK raises a message box; the earlier Cancel raises none.
    EXPECT_EQ(answers.texts, QStringList{"请键入一个整数。"});
    EXPECT_EQ(lines[0].parityIndex, 0);
}

} // namespace
} // namespace tembrel

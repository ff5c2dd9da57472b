// Talking to a device from the real main window on 127.0.0.1: a receive port set up through
// its "应答" page answers a peer, marks and counts a message whose checksum fails; the
// quick-send bar ends an ASCII text with the chosen line ending.
#include "ui/port/program_fixture.h"

#include "engine/checksum.h"
#include "fixtures/udp_socket.h"
#include "res/command_ids.h"
#include "ui/port/port_session.h"
#include "ui/controls/icon_button.h"
#include "ui/dialogs/receive_settings_dialog.h"
#include "ui/dialogs/reply_page.h"
#include "ui/port/quick_send_dialog.h"
#include "ui/port/traffic_panes.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace tembrel::test {
namespace {

// Adds no members of its own, so each test runs on ProgramTest's freshly started main window, and
// TearDown closes any port a failed assertion left open.
class TalkWindowTest : public ProgramTest {};

// "PING" with its CRC-16/MODBUS, low byte first; `intact` false spoils the field.
std::string Request(bool intact)
{
    const std::string text = "PING";
    // The checksum covers only the four text bytes, and the two checksum bytes are appended after
    // them.
    std::uint32_t crc = ComputeChecksum(ChecksumAlgorithm::Crc16Modbus,
                                        {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    // XOR with 0xFFFF flips every bit of the 16-bit checksum, so both appended bytes are sure to
    // differ from the correct ones.
    if (!intact)
        crc ^= 0xFFFF;
    // Masking with 0xFF takes the low byte and shifting by eight takes the high byte, appended in
    // that order.
    return text + static_cast<char>(crc & 0xFF) + static_cast<char>(crc >> 8);
}

TEST_F(TalkWindowTest, AReceivePortAnswersItsPeerAndMarksABadChecksum)
{
    // The same number is passed to NewReceivePort and later used as the peer's destination, so
    // both must refer to one port.
    const int portNumber = FreeAdvisedUdpPort();
    CChildFrame* port = NewReceivePort(portNumber);
    ASSERT_NE(port, nullptr);
    {
        DialogScript script;
        script.Then([](QWidget* widget) {
            auto* dialog = qobject_cast<CReceiveSettingsDlg*>(widget);
            ASSERT_NE(dialog, nullptr);
            // Selects the dialog's second tab before its reply page is filled.
            dialog->TabControl()->setCurrentIndex(1);
            CReplyPage* page = dialog->replyPage();
            auto* algorithm = page->Get<QComboBox>(ids::IDC_CHECK_ALGORITHM);
            algorithm->setCurrentIndex(algorithm->findText("CRC-16/MODBUS"));
            // A programmatic setCurrentIndex does not emit QComboBox::activated, so the signal is
            // raised by hand to trigger whatever the page does on a user's choice.
            emit algorithm->activated(algorithm->currentIndex());
            page->Get<QLineEdit>(ids::IDC_RULE_PATTERN)->setText("'PING'");
            page->Get<QRadioButton>(ids::IDC_RULE_ASCII)->setChecked(true);
            page->Get<QLineEdit>(ids::IDC_RULE_REPLY)->setText("PONG");
            // Uses the enumerator's value as the list index, so this relies on the combo's entries
            // being in LineEnding order.
            page->Get<QComboBox>(ids::IDC_RULE_EOL)->setCurrentIndex(static_cast<int>(LineEnding::CrLf));
            dialog->Get<CIconButton>(ids::IDOK)->click();
        });
        // The script's callback runs while the settings dialog is open inside this call; Done then
        // confirms that the callback was used.
        frame->Route(ID_PORT_SETTINGS);
        EXPECT_TRUE(script.Done());
        EXPECT_TRUE(script.messages.isEmpty()) << script.messages.join('|').toStdString();
    }
    // UM_APPLY_SETTINGS hands the settings to the engine.
    ASSERT_TRUE(ProcessUntil([&] { return port->Session().Engine().Talk().replyRules.size() == 1; }));

    UdpSocket peer;
    // The peer needs a bound local port so the receive port's reply has somewhere to go.
    ASSERT_TRUE(peer.Bind());
    peer.SendTo(Request(true), static_cast<std::uint16_t>(portNumber));
    EXPECT_EQ(ReceiveProcessingEvents(peer), std::optional<std::string>("PONG\r\n"));
    peer.SendTo(Request(false), static_cast<std::uint16_t>(portNumber));
    // Kept and answered all the same, shown with its mark and counted.
    EXPECT_EQ(ReceiveProcessingEvents(peer), std::optional<std::string>("PONG\r\n"));
    // The mark can appear after the reply has arrived, so the test waits for it before it splits
    // the display.
    ASSERT_TRUE(ProcessUntil([&] { return port->View().DisplayText().contains("校验错"); }))
        << port->View().DisplayText().toStdString();
    QStringList received;
    for (const QString& line : port->View().DisplayText().split('\n', Qt::SkipEmptyParts))
        if (line.startsWith("50 49 4e 47"))
            received << line;
    ASSERT_EQ(received.size(), 2) << port->View().DisplayText().toStdString();
    EXPECT_FALSE(received[0].contains("校验错"));
    EXPECT_TRUE(received[1].trimmed().endsWith("校验错"));
    ASSERT_TRUE(ProcessUntil([&] {
        const QString tip = port->TrafficPanes()->TrafficPane()->toolTip();
        // One checksum failure and two automatic replies are expected, because the spoiled request
        // was answered too.
        return tip.contains("\n校验错 1\n") && tip.contains("\n自动应答 2\n");
    })) << port->TrafficPanes()->TrafficPane()->toolTip().toStdString();
}

TEST_F(TalkWindowTest, TheQuickSendBarEndsAsciiTextWithItsLineEnding)
{
    UdpSocket target;
    ASSERT_TRUE(target.Bind());
    DialogScript script;
    // The send port targets the bound socket on loopback in single-step mode, so nothing is sent
    // until the button is pressed.
    script.Then(ChooseKind(PortKind::UdpSend)).Then(AcceptSend(LoopbackSend(target.LocalPort(), SendMode::SingleStep)));
    CChildFrame* port = NewPort(script);
    ASSERT_NE(port, nullptr);
    CQuickSendDlg* bar = port->QuickSendDlg();
    auto* ending = bar->Form().Get<QComboBox>(ids::IDC_QUICK_SEND_EOL);
    EXPECT_EQ(ending->currentText(), "无"); // a new port as before
    ending->setCurrentIndex(ending->findText("CR+LF"));
    bar->TextEdit()->setPlainText("PING");
    bar->SendNowButton()->click();
    EXPECT_EQ(ReceiveProcessingEvents(target), std::optional<std::string>("PING\r\n"));
    // Hex bytes go out as typed.
    bar->Form().Get<QRadioButton>(ids::IDC_QUICK_SEND_HEX)->setChecked(true);
    // In hex mode the line-ending choice is disabled, and the next send shows that no ending is
    // appended.
    EXPECT_FALSE(ending->isEnabled());
    bar->TextEdit()->setPlainText("01 02");
    bar->SendNowButton()->click();
    EXPECT_EQ(ReceiveProcessingEvents(target), std::optional<std::string>("\x01\x02"));
}

} // namespace
} // namespace tembrel::test

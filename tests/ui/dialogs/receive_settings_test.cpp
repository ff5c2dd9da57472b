// The UDP receive settings dialog run modally on a port's record.
#include "dialog_test_support.h"

#include "ui/controls/icon_button.h"
#include "ui/controls/ip_address_edit.h"
#include "ui/dialogs/receive_settings_dialog.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace tembrel {
namespace {

// One dialog and one PortSettings serve every run in a test. Later runs therefore load what
// earlier runs stored.
class ReceiveSettingsTest : public testing::Test {
protected:
    QLineEdit* Port() { return dialog.Get<QLineEdit>(ids::IDC_RECEIVE_PORT); }
    QCheckBox* Join() { return dialog.Get<QCheckBox>(ids::IDC_JOIN_MULTICAST); }
    IpAddressEdit* Group() { return dialog.Get<IpAddressEdit>(ids::IDC_MULTICAST_GROUP); }
    CIconButton* Ok() { return dialog.Get<CIconButton>(ids::IDOK); }
    CIconButton* Cancel() { return dialog.Get<CIconButton>(ids::IDCANCEL); }

    // Runs the dialog with `port` typed in and OK pressed; Cancel when OK left it open.
    bool RunWithPort(const QString& port, bool* stayedOpen = nullptr)
    {
        // The references captured here stay valid, because Run below blocks until the queued
        // lambda has run.
        test::WhenOpen([&] {
            Port()->setText(port);
            Ok()->click();
            if (stayedOpen != nullptr)
                *stayedOpen = dialog.isVisible();
            // Cancel is pressed only when OK was refused. Run therefore returns true exactly when
            // the typed port was accepted.
            if (dialog.isVisible())
                Cancel()->click();
        });
        return dialog.Run(settings);
    }

    CReceiveSettingsDlg dialog;
    PortSettings settings;
    test::MessageBoxAnswerer answers;
};

TEST_F(ReceiveSettingsTest, ShowsTheDefaultsAndTheGroupOnlyWhileJoining)
{
    EXPECT_EQ(dialog.windowTitle(), "以太网UDP报文接收参数设置");
    test::WhenOpen([&] {
        EXPECT_EQ(Port()->text(), "1999");
        EXPECT_FALSE(Join()->isChecked());
        // The group address is filled in even while the group field is disabled.
        EXPECT_EQ(Group()->Address(), 0xEC080808u);
        EXPECT_FALSE(Group()->isEnabled());
        EXPECT_EQ(dialog.TabControl()->count(), 2);
        EXPECT_EQ(dialog.TabControl()->tabText(0), "UDP接收");
        EXPECT_EQ(dialog.TabControl()->tabText(1), "应答");
        // The group field is enabled exactly while the join box is ticked.
        test::Click(Join());
        EXPECT_TRUE(Group()->isEnabled());
        test::Click(Join());
        EXPECT_FALSE(Group()->isEnabled());
        Cancel()->click();
    });
    EXPECT_FALSE(dialog.Run(settings));
    // cancelled() is 1 after Cancel and 0 after OK.
    EXPECT_EQ(dialog.cancelled(), 1);
}

TEST_F(ReceiveSettingsTest, OkStoresPortAndGroupAndTheGroupOnlyWhenJoining)
{
    test::WhenOpen([&] {
        Port()->setText("5000");
        // The group is changed while join is unticked, so OK must store the port but leave the
        // group as it was.
        Group()->SetAddress(0xEF010203);
        Ok()->click();
    });
    EXPECT_TRUE(dialog.Run(settings));
    EXPECT_EQ(dialog.cancelled(), 0);
    EXPECT_EQ(settings.receivePort, 5000);
    EXPECT_EQ(settings.joinMulticast, 0);
    EXPECT_EQ(settings.multicastGroup, 0xEC080808u); // typed while not joining: not kept

    test::WhenOpen([&] {
        // The second run loads the stored settings, so the group shows the default address again,
        // not the one typed in the first run.
        EXPECT_EQ(Group()->Address(), 0xEC080808u);
        test::Click(Join());
        Group()->SetAddress(0xEF010203);
        Ok()->click();
    });
    EXPECT_TRUE(dialog.Run(settings));
    EXPECT_EQ(settings.joinMulticast, 1);
    EXPECT_EQ(settings.multicastGroup, 0xEF010203u);
    // Neither run raised a message box.
    EXPECT_TRUE(answers.texts.isEmpty());
}

TEST_F(ReceiveSettingsTest, PortsOutsideTheAdvisedRangeDrawAdviceOnceAndAreAccepted)
{
    // 1024 and 49151 are the ends of the advised range and draw no advice. 1023 and 49152 lie just
    // outside it and do. " 80 " with spaces parses to 80, which is below 1024 and draws advice
    // too.
    const struct {
        QString text;
        int port;
        bool advice;
    } cases[] = {{"1023", 1023, true},  {"49152", 49152, true}, {"1024", 1024, false},
                 {"49151", 49151, false}, {"0", 0, true},       {"-5", -5, true},
                 {"70000", 70000, true}, {" 80 ", 80, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        answers.texts.clear();
        // Every case is accepted, so the advice never blocks OK, and the typed value is stored
        // even when it is 0, negative or above 65535.
        EXPECT_TRUE(RunWithPort(c.text));
        EXPECT_EQ(settings.receivePort, c.port);
        // The advice is raised exactly once per out-of-range run.
        EXPECT_EQ(answers.texts, c.advice ? QStringList{"建议使用在1024到49151之间的端口号!"} : QStringList{});
    }
}

TEST_F(ReceiveSettingsTest, ANonIntegerKeepsTheDialogOpenWithTheFieldSelected)
{
    bool stayedOpen = false;
    bool focused = false;
    test::WhenOpen([&] {
        Port()->setText("12a");
        Ok()->click();
        stayedOpen = dialog.isVisible();
        // After the refusal the port field has the focus with its whole text selected, so the user
        // can retype it at once.
        focused = dialog.focusWidget() == Port() && Port()->selectedText() == "12a";
        Cancel()->click();
    });
    EXPECT_FALSE(dialog.Run(settings));
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(focused);
    EXPECT_EQ(answers.texts, QStringList{"请键入一个整数。"});
    // The refused run stores nothing, so the port keeps its default.
    EXPECT_EQ(settings.receivePort, 1999);
}

TEST_F(ReceiveSettingsTest, CancelLeavesEverythingAndTheNextRunShowsTheOldValues)
{
    settings.receivePort = 3000;
    test::WhenOpen([&] {
        Port()->setText("4000");
        // Join is ticked and a group typed only to check that Cancel drops both.
        test::Click(Join());
        Group()->SetAddress(0x01020304);
        Cancel()->click();
    });
    EXPECT_FALSE(dialog.Run(settings));
    EXPECT_EQ(settings.receivePort, 3000);
    EXPECT_EQ(settings.joinMulticast, 0);
    EXPECT_EQ(settings.multicastGroup, 0xEC080808u);
    test::WhenOpen([&] {
        EXPECT_EQ(Port()->text(), "3000");
        EXPECT_FALSE(Join()->isChecked());
        EXPECT_FALSE(Group()->isEnabled());
        EXPECT_EQ(Group()->Address(), 0xEC080808u);
        Cancel()->click();
    });
    dialog.Run(settings);
}

TEST_F(ReceiveSettingsTest, EnterAcceptsAndEscapeCancelsFromTheField)
{
    test::WhenOpen([&] {
        Port()->setFocus();
        Port()->setText("6000");
        // Return in the port field accepts the dialog and stores the port.
        QTest::keyClick(Port(), Qt::Key_Return);
    });
    EXPECT_TRUE(dialog.Run(settings));
    EXPECT_EQ(settings.receivePort, 6000);

    test::WhenOpen([&] {
        Port()->setFocus();
        Port()->setText("7000");
        // Escape in the field cancels: the stored port stays at the value from the previous run.
        QTest::keyClick(Port(), Qt::Key_Escape);
    });
    EXPECT_FALSE(dialog.Run(settings));
    EXPECT_EQ(settings.receivePort, 6000);
    EXPECT_EQ(dialog.cancelled(), 1);
}

} // namespace
} // namespace tembrel

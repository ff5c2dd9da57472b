// The port-type dialog and the About dialog.
#include "dialog_test_support.h"

#include "ui/controls/icon_button.h"
#include "engine/port_settings.h"
#include "ui/dialogs/about_dialog.h"
#include "ui/port/port_type_dialog.h"

#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace tembrel {
namespace {

// One dialog serves all runs, so each run shows the preselection being set again rather than kept
// from the last choice.
class PortTypeTest : public testing::Test {
protected:
    QRadioButton* Kind(int id) { return dialog.Get<QRadioButton>(id); }

    CPortTypeDlg dialog;
};

TEST_F(PortTypeTest, PreselectsUdpReceiveEveryTimeAndReturnsTheChosenKind)
{
    // Before any Run, selectedKind reports KindNotChosen.
    EXPECT_EQ(dialog.selectedKind(), CPortTypeDlg::KindNotChosen);
    const struct {
        int id;
        PortKind kind;
    } cases[] = {{ids::IDC_KIND_SERIAL2, PortKind::Serial2},
                 {ids::IDC_KIND_TCP_SERVER, PortKind::TcpServer},
                 {ids::IDC_KIND_UDP_SEND, PortKind::UdpSend},
                 {ids::IDC_KIND_TCP_CLIENT, PortKind::TcpClient},
                 {ids::IDC_KIND_SERIAL1, PortKind::Serial1},
                 {ids::IDC_KIND_UDP_RECEIVE, PortKind::UdpReceive}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        test::WhenOpen([&] {
            EXPECT_TRUE(Kind(ids::IDC_KIND_UDP_RECEIVE)->isChecked());
            EXPECT_EQ(dialog.TabControl()->tabText(0), "端口类型");
            test::Click(Kind(c.id));
            dialog.Get<CIconButton>(ids::IDOK)->click();
        });
        // Run returns the chosen kind as an int, and selectedKind keeps the same value after Run
        // ends.
        EXPECT_EQ(dialog.Run(false, false), static_cast<int>(c.kind));
        EXPECT_EQ(dialog.selectedKind(), static_cast<int>(c.kind));
    }
}

TEST_F(PortTypeTest, LinesInUseCannotBeChosenAndCancelGivesNine)
{
    test::WhenOpen([&] {
        // Run(true, false) disables only the Serial1 button.
        EXPECT_FALSE(Kind(ids::IDC_KIND_SERIAL1)->isEnabled());
        EXPECT_TRUE(Kind(ids::IDC_KIND_SERIAL2)->isEnabled());
        dialog.Get<CIconButton>(ids::IDCANCEL)->click();
    });
    // Cancel and Escape both give KindCancelled, and selectedKind keeps that value too.
    EXPECT_EQ(dialog.Run(true, false), CPortTypeDlg::KindCancelled);
    test::WhenOpen([&] {
        EXPECT_FALSE(Kind(ids::IDC_KIND_SERIAL1)->isEnabled());
        // Run(true, true) disables both serial kinds while the network kinds stay available.
        EXPECT_FALSE(Kind(ids::IDC_KIND_SERIAL2)->isEnabled());
        EXPECT_TRUE(Kind(ids::IDC_KIND_UDP_SEND)->isEnabled());
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    EXPECT_EQ(dialog.Run(true, true), CPortTypeDlg::KindCancelled);
    EXPECT_EQ(dialog.selectedKind(), CPortTypeDlg::KindCancelled);
}

TEST(AboutDialogTest, OpensOnHelpEveryTimeAndClosesWithOkOrEscape)
{
    // The About dialog has no Cancel button: Get returns nullptr for its id.
    CAboutDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), "关于 tembrel");
    EXPECT_EQ(dialog.Get<CIconButton>(ids::IDCANCEL), nullptr);
    bool closedByOk = false;
    test::WhenOpen([&] {
        EXPECT_EQ(dialog.currentPage(), 0);
        EXPECT_EQ(dialog.TabControl()->tabText(0), "帮助");
        EXPECT_EQ(dialog.TabControl()->tabText(1), "版本");
        dialog.TabControl()->setCurrentIndex(1);
        QStringList texts;
        // The label with the version text is found among all labels of the version page.
        for (auto* label : dialog.Page(1)->findChildren<QLabel*>())
            texts << label->text();
        EXPECT_TRUE(texts.contains("tembrel-岚栖2.5正式版"));
        dialog.Get<CIconButton>(ids::IDOK)->click();
        // Read right after the click, inside the loop, to see that OK alone closed the dialog.
        closedByOk = !dialog.isVisible();
    });
    dialog.Run();
    EXPECT_TRUE(closedByOk);
    bool onHelp = false;
    test::WhenOpen([&] {
        // The version tab was in front when OK closed the first run, yet the second run opens on
        // the help page.
        onHelp = dialog.currentPage() == 0 && dialog.Page(0)->isVisible();
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    dialog.Run();
    EXPECT_TRUE(onHelp);
    EXPECT_FALSE(dialog.isVisible());
}

} // namespace
} // namespace tembrel

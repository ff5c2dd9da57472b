// Hiding to the notification area and coming back; minimising where the desktop has none.
#include "main_window_fixture.h"

#include "ui/shell/tray.h"

#include <QGuiApplication>
#include <QMenu>

#include <gtest/gtest.h>

namespace tembrel {
namespace {

// The fixture base supplies a shown main window at kNormalPlacement for the tray to hide and
// restore.
class TrayTest : public testing::Test, protected test::MainWindowFixture {
protected:
    // The availability lambda reads this at each call, so a test can change it before calling
    // Hide.
    bool trayAvailable = true;
    int exitCalls = 0;
    bool windowShownAtExit = true;
    // The exit callback counts its calls and records whether the window was visible at that
    // moment; the last lambda tells the tray whether a notification area exists.
    CTray tray{&window,
               [this] {
                   ++exitCalls;
                   windowShownAtExit = window.isVisible();
               },
               [this] { return trayAvailable; }};

    // Finds a tray menu item by its exact text; nullptr when none matches.
    QAction* MenuItem(const QString& text)
    {
        for (QAction* action : tray.Menu()->actions())
            if (action->text() == text)
                return action;
        return nullptr;
    }
};

TEST_F(TrayTest, HidingLeavesOnlyTheIconWithItsTipAndALeftClickBringsTheWindowBack)
{
    // The icon shows only while the window is hidden.
    EXPECT_FALSE(tray.Icon()->isVisible());
    tray.Hide();
    EXPECT_TRUE(tray.IsHidden());
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(tray.Icon()->isVisible());
    EXPECT_EQ(tray.Icon()->toolTip(), "左键单击恢复或右键单击弹出菜单");
    EXPECT_FALSE(tray.Icon()->icon().isNull());

    // Emitting activated with Trigger stands for a left click on the icon.
    emit tray.Icon()->activated(QSystemTrayIcon::Trigger);
    EXPECT_FALSE(tray.IsHidden());
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(tray.Icon()->isVisible());
    // The window's geometry may settle only after later events, so it is waited for rather than
    // compared at once.
    EXPECT_TRUE(test::WaitFor([&] { return window.geometry() == test::kNormalPlacement; }));
}

TEST_F(TrayTest, TheWindowComesBackAsItWentMaximisedWithItsOwnWindows)
{
    window.showMaximized();
    // A Qt::Tool child of the main window, to check that Hide takes it too and Restore brings it
    // back.
    QWidget floating(&window, Qt::Tool);  // e.g. a floating bar of a port window
    floating.show();

    tray.Hide();
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(floating.isVisible());

    tray.Restore();
    EXPECT_TRUE(window.isMaximized());
    EXPECT_TRUE(floating.isVisible());
}

TEST_F(TrayTest, TheMenuOffersRestoreAsTheDefaultThenASeparatorAndExit)
{
    const QList<QAction*> items = tray.Menu()->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->text(), "恢复视窗");
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_EQ(items[2]->text(), "退出");
    // "恢复视窗" is the default action, and the same menu is the icon's context menu.
    EXPECT_EQ(tray.Menu()->defaultAction(), items[0]);
    EXPECT_EQ(tray.Icon()->contextMenu(), tray.Menu());

    tray.Hide();
    MenuItem("恢复视窗")->trigger();
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(tray.Icon()->isVisible());
}

TEST_F(TrayTest, ExitFromTheMenuTakesTheExitPathWithoutShowingTheWindow)
{
    tray.Hide();
    MenuItem("退出")->trigger();
    // The exit callback may run only after trigger returns, hence the wait; it must then have run
    // exactly once, with the window still hidden.
    EXPECT_TRUE(test::WaitFor([&] { return exitCalls > 0; }));
    EXPECT_EQ(exitCalls, 1);
    EXPECT_FALSE(windowShownAtExit);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(TrayTest, WhileHiddenClosingAnotherWindowDoesNotCountAsTheLastWindowClosing)
{
    // While hidden, quitOnLastWindowClosed is off, and Restore switches it back on.
    ASSERT_TRUE(QGuiApplication::quitOnLastWindowClosed());
    tray.Hide();
    EXPECT_FALSE(QGuiApplication::quitOnLastWindowClosed());
    tray.Restore();
    EXPECT_TRUE(QGuiApplication::quitOnLastWindowClosed());
}

TEST_F(TrayTest, WithoutANotificationAreaHidingMinimisesSoTheWindowCanComeBack)
{
    // Without a notification area, Hide minimises instead: the window stays visible, IsHidden
    // stays false and the quit setting is unchanged.
    trayAvailable = false;
    tray.Hide();
    EXPECT_FALSE(tray.IsHidden());
    EXPECT_TRUE(window.isMinimized());
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(tray.Icon()->isVisible());
    EXPECT_TRUE(QGuiApplication::quitOnLastWindowClosed());
}

} // namespace
} // namespace tembrel

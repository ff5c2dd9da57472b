// Full-screen mode: the port area covers the screen with the bars out of sight and a floating
// bar to leave by; leaving gives back the placement and the bars.
#include "main_window_fixture.h"

#include "res/command_ids.h"
#include "ui/shell/full_screen.h"

#include <QPointer>
#include <QScreen>
#include <QToolButton>

#include <gtest/gtest.h>

namespace tembrel {
namespace {

// Combines the main window fixture with a CFullScreen. The command action's triggered signal is
// connected to Toggle, so triggering the action and calling Toggle both switch the mode.
class FullScreenTest : public testing::Test, protected test::MainWindowFixture {
protected:
    FullScreenTest()
    {
        QObject::connect(fullScreenCommand, &QAction::triggered, &fullScreen, &CFullScreen::Toggle);
    }

    // True only if all three bars are shown. BarsHidden is true only if all three are hidden, so a
    // mixed state fails both.
    bool BarsVisible() const
    {
        return window.menuBar()->isVisible() && toolBar->isVisible() && window.statusBar()->isVisible();
    }
    bool BarsHidden() const
    {
        return !window.menuBar()->isVisible() && !toolBar->isVisible() && !window.statusBar()->isVisible();
    }
    // Returns the single button on the floating bar's inner toolbar. It gives null if there is no
    // floating bar, no toolbar inside it, or a toolbar that does not hold exactly one action.
    QToolButton* FloatingButton() const
    {
        QToolBar* bar = fullScreen.FloatingBar() == nullptr ? nullptr : fullScreen.FloatingBar()->findChild<QToolBar*>();
        if (bar == nullptr || bar->actions().size() != 1)
            return nullptr;
        return qobject_cast<QToolButton*>(bar->widgetForAction(bar->actions().first()));
    }
    // Runs pending deleteLater deletions now, so QPointers to a removed floating bar become null.
    static void DeleteLeftovers() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Unlike the last test, no toolbar id is passed here.
    CFullScreen fullScreen{&window, fullScreenCommand};
};

TEST_F(FullScreenTest, EnteringCoversTheScreenWithThePortAreaAndLeavingRestoresEverything)
{
    // The placement and screen size are taken before entering, to compare with later.
    const QRect normal = window.geometry();
    const QRect screen = window.screen()->geometry();

    fullScreenCommand->trigger();
    EXPECT_TRUE(fullScreen.IsOn());
    EXPECT_TRUE(fullScreenCommand->isChecked());
    EXPECT_TRUE(window.windowState() & Qt::WindowFullScreen);
    EXPECT_TRUE(BarsHidden());
    // The port area is resized after the state change, so the test waits before comparing its size
    // with the screen's.
    EXPECT_TRUE(test::WaitFor([&] { return ports->geometry().size() == screen.size(); }))
        << "port area " << ports->width() << "x" << ports->height();

    QWidget* floating = fullScreen.FloatingBar();
    ASSERT_NE(floating, nullptr);
    EXPECT_TRUE(floating->isVisible());
    EXPECT_TRUE(floating->isWindow());
    EXPECT_EQ(floating->windowTitle(), "全屏显示");
    // The floating bar opens as its own window at a fixed position.
    EXPECT_EQ(floating->pos(), QPoint(100, 100));
    ASSERT_NE(FloatingButton(), nullptr);
    // The floating bar's button shows the mode as checked while it is on.
    EXPECT_TRUE(FloatingButton()->isChecked());
    EXPECT_EQ(FloatingButton()->toolTip(), "全屏");

    fullScreenCommand->trigger();
    EXPECT_FALSE(fullScreen.IsOn());
    EXPECT_FALSE(fullScreenCommand->isChecked());
    EXPECT_FALSE(window.windowState() & Qt::WindowFullScreen);
    EXPECT_TRUE(BarsVisible());
    EXPECT_EQ(fullScreen.FloatingBar(), nullptr);
    // The earlier placement comes back after the window leaves full screen, so the test waits for
    // it.
    EXPECT_TRUE(test::WaitFor([&] { return window.geometry() == normal; }))
        << window.geometry().x() << "," << window.geometry().y() << " " << window.width() << "x" << window.height();
}

TEST_F(FullScreenTest, LeavingAMaximisedWindowsFullScreenGivesTheMaximisedWindowBack)
{
    window.showMaximized();
    ASSERT_TRUE(test::WaitFor([&] { return window.isMaximized(); }));
    fullScreen.Toggle();
    EXPECT_TRUE(window.isFullScreen());
    fullScreen.Toggle();
    // Leaving full screen returns the window to the maximised state it had before.
    EXPECT_TRUE(window.isMaximized());
    EXPECT_FALSE(window.isFullScreen());

    window.showNormal();  // and the normal placement under it is still the one from before
    EXPECT_TRUE(test::WaitFor([&] { return window.geometry() == test::kNormalPlacement; }));
}

TEST_F(FullScreenTest, EveryEntryBuildsAFreshFloatingBarAndEveryExitRemovesIt)
{
    fullScreen.Toggle();
    QPointer<QWidget> first = fullScreen.FloatingBar();
    ASSERT_NE(first, nullptr);
    fullScreen.Toggle();
    DeleteLeftovers();
    // After leaving and running the deferred deletions, the old bar is gone. Each entry then
    // builds a new one.
    EXPECT_EQ(first, nullptr);

    fullScreen.Toggle();
    QPointer<QWidget> second = fullScreen.FloatingBar();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->isVisible());
    fullScreen.Toggle();
    DeleteLeftovers();
    EXPECT_EQ(second, nullptr);
}

TEST_F(FullScreenTest, TheFloatingBarIsWideEnoughForItsCaptionAndTallEnoughForItsButton)
{
    fullScreen.Toggle();
    QWidget* floating = fullScreen.FloatingBar();
    ASSERT_NE(floating, nullptr);
    ASSERT_NE(FloatingButton(), nullptr);
    ASSERT_TRUE(test::WaitFor([&] { return FloatingButton()->isVisible(); }));
    EXPECT_EQ(floating->windowTitle(), QStringLiteral("全屏显示"));
    QFont caption = floating->font();
    caption.setBold(true);
    // The width of the caption in bold, as the title is drawn on the bar.
    const int captionText = QFontMetrics(caption).horizontalAdvance(floating->windowTitle());
    // The bar must be wider than the bold caption and the button together.
    EXPECT_GT(floating->width(), captionText + FloatingButton()->width())
        << "bar " << floating->width() << ", caption " << captionText;
    // The button's rectangle in the bar's coordinates must lie inside the bar.
    const QRect button(FloatingButton()->mapTo(floating, QPoint(0, 0)), FloatingButton()->size());
    EXPECT_TRUE(floating->rect().contains(button));
}

TEST_F(FullScreenTest, TheFloatingBarsOwnButtonLeavesTheMode)
{
    fullScreen.Toggle();
    ASSERT_NE(FloatingButton(), nullptr);
    // A real mouse click on the floating bar's button, not a call to Toggle.
    QTest::mouseClick(FloatingButton(), Qt::LeftButton);
    EXPECT_FALSE(fullScreen.IsOn());
    EXPECT_FALSE(fullScreenCommand->isChecked());
    EXPECT_TRUE(BarsVisible());
    DeleteLeftovers();  // the bar goes only after its click has ended
}

TEST_F(FullScreenTest, ABarHiddenBeforeEnteringStaysHiddenAfterLeaving)
{
    // A bar hidden before entering is remembered as hidden and is not shown again on leaving.
    window.statusBar()->hide();
    fullScreen.Toggle();
    fullScreen.Toggle();
    EXPECT_FALSE(window.statusBar()->isVisible());
    EXPECT_TRUE(toolBar->isVisible());
    EXPECT_TRUE(window.menuBar()->isVisible());
}

TEST(FullScreenWithoutItsToolbar, HidesTheBarsInPlaceAndTheSecondToggleShowsThemAgain)
{
    test::MainWindowFixture f;
    constexpr int kNoSuchToolbar = 9999;
    // No toolbar has this id. In that case the mode only hides the bars: it builds no floating bar
    // and leaves the window state and placement alone.
    CFullScreen fullScreen(&f.window, f.fullScreenCommand, kNoSuchToolbar);
    const QRect normal = f.window.geometry();

    fullScreen.Toggle();
    EXPECT_TRUE(fullScreen.IsOn());
    EXPECT_TRUE(f.fullScreenCommand->isChecked());
    EXPECT_EQ(fullScreen.FloatingBar(), nullptr);
    EXPECT_FALSE(f.toolBar->isVisible());
    EXPECT_FALSE(f.window.statusBar()->isVisible());
    // The window never enters full screen, and its placement is unchanged.
    EXPECT_FALSE(f.window.isFullScreen());
    EXPECT_EQ(f.window.geometry(), normal);

    fullScreen.Toggle();
    EXPECT_FALSE(fullScreen.IsOn());
    // The second toggle shows the bars again.
    EXPECT_TRUE(f.toolBar->isVisible());
    EXPECT_TRUE(f.window.statusBar()->isVisible());
    EXPECT_EQ(f.window.geometry(), normal);
}

} // namespace
} // namespace tembrel

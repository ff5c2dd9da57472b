// Prompts and hover looks follow the pointer when it does not move: a port window closed by
// its own "关闭" button takes that button's prompt with it, and the "清除" button loses its
// raised frame once its drop-down has closed with the pointer elsewhere.
#include "ui/port/program_fixture.h"

#include "res/command_ids.h"
#include "ui/port/child_frame.h"
#include "ui/shell/main_frame.h"
#include "ui/shell/tembrel_app.h"

#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace tembrel;
using namespace tembrel::test;

namespace {

class PointerFollowTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        if (HasFatalFailure())
            return;
        frame->resize(1024, 768);  // room for every button of a port window's toolbar
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
        DialogScript script;
        script.Then(ChooseKind(PortKind::UdpSend)).Then(AcceptSend(LoopbackSend(target.LocalPort(), SendMode::SingleStep)));
        frame->Route(ID_FILE_NEW);
        port = frame->ActivePort();
        ASSERT_NE(port, nullptr);
        ProcessUntil([] { return false; }, 50);
    }
    void TearDown() override
    {
        QCursor::setPos(0, 0);
        ProgramTest::TearDown();
    }
    QToolButton* Button(int commandId) const
    {
        return qobject_cast<QToolButton*>(port->ToolBar()->widgetForAction(port->ToolBarAction(commandId)));
    }
    // Moves the pointer onto `button`'s face, left of any drop-down arrow.
    static bool RestOn(QToolButton* button)
    {
        if (!button->isVisible())
            return false;
        QCursor::setPos(button->mapToGlobal(QPoint(button->height() / 2, button->height() / 2)));
        return ProcessUntil([&] { return button->underMouse(); });
    }

    CChildFrame* port = nullptr;
    LoopbackUdpSocket target;
};

TEST_F(PointerFollowTest, ClosingAPortWithItsButtonTakesTheButtonsPromptAway)
{
    QToolButton* close = Button(ID_PORT_CLOSE);
    ASSERT_NE(close, nullptr);
    ASSERT_TRUE(RestOn(close));
    ASSERT_TRUE(ProcessUntil([&] { return frame->statusBar()->currentMessage() == QStringLiteral("关闭端口"); }))
        << frame->statusBar()->currentMessage().toStdString();

    QTest::mouseClick(close, Qt::LeftButton, {}, QPoint(close->height() / 2, close->height() / 2));
    ASSERT_TRUE(ProcessUntil([&] { return frame->Ports().empty(); }));
    EXPECT_EQ(frame->statusBar()->currentMessage(), QString());
    EXPECT_TRUE(frame->MessagePane()->isVisible());
}

struct DropDownEnd {
    const char* name;
    bool chooseItem; // true: the item is chosen; false: the menu is dismissed with Escape
};

class ClearDropDown : public PointerFollowTest, public ::testing::WithParamInterface<DropDownEnd> {};

TEST_P(ClearDropDown, TheButtonLosesItsRaisedFrameOnceThePointerHasLeftForTheMenu)
{
    QToolButton* clear = Button(ID_DISPLAY_CLEAR);
    ASSERT_NE(clear, nullptr);
    ASSERT_NE(clear->menu(), nullptr);
    ASSERT_TRUE(RestOn(clear));

    QMenu* menu = clear->menu();
    bool chose = false;
    QTimer::singleShot(0, menu, [&] {
        ProcessUntil([&] { return menu->isVisible(); });
        QAction* item = menu->actions().value(0);
        const QPoint itemCentre = menu->actionGeometry(item).center();
        QCursor::setPos(menu->mapToGlobal(itemCentre));  // the pointer goes down onto the item
        ProcessUntil([&] { return menu->activeAction() == item; }, 1000);
        if (GetParam().chooseItem) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, itemCentre);
            chose = true;
        } else {
            QTest::keyClick(menu, Qt::Key_Escape);
        }
    });
    clear->showMenu();  // returns when the menu has closed
    EXPECT_EQ(chose, GetParam().chooseItem);
    ASSERT_FALSE(clear->rect().contains(clear->mapFromGlobal(QCursor::pos())));
    EXPECT_TRUE(ProcessUntil([&] { return !clear->underMouse(); }, 1000)) << "the button still looks hovered";
    EXPECT_NE(frame->statusBar()->currentMessage(), QStringLiteral("清除显示报文"));
}

INSTANTIATE_TEST_SUITE_P(Ends, ClearDropDown,
                         ::testing::Values(DropDownEnd{"ItemChosen", true}, DropDownEnd{"Dismissed", false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

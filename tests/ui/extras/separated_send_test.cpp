// The separated send display: appending at the end without touching the user's selection or
// adding undo steps, emptying, and filling the bar.
#include "ui/port/separated_send_dialog.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>

#include <gtest/gtest.h>

namespace tembrel {
namespace {

class SeparatedSendTest : public testing::Test {
protected:
    // Each test starts with the pane shown, so its layout and scroll bar are those of a visible
    // widget.
    SeparatedSendTest() { pane.show(); }

    QString Text() const { return pane.TextEdit()->toPlainText(); }

    CSeparatedSendDlg pane;
};

TEST_F(SeparatedSendTest, AppendAddsAtTheEndWithAnyLineBreakAsOne)
{
    // "\r\n", a bare "\n" and a bare "\r" each become one block break; the leading break leaves an
    // empty first block, so four lines of text make five blocks.
    pane.Append("\r\n>01 02");
    pane.Append("\r\n>03");
    pane.Append("\n>04\r>05");
    EXPECT_EQ(Text(), "\n>01 02\n>03\n>04\n>05");
    EXPECT_EQ(pane.TextEdit()->blockCount(), 5);
}

TEST_F(SeparatedSendTest, AppendKeepsTheUsersSelectionAndIsNoUndoStep)
{
    pane.Append(">first line");
    // The selection of positions 1 to 6 is set twice: End and the typed "!" move the cursor to the
    // end, so it is set again afterwards; the "!" also leaves a real undo step for the append to
    // clear.
    QTextCursor selection = pane.TextEdit()->textCursor();
    selection.setPosition(1);
    selection.setPosition(6, QTextCursor::KeepAnchor);
    pane.TextEdit()->setTextCursor(selection);
    QTest::keyClick(pane.TextEdit(), Qt::Key_End);  // the user types: an undo step
    QTest::keyClicks(pane.TextEdit(), "!");
    selection = pane.TextEdit()->textCursor();
    selection.setPosition(1);
    selection.setPosition(6, QTextCursor::KeepAnchor);
    pane.TextEdit()->setTextCursor(selection);

    pane.Append("\r\n>second");
    EXPECT_EQ(Text(), ">first line!\n>second");
    EXPECT_EQ(pane.TextEdit()->textCursor().anchor(), 1);
    EXPECT_EQ(pane.TextEdit()->textCursor().position(), 6);
    EXPECT_EQ(pane.TextEdit()->textCursor().selectedText(), "first");

    pane.TextEdit()->undo();  // nothing to undo: the append emptied the history
    EXPECT_EQ(Text(), ">first line!\n>second");
}

TEST_F(SeparatedSendTest, AppendScrollsTheNewTextIntoView)
{
    // 200 lines are more than the view holds; the ASSERT_GT below ensures the scroll bar has
    // range, since at range zero value equals maximum anyway.
    for (int i = 0; i < 200; ++i)
        pane.Append(QStringLiteral("\r\n>%1").arg(i));
    QScrollBar* bar = pane.TextEdit()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
}

TEST_F(SeparatedSendTest, ClearEmptiesAndAHiddenPaneStillTakesText)
{
    pane.Append(">01");
    pane.Clear();
    EXPECT_TRUE(Text().isEmpty());
    // Clearing an already empty pane leaves it empty.
    pane.Clear();
    EXPECT_TRUE(Text().isEmpty());

    // Text appended while the pane is hidden is kept and is there once it shows again.
    pane.hide();
    pane.Append(">02");
    pane.show();
    EXPECT_EQ(Text(), ">02");
}

TEST_F(SeparatedSendTest, TheEditFillsThePaneAtAnySize)
{
    // The sizes include one far smaller than usual and the pane's own size hint.
    for (QSize size : {QSize(400, 300), QSize(60, 40), pane.sizeHint()}) {
        pane.resize(size);
        EXPECT_EQ(pane.TextEdit()->geometry(), pane.rect());
    }
}

} // namespace
} // namespace tembrel

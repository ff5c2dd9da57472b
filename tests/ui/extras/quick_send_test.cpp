// The quick-send bar: what Enter and "立即发送" hand to the port window, in ASCII and in
// hexadecimal, and how the bar lays out when it grows.
#include "engine/send_schedule.h"
#include "res/dialog_templates.h"
#include "ui/controls/icon_button.h"
#include "ui/port/quick_send_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>
#include <string_view>
#include <vector>

namespace tembrel {
namespace {

// One hand-over as the quickSend signal carried it: the hex flag and the text bytes, kept in the
// order they arrived.
struct Sent {
    bool hex;
    QByteArray text;
};

class QuickSendTest : public testing::Test {
protected:
    QuickSendTest()
    {
        // Each quickSend emission is appended to `sent`, so a test can check how many hand-overs
        // happened as well as what each carried; the looping test clears it per case.
        QObject::connect(&bar, &CQuickSendDlg::quickSend, [this](bool hex, const QByteArray& text) {
            sent.push_back({hex, text});
        });
        bar.show();
    }

    QPlainTextEdit* Edit() { return bar.TextEdit(); }
    // Each character goes to the edit as its own key click carrying the character as text with
    // Key_unknown, so the bar sees typing rather than an inserted block.
    void Type(const QString& text)
    {
        for (QChar ch : text)
            QTest::sendKeyEvent(QTest::Click, Edit(), Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
    void Key(Qt::Key key) { QTest::keyClick(Edit(), key); }
    void ClickSendNow() { QTest::mouseClick(bar.SendNowButton(), Qt::LeftButton); }
    // click() goes through the radio's own click handling, as a user's click would, rather than
    // only setting its checked state.
    void Choose(int radioId) { bar.Form().Get<QRadioButton>(radioId)->click(); }
    void SetEnterSends(bool on) { bar.Form().Get<QCheckBox>(ids::IDC_QUICK_SEND_ON_ENTER)->setChecked(on); }

    // The bytes the port's worker sends for a hand-over.
    static QByteArray Payload(const Sent& s)
    {
        // FillSendRecord gets 1 and the format that matches the hex flag; the result is the first
        // record.length bytes of the record's payload, so a case can check the bytes actually sent
        // and not only the text handed over.
        MessageRecord record;
        FillSendRecord(record, 1, s.hex ? TextFormat::Hex : TextFormat::Ascii,
                       std::string_view(s.text.constData(), static_cast<std::size_t>(s.text.size())));
        return QByteArray(reinterpret_cast<const char*>(record.payload.data()), record.length);
    }

    CQuickSendDlg bar;
    std::vector<Sent> sent;
};

TEST_F(QuickSendTest, StartsInAsciiWithEnterSendingAndAnEmptyBox)
{
    EXPECT_EQ(bar.hexSelected(), 0);
    EXPECT_EQ(bar.enterSends(), 1);
    EXPECT_TRUE(bar.sendText().isEmpty());
    EXPECT_EQ(bar.SendNowButton()->text(), "立即发送");
}

TEST_F(QuickSendTest, EnterAtTheEndSendsTheTextWithoutItsLineBreakAndEmptiesTheBox)
{
    struct Case {
        int radio;
        QString typed;
        bool hex;
        QByteArray handedOver;
        QByteArray payload;
    };
    // In the hex case, mixed-case digits and a trailing lone digit are handed over unchanged,
    // while the payload holds only the two whole pairs, 0x0A and 0x0B; the third case checks that
    // typed non-ASCII text is handed over as the given bytes and sent as those same bytes.
    const Case cases[] = {
        {ids::IDC_QUICK_SEND_ASCII, "AB", false, "AB", "\x41\x42"},
        {ids::IDC_QUICK_SEND_HEX, "0A 0b 1", true, "0A 0b 1", "\x0A\x0B"},
        {ids::IDC_QUICK_SEND_ASCII, "你好", false, "\xC4\xE3\xBA\xC3", "\xC4\xE3\xBA\xC3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        sent.clear();
        Choose(c.radio);
        Type(c.typed);
        // Typing alone never hands anything over; only Enter at the end does, and only while Enter
        // sending is on.
        EXPECT_TRUE(sent.empty());
        Key(Qt::Key_Return);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].hex, c.hex);
        EXPECT_EQ(sent[0].text, c.handedOver);
        EXPECT_EQ(Payload(sent[0]), c.payload);
        EXPECT_TRUE(bar.sendText().isEmpty());
        EXPECT_EQ(bar.hexSelected(), c.hex ? 1 : 0);  // the choice stays for the next message
    }
}

TEST_F(QuickSendTest, WithoutEnterSendingEnterAddsALineBreakThatSendNowSendsAsCrLf)
{
    // With Enter sending off, Return only inserts a line break, which stays as a bare "\n" in the
    // box until "立即发送" is clicked.
    SetEnterSends(false);
    Type("AB");
    Key(Qt::Key_Return);
    Type("C");
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(bar.sendText(), "AB\nC");

    ClickSendNow();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_FALSE(sent[0].hex);
    // The box's "\n" becomes "\r\n" in the hand-over.
    EXPECT_EQ(sent[0].text, "AB\r\nC");
    EXPECT_TRUE(bar.sendText().isEmpty());
    // Sending does not switch Enter sending back on.
    EXPECT_EQ(bar.enterSends(), 0);
}

TEST_F(QuickSendTest, EnterInTheMiddleKeepsItsLineBreakAndEnterAtTheEndThenSendsBoth)
{
    Type("AB");
    // Left puts the cursor between A and B, so the following Enter is not at the end and only
    // inserts a break.
    Key(Qt::Key_Left);
    Key(Qt::Key_Return);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(bar.sendText(), "A\nB");

    Key(Qt::Key_End);
    Key(Qt::Key_Return);
    ASSERT_EQ(sent.size(), 1u);
    // Only the final Enter's break is dropped; the inner break is handed over as "\r\n".
    EXPECT_EQ(sent[0].text, "A\r\nB");
}

TEST_F(QuickSendTest, AnEmptyBoxSendsNothing)
{
    // Clicking the button on an empty box emits nothing.
    ClickSendNow();
    Key(Qt::Key_Return);  // the line break goes again, leaving nothing to send
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(bar.sendText().isEmpty());
}

TEST_F(QuickSendTest, OnlyEntersLineBreakIsTakenNeverTheUsersOwnText)
{
    // A pasted text that ends in a line break is the user's text, not an Enter.
    Edit()->insertPlainText("x\n");
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(bar.sendText(), "x\n");

    // Enter after it takes only its own break.
    Key(Qt::Key_Return);
    // The pasted "\n" is handed over as "\r\n" while the Enter's own break is dropped, giving
    // "x\r\n".
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].text, "x\r\n");
}

TEST_F(QuickSendTest, TheEditGrowsWithTheBarAndTheOtherControlsKeepTheirDistanceToTheCorner)
{
    const QSize start = bar.size();
    // The bar starts at its minimum size hint, so the growth below is measured from its smallest
    // layout.
    EXPECT_EQ(bar.minimumSizeHint(), start);
    // The offset from a control's top-left to the bar's bottom-right; if it is unchanged after a
    // resize, the control moved with that corner.
    auto gapToCorner = [&](int id) {
        const QRect place = bar.Form().Control(id)->geometry();
        return QPoint(bar.width() - place.left(), bar.height() - place.top());
    };
    const QRect edit = Edit()->geometry();
    const QPoint buttonGap = gapToCorner(ids::IDC_QUICK_SEND_NOW);
    const QPoint checkGap = gapToCorner(ids::IDC_QUICK_SEND_ON_ENTER);

    bar.resize(start + QSize(120, 40));
    // The edit keeps its top-left and grows by exactly the 120 by 40 the bar grew.
    EXPECT_EQ(Edit()->geometry(), edit.adjusted(0, 0, 120, 40));
    EXPECT_EQ(gapToCorner(ids::IDC_QUICK_SEND_NOW), buttonGap);
    EXPECT_EQ(gapToCorner(ids::IDC_QUICK_SEND_ON_ENTER), checkGap);

    // Shrinking back restores the edit's starting geometry exactly.
    bar.resize(start);
    EXPECT_EQ(Edit()->geometry(), edit);
}

} // namespace
} // namespace tembrel

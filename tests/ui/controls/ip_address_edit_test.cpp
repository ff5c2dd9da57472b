// The IPv4 address control driven the way a user drives it: keys to the focused field, one at
// a time, pastes by key and by context menu.
#include "ui/controls/ip_address_edit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tembrel {
namespace {

QString Dotted(std::uint32_t address)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(address >> 24)
        .arg((address >> 16) & 0xFF)
        .arg((address >> 8) & 0xFF)
        .arg(address & 0xFF);
}

class IpAddressEditTest : public testing::Test {
protected:
    void SetUp() override
    {
        edit.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&edit));
    }

    // Starts as a user tabbing into the control: the first field focused, its text selected.
    void Enter(std::optional<std::uint32_t> shown)
    {
        if (shown)
            edit.SetAddress(*shown);
        else
            edit.ClearAddress();
        edit.Field(0)->setFocus(Qt::TabFocusReason);
        edit.Field(0)->selectAll();
    }

    // Each character is one key to whichever field has the focus then; '\b' is Backspace.
    void Type(const std::string& keys)
    {
        for (const char key : keys) {
            QWidget* focused = QApplication::focusWidget();
            ASSERT_NE(focused, nullptr);
            if (key == '\b')
                QTest::keyClick(focused, Qt::Key_Backspace);
            else
                QTest::keyClick(focused, key);
        }
    }

    IpAddressEdit edit;
};

struct TypingCase {
    const char* name;
    std::optional<std::uint32_t> shown; // nothing: a blank control
    std::string keys;
    const char* address;
};

class TypingTest : public IpAddressEditTest, public testing::WithParamInterface<TypingCase> {};

TEST_P(TypingTest, GivesTheAddressTyped)
{
    const TypingCase& c = GetParam();
    Enter(c.shown);
    Type(c.keys);
    EXPECT_EQ(Dotted(edit.Address()), QString::fromLatin1(c.address)) << "keys: " << c.keys;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, TypingTest,
    testing::Values(
        // A '.' right after the move a full field made is the same separator, not another.
        TypingCase{"FullFirstFieldThenDots", std::nullopt, "192.168.1.1", "192.168.1.1"},
        TypingCase{"ShortFieldsWithDots", std::nullopt, "127.0.0.1", "127.0.0.1"},
        TypingCase{"MulticastGroup", std::nullopt, "239.1.2.3", "239.1.2.3"},
        TypingCase{"EveryFieldFull", std::nullopt, "255.255.255.255", "255.255.255.255"},
        TypingCase{"OverShownAddress", 0xEC080808u, "192.168.1.1", "192.168.1.1"},
        TypingCase{"OverShownZeros", 0u, "10.0.0.7", "10.0.0.7"},
        TypingCase{"LoopbackOverShownAddress", 0xEC080808u, "127.0.0.1", "127.0.0.1"},
        TypingCase{"GroupOverShownAddress", 0xEC080808u, "239.1.2.3", "239.1.2.3"},
        TypingCase{"FullFieldsWithoutDots", std::nullopt, "192168001001", "192.168.1.1"},
        TypingCase{"LeadingZerosWithDots", std::nullopt, "010.001.002.003", "10.1.2.3"},
        // Over 255 a field becomes 255, and the full field moves on as any other.
        TypingCase{"OverMaximumInFirstField", std::nullopt, "300.1.2.3", "255.1.2.3"},
        TypingCase{"OverMaximumInLastField", std::nullopt, "10.0.0.256", "10.0.0.255"},
        // A '.' in an empty field stays there; a second '.' after a typed one is not swallowed.
        TypingCase{"DotInEmptyField", std::nullopt, ".1.2", "1.2.0.0"},
        TypingCase{"DoubleDotAfterTypedDot", 0u, "1..2", "1.0.2.0"},
        TypingCase{"BlankAsSeparator", std::nullopt, "10 9 8 7", "10.9.8.7"},
        // Backspace deletes within a field and, at its start, goes back to the one before.
        TypingCase{"BackspaceAcrossFields", std::nullopt, "192.168.1.1\b\b\b2.3", "192.168.2.3"},
        TypingCase{"BackspaceAfterAutomaticMove", std::nullopt, "192\b\b7.5", "197.5.0.0"},
        TypingCase{"BackspaceEmptiesThenGoesBack", 0xC0A80101u, "1.\b\b0", "10.0.1.1"}),
    [](const testing::TestParamInfo<TypingCase>& info) { return std::string(info.param.name); });

struct PasteCase {
    const char* name;
    int field;           // pasted into
    const char* clipboard;
    const char* address; // 236.8.8.8 shown before
};

class PasteTest : public IpAddressEditTest, public testing::WithParamInterface<PasteCase> {};

TEST_P(PasteTest, ByKeyFillsTheFields)
{
    const PasteCase& c = GetParam();
    for (const QKeyCombination paste : {QKeyCombination(Qt::ControlModifier, Qt::Key_V),
                                        QKeyCombination(Qt::ShiftModifier, Qt::Key_Insert)}) {
        Enter(0xEC080808u);
        QApplication::clipboard()->setText(QString::fromLatin1(c.clipboard));
        QLineEdit* field = edit.Field(c.field);
        field->setFocus(Qt::TabFocusReason);
        field->selectAll();
        QTest::keyClick(field, paste.key(), paste.keyboardModifiers());
        EXPECT_EQ(Dotted(edit.Address()), QString::fromLatin1(c.address))
            << "clipboard: " << c.clipboard;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Clipboard, PasteTest,
    testing::Values(
        PasteCase{"WholeAddressIntoFirstField", 0, "192.168.1.1", "192.168.1.1"},
        PasteCase{"WholeAddressIntoLastField", 3, "127.0.0.1", "127.0.0.1"},
        PasteCase{"AddressWithBlanksAround", 2, " 10.0.0.7\n", "10.0.0.7"},
        PasteCase{"DigitsIntoOneField", 1, "45", "236.45.8.8"},
        PasteCase{"DigitsOverMaximum", 1, "300", "236.255.8.8"},
        PasteCase{"OctetOverMaximumRefused", 0, "300.1.1.1", "236.8.8.8"},
        PasteCase{"PartialAddressRefused", 0, "1.2.3", "236.8.8.8"},
        PasteCase{"TooManyDigitsRefused", 1, "12345", "236.8.8.8"},
        PasteCase{"TextRefused", 2, "host.example", "236.8.8.8"}),
    [](const testing::TestParamInfo<PasteCase>& info) { return std::string(info.param.name); });

TEST_F(IpAddressEditTest, ContextMenuPasteFillsTheFields)
{
    Enter(0xEC080808u);
    QApplication::clipboard()->setText(QStringLiteral("172.16.5.4"));
    QLineEdit* field = edit.Field(2);
    QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(2, 2), field->mapToGlobal(QPoint(2, 2)));
    QCoreApplication::sendEvent(field, &request);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QAction* paste = nullptr;
    for (QAction* action : menu->actions())
        if (action->text().contains(QStringLiteral("Paste")))
            paste = action;
    ASSERT_NE(paste, nullptr);
    paste->trigger();
    menu->close();
    EXPECT_EQ(Dotted(edit.Address()), QStringLiteral("172.16.5.4"));
}

} // namespace
} // namespace tembrel

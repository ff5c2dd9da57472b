// The data-exchange rules: integer reading, range checks, combo boxes, radio groups, and what a
// failed read does (message, focus, selection, later fields not read).
#include "dialog_test_support.h"

#include "ui/dialogs/data_exchange.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tembrel {
namespace {

// Text for the integer reader and the value it must give, or nothing when the text is refused.
struct IntegerCase {
    std::string text;
    std::optional<int> expected;
};

class ParseDialogIntegerTest : public testing::TestWithParam<IntegerCase> {};

// The table pins the reader's rules: spaces and tabs may surround the number but line feeds may
// not, a sign must be followed by digits, "-0" and "+0" are refused while "00" reads as 0, and
// values past the int range clamp to its ends.
TEST_P(ParseDialogIntegerTest, ReadsAsTheFrameworkDoes)
{
    EXPECT_EQ(ParseDialogInteger(GetParam().text), GetParam().expected) << '"' << GetParam().text << '"';
}

// Worked limits for the 31-byte window: "7" plus 30 blanks plus "x" is 32 bytes, the "x" falls
// outside and 7 is read; with 29 blanks the "x" is the 31st byte and the text is refused; 31
// blanks then "5" read as blanks only and are refused; 31 ones clamp to the int maximum.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseDialogIntegerTest,
    testing::Values(IntegerCase{" 12 ", 12}, IntegerCase{"\t12\t", 12}, IntegerCase{"12", 12},
                    IntegerCase{"12a", std::nullopt}, IntegerCase{"a12", std::nullopt},
                    IntegerCase{"1 2", std::nullopt}, IntegerCase{"", std::nullopt},
                    IntegerCase{"   ", std::nullopt}, IntegerCase{"0", 0}, IntegerCase{" 0 ", 0},
                    IntegerCase{"-0", std::nullopt}, IntegerCase{"+0", std::nullopt}, IntegerCase{"00", 0},
                    IntegerCase{"+7", 7}, IntegerCase{"-7", -7}, IntegerCase{"-", std::nullopt},
                    IntegerCase{"+", std::nullopt}, IntegerCase{"- 5", std::nullopt},
                    IntegerCase{"\n5", std::nullopt}, IntegerCase{"5\n", std::nullopt},
                    IntegerCase{"2147483647", 2147483647}, IntegerCase{"99999999999", 2147483647},
                    IntegerCase{"-99999999999", -2147483647 - 1},
                    // Only 31 bytes are read: what follows them is never seen. (Appended, not
                    // "7" + string: GCC 12 at -O3 warns falsely, -Wrestrict, on that insert.)
                    IntegerCase{std::string("7").append(30, ' ') + "x", 7},
                    IntegerCase{std::string("7").append(29, ' ') + "x", std::nullopt},
                    IntegerCase{std::string(31, ' ') + "5", std::nullopt},
                    IntegerCase{std::string(30, ' ') + "5", 5},
                    IntegerCase{std::string(31, '1') + "x", 2147483647}));

// An editable combo selects an item only on an exact match and otherwise keeps the typed text with
// no current item; a non-editable combo selects the first item that begins with the text.
TEST(ComboExchangeTest, ByTextSelectsTheSameItemOrKeepsTheTypedText)
{
    QComboBox editable;
    editable.setEditable(true);
    editable.addItems({"600", "1200", "9600"});
    WriteComboText(&editable, "1200");
    EXPECT_EQ(editable.currentIndex(), 1);
    // A stored rate that only begins like an item is shown as it is, never widened to the item.
    WriteComboText(&editable, "960");
    EXPECT_EQ(editable.currentIndex(), -1);
    EXPECT_EQ(ReadComboText(&editable), "960");
    WriteComboText(&editable, "0");
    EXPECT_EQ(ReadComboText(&editable), "0");

    QComboBox list;
    list.addItems({"显示", "不显示"});
    WriteComboText(&list, "不");
    EXPECT_EQ(ReadComboText(&list), "不显示");
    WriteComboIndex(&list, 0);
    EXPECT_EQ(ReadComboIndex(&list), 0);
    // An index past the end leaves no item selected, read back as -1.
    WriteComboIndex(&list, 5);
    EXPECT_EQ(ReadComboIndex(&list), -1);
}

// Buttons are added with ids 0 to 2, and the read gives the checked button's id.
TEST(RadioExchangeTest, IndexOfTheSelectedButtonOrMinusOne)
{
    QWidget host;
    QButtonGroup group;
    for (int i = 0; i < 3; ++i)
        group.addButton(new QRadioButton(&host), i);
    EXPECT_EQ(ReadRadio(&group), -1);
    WriteRadio(&group, 2);
    EXPECT_EQ(ReadRadio(&group), 2);
    // Writing -1 unchecks every button, yet the group must stay exclusive afterwards.
    WriteRadio(&group, -1);
    EXPECT_EQ(ReadRadio(&group), -1);
    EXPECT_TRUE(group.exclusive());
}

// A window with three integer fields, read in order with a 0..255 check on each.
class FieldReaderTest : public testing::Test {
protected:
    // Each field starts at "1", a valid value, and the window is shown so focus and selection can
    // be checked later.
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&window);
        for (auto*& edit : edits) {
            edit = new QLineEdit(&window);
            edit->setText("1");
            layout->addWidget(edit);
        }
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Reads each field as an integer and then checks it against 0..255; after the first failure
    // later reads do nothing, and the failed field is given focus and its text selected.
    bool ReadAll(int (&values)[3])
    {
        FieldReader reader(&window);
        for (int i = 0; i < 3; ++i)
            reader.Int(edits[i], values[i]).MinMax(edits[i], values[i], 0, 255);
        if (!reader.Ok())
            FocusFailedField(reader.FailedControl());
        failed = reader.FailedControl();
        return reader.Ok();
    }

    QWidget window;
    QLineEdit* edits[3]{};
    // The control that failed during the last read, or null.
    QWidget* failed = nullptr;
    // Records the text, caption and icon of every message box shown during a test.
    test::MessageBoxAnswerer answers;
};

TEST_F(FieldReaderTest, ReadsEveryFieldWhenAllAreGood)
{
    edits[2]->setText(" 255 ");
    int values[3] = {-1, -1, -1};
    EXPECT_TRUE(ReadAll(values));
    EXPECT_EQ(values[2], 255);
    EXPECT_TRUE(answers.texts.isEmpty());
}

TEST_F(FieldReaderTest, StopsAtTheFirstBadFieldWithItsMessageFocusAndSelection)
{
    edits[1]->setText("12a");
    edits[2]->setText("x");
    int values[3] = {-1, -1, -1};
    EXPECT_FALSE(ReadAll(values));
    ASSERT_EQ(answers.texts, QStringList{"请键入一个整数。"}); // one message: the third field is not read
    EXPECT_EQ(answers.captions, QStringList{"tembrel"});
    EXPECT_EQ(answers.icons.value(0), QMessageBox::Warning);
    EXPECT_EQ(failed, edits[1]);
    // Neither the failed field's value nor any later one is written.
    EXPECT_EQ(values[1], -1);
    EXPECT_EQ(values[2], -1);
    EXPECT_EQ(window.focusWidget(), edits[1]);
    EXPECT_EQ(edits[1]->selectedText(), "12a");
}

// "256" reads as an integer but fails the range check, and the message is string 61714 with its %1
// and %2 filled in as 0 and 255.
TEST_F(FieldReaderTest, RangeMessageNamesTheBounds)
{
    edits[0]->setText("256");
    int values[3] = {};
    EXPECT_FALSE(ReadAll(values));
    EXPECT_EQ(answers.texts, QStringList{"“请填入一个在0和255之间的整数。”"});
    EXPECT_EQ(failed, edits[0]);
}

} // namespace
} // namespace tembrel

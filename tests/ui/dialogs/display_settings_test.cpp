// The display settings dialog: display page and filter page.
#include "dialog_test_support.h"

#include "ui/controls/icon_button.h"
#include "ui/dialogs/display_page.h"
#include "ui/dialogs/display_settings_dialog.h"
#include "ui/dialogs/filter_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace tembrel {
namespace {

// The four filter fields that hold numbers. Each starts at "8", and OK checks all of them whether
// or not their rule is ticked.
constexpr int kRuleNumbers[] = {ids::IDC_RULE1_LENGTH, ids::IDC_RULE2_LENGTH, ids::IDC_RULE3_INDEX,
                                ids::IDC_RULE3_VALUE};
// Row i lists the three controls that rule i's enable box switches. Rules 1 and 2 have action,
// comparison and length. Rule 3 has action, index and value and no comparison.
constexpr int kRuleControls[3][3] = {
    {ids::IDC_RULE1_ACTION, ids::IDC_RULE1_COMPARISON, ids::IDC_RULE1_LENGTH},
    {ids::IDC_RULE2_ACTION, ids::IDC_RULE2_COMPARISON, ids::IDC_RULE2_LENGTH},
    {ids::IDC_RULE3_ACTION, ids::IDC_RULE3_INDEX, ids::IDC_RULE3_VALUE}};
// Enable boxes of the three rules, in the same order as the rows of kRuleControls, so
// kRuleBoxes[i] switches kRuleControls[i].
constexpr int kRuleBoxes[] = {ids::IDC_RULE1_ENABLED, ids::IDC_RULE2_ENABLED, ids::IDC_RULE3_ENABLED};

// One dialog serves every Run in a test, so a second Run can show what the first one kept or
// restored. answers presses OK on each message box the dialog raises and records its text.
class DisplaySettingsTest : public testing::Test {
protected:
    // Show and Filter fetch a typed control by id from the display page and the filter page.
    template <class T> T* Show(int id) { return dialog.displayPage()->Get<T>(id); }
    template <class T> T* Filter(int id) { return dialog.filterPage()->Get<T>(id); }
    // FilterControl returns the control through the filter page's form as a plain QWidget. That is
    // enough for enabled checks over a mix of combo boxes and line edits.
    QWidget* FilterControl(int id) { return dialog.filterPage()->Form().Control(id); }
    // OK and Cancel belong to the dialog, not to either page.
    CIconButton* Ok() { return dialog.Get<CIconButton>(ids::IDOK); }
    CIconButton* Cancel() { return dialog.Get<CIconButton>(ids::IDCANCEL); }

    CDisplaySettingsDlg dialog;
    DisplaySettings settings;
    test::MessageBoxAnswerer answers;
};

TEST_F(DisplaySettingsTest, TheFirstOpeningShowsTheDefaults)
{
    // The title is already set before the first Run, so it comes from construction.
    EXPECT_EQ(dialog.windowTitle(), "报文显示设置");
    // Run blocks in a modal loop, so the checks are queued to run inside it. Cancel ends the loop
    // and makes Run return false.
    test::WhenOpen([&] {
        EXPECT_EQ(dialog.currentPage(), 0);
        EXPECT_EQ(dialog.TabControl()->objectName(), "1041");
        EXPECT_EQ(dialog.TabControl()->tabText(0), "显示内容");
        EXPECT_EQ(dialog.TabControl()->tabText(1), "过滤规则");
        EXPECT_TRUE(Show<QRadioButton>(ids::IDC_FORMAT_HEX)->isChecked());
        for (int id : {ids::IDC_SHOW_TIME, ids::IDC_SHOW_SENDER, ids::IDC_HIDE_SERIAL_SENT,
                       ids::IDC_HIDE_SERIAL_MARKS, ids::IDC_NO_DISPLAY_LIMIT, ids::IDC_SHOW_ALL_MESSAGES})
            EXPECT_FALSE(Show<QCheckBox>(id)->isChecked()) << id;
        // With the defaults no rule is ticked, so all nine controls listed in kRuleControls start
        // disabled.
        for (int rule = 0; rule < 3; ++rule) {
            EXPECT_FALSE(Filter<QCheckBox>(kRuleBoxes[rule])->isChecked());
            for (int id : kRuleControls[rule])
                EXPECT_FALSE(FilterControl(id)->isEnabled()) << id;
        }
        for (int id : {ids::IDC_RULE1_ACTION, ids::IDC_RULE2_ACTION, ids::IDC_RULE3_ACTION})
            EXPECT_EQ(Filter<QComboBox>(id)->currentText(), "显示");
        for (int id : {ids::IDC_RULE1_COMPARISON, ids::IDC_RULE2_COMPARISON})
            EXPECT_EQ(Filter<QComboBox>(id)->currentText(), "等于");
        for (int id : kRuleNumbers)
            EXPECT_EQ(Filter<QLineEdit>(id)->text(), "8");
        Cancel()->click();
    });
    // Cancel gives false, so the defaults are checked without storing anything.
    EXPECT_FALSE(dialog.Run(settings));
}

TEST_F(DisplaySettingsTest, BoxesThatDoNotApplyToThePortKindAreDisabledButKeepTheirValues)
{
    // Expected enabled state of the sender box and of the two serial boxes per port kind. Only
    // UdpReceive enables the sender box, and only the two serial kinds enable the serial boxes.
    const struct {
        PortKind kind;
        bool sender, serial;
    } cases[] = {{PortKind::UdpReceive, true, false},
                 {PortKind::UdpSend, false, false},
                 {PortKind::Serial1, false, true},
                 {PortKind::Serial2, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        settings.portKind = c.kind;
        // hideSerialSent is ticked before every case. A case whose serial boxes are disabled
        // therefore still has to show the tick and give it back unchanged through OK.
        settings.hideSerialSent = 1;
        test::WhenOpen([&] {
            EXPECT_EQ(Show<QCheckBox>(ids::IDC_SHOW_SENDER)->isEnabled(), c.sender);
            EXPECT_EQ(Show<QCheckBox>(ids::IDC_HIDE_SERIAL_SENT)->isEnabled(), c.serial);
            EXPECT_EQ(Show<QCheckBox>(ids::IDC_HIDE_SERIAL_MARKS)->isEnabled(), c.serial);
            EXPECT_TRUE(Show<QCheckBox>(ids::IDC_SHOW_TIME)->isEnabled());
            EXPECT_TRUE(Show<QCheckBox>(ids::IDC_HIDE_SERIAL_SENT)->isChecked());
            Ok()->click();
        });
        // ASSERT stops the loop if a run fails, because dialog and settings carry over into the
        // next case.
        ASSERT_TRUE(dialog.Run(settings));
        EXPECT_EQ(settings.hideSerialSent, 1);
    }
}

TEST_F(DisplaySettingsTest, TheSixBoxesOfExtraInformationNeitherOverlapNorLeaveThePage)
{
    // The six check boxes on the display page that must fit together without overlap.
    const int boxes[] = {ids::IDC_NO_DISPLAY_LIMIT, ids::IDC_SHOW_TIME,         ids::IDC_SHOW_SENDER,
                         ids::IDC_HIDE_SERIAL_SENT, ids::IDC_HIDE_SERIAL_MARKS, ids::IDC_SHOW_ALL_MESSAGES};
    test::WhenOpen([&] {
        const QRect page = dialog.displayPage()->rect();
        // Each pair is compared once, with b always after a. For six boxes that makes 15
        // intersection checks, plus one containment check per box.
        for (std::size_t a = 0; a < std::size(boxes); ++a) {
            const QCheckBox* box = Show<QCheckBox>(boxes[a]);
            EXPECT_TRUE(page.contains(box->geometry())) << boxes[a];
            for (std::size_t b = a + 1; b < std::size(boxes); ++b)
                EXPECT_FALSE(box->geometry().intersects(Show<QCheckBox>(boxes[b])->geometry())) << boxes[a] << " " << boxes[b];
        }
        const QCheckBox* showAll = Show<QCheckBox>(ids::IDC_SHOW_ALL_MESSAGES);
        EXPECT_EQ(showAll->text(), "显示全部报文");
        // A width at least the size hint means the label is not clipped.
        EXPECT_GE(showAll->width(), showAll->sizeHint().width());
        Cancel()->click();
    });
    // Only the layout matters here, so the result of Run is not checked.
    dialog.Run(settings);
}

TEST_F(DisplaySettingsTest, RuleBoxesSwitchTheirThreeControlsAndKeepTheirContents)
{
    test::WhenOpen([&] {
        // The filter tab is brought to the front before its boxes are clicked, as a user would
        // have to.
        dialog.TabControl()->setCurrentIndex(1);
        // The value is typed while rule 3 is still disabled. Ticking and unticking the rule must
        // not clear it.
        Filter<QLineEdit>(ids::IDC_RULE3_VALUE)->setText("77");
        test::Click(Filter<QCheckBox>(ids::IDC_RULE3_ENABLED));
        for (int id : kRuleControls[2])
            EXPECT_TRUE(FilterControl(id)->isEnabled()) << id;
        // Ticking rule 3 leaves the other rules' controls alone.
        EXPECT_FALSE(FilterControl(ids::IDC_RULE1_LENGTH)->isEnabled());
        test::Click(Filter<QCheckBox>(ids::IDC_RULE3_ENABLED));
        for (int id : kRuleControls[2])
            EXPECT_FALSE(FilterControl(id)->isEnabled()) << id;
        EXPECT_EQ(Filter<QLineEdit>(ids::IDC_RULE3_VALUE)->text(), "77");
        Cancel()->click();
    });
    dialog.Run(settings);
}

// Every change is made from the default state, so each stored field below can differ only because
// of this run.
TEST_F(DisplaySettingsTest, OkStoresBothPagesWithTypedTextsAsTyped)
{
    test::WhenOpen([&] {
        test::Click(Show<QRadioButton>(ids::IDC_FORMAT_ASCII));
        test::Click(Show<QCheckBox>(ids::IDC_SHOW_TIME));
        test::Click(Show<QCheckBox>(ids::IDC_NO_DISPLAY_LIMIT));
        test::Click(Show<QCheckBox>(ids::IDC_SHOW_ALL_MESSAGES));
        dialog.TabControl()->setCurrentIndex(1);
        test::Click(Filter<QCheckBox>(ids::IDC_RULE1_ENABLED));
        auto* action = Filter<QComboBox>(ids::IDC_RULE1_ACTION);
        // The action combo box is editable: its text is cleared and a single character is typed
        // instead of picking an item.
        action->lineEdit()->clear();
        action->lineEdit()->setFocus();
        test::TypeText(action->lineEdit(), QString::fromUtf8("不"));
        Filter<QComboBox>(ids::IDC_RULE2_COMPARISON)->setCurrentIndex(2); // 小于
        // 255 is the top of the accepted range for all four numbers. Rule 2's length is then set
        // to 0, the bottom of the range, and both ends are stored.
        for (int id : kRuleNumbers)
            Filter<QLineEdit>(id)->setText("255");
        Filter<QLineEdit>(ids::IDC_RULE2_LENGTH)->setText("0");
        Ok()->click();
    });
    ASSERT_TRUE(dialog.Run(settings));
    EXPECT_EQ(settings.format, TextFormat::Ascii);
    EXPECT_EQ(settings.showTime, 1);
    EXPECT_EQ(settings.noDisplayLimit, 1);
    EXPECT_EQ(settings.showAllMessages, 1);
    EXPECT_EQ(settings.rule1Enabled, 1);
    EXPECT_EQ(settings.rule1Action, "不");
    EXPECT_EQ(settings.rule2Comparison, "小于");
    EXPECT_EQ(settings.rule1Length, 255);
    EXPECT_EQ(settings.rule2Length, 0);
    EXPECT_EQ(settings.rule3Index, 255);
    EXPECT_EQ(settings.rule3Value, 255);
    // The typed action comes back as typed, not widened to "不显示".
    test::WhenOpen([&] {
        // The second run loads the stored settings, so the combo box must show the typed text
        // rather than the nearest item.
        EXPECT_EQ(Filter<QComboBox>(ids::IDC_RULE1_ACTION)->currentText(), "不");
        Cancel()->click();
    });
    dialog.Run(settings);
}

TEST_F(DisplaySettingsTest, RuleNumbersAreCheckedEvenForDisabledRulesAndFromTheHiddenPage)
{
    const struct {
        int id;
        const char* text;
        const char* message;
    } cases[] = {{ids::IDC_RULE1_LENGTH, "256", "“请填入一个在0和255之间的整数。”"},
                 {ids::IDC_RULE2_LENGTH, "-1", "“请填入一个在0和255之间的整数。”"},
                 {ids::IDC_RULE3_INDEX, "", "请键入一个整数。"},
                 {ids::IDC_RULE3_VALUE, "1x", "请键入一个整数。"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        answers.texts.clear();
        // Visibility and page are read inside the modal loop, because once Cancel closes the
        // dialog they can no longer be observed.
        bool stayedOpen = false;
        int page = -1;
        test::WhenOpen([&] {
            // Ticking show time gives a change that OK would store if it succeeded. showTime still
            // being 0 afterwards shows that the refused OK stored nothing.
            test::Click(Show<QCheckBox>(ids::IDC_SHOW_TIME));
            Filter<QLineEdit>(c.id)->setText(c.text); // its rule is not ticked
            Ok()->click(); // from the display page
            stayedOpen = dialog.isVisible();
            page = dialog.currentPage();
            // Cancel closes the dialog that the refused OK left open, so Run returns false.
            Cancel()->click();
        });
        EXPECT_FALSE(dialog.Run(settings));
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(page, 1); // the page of the offending field comes to the front
        EXPECT_EQ(answers.texts, QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(settings.showTime, 0); // nothing stored
    }
}

TEST_F(DisplaySettingsTest, CancelRestoresAndTheNextRunOpensOnTheFirstTabWithOldRuleStates)
{
    // Rule 2 starts ticked and rule 1 unticked, so Cancel has to undo a change in each direction.
    settings.rule2Enabled = 1;
    test::WhenOpen([&] {
        test::Click(Show<QCheckBox>(ids::IDC_SHOW_TIME));
        dialog.TabControl()->setCurrentIndex(1);
        test::Click(Filter<QCheckBox>(ids::IDC_RULE2_ENABLED));
        test::Click(Filter<QCheckBox>(ids::IDC_RULE1_ENABLED));
        Filter<QLineEdit>(ids::IDC_RULE1_LENGTH)->setText("3");
        // Escape in a field cancels the dialog just as the Cancel button does.
        QTest::keyClick(Filter<QLineEdit>(ids::IDC_RULE1_LENGTH), Qt::Key_Escape);
    });
    EXPECT_FALSE(dialog.Run(settings));
    EXPECT_EQ(settings.showTime, 0);
    EXPECT_EQ(settings.rule1Enabled, 0);
    EXPECT_EQ(settings.rule2Enabled, 1);
    test::WhenOpen([&] {
        // The second run reopens on the first tab even though the filter tab was in front at
        // cancel. Rule 1's length shows "8" again rather than the typed "3".
        EXPECT_EQ(dialog.currentPage(), 0);
        EXPECT_FALSE(Show<QCheckBox>(ids::IDC_SHOW_TIME)->isChecked());
        EXPECT_TRUE(FilterControl(ids::IDC_RULE2_LENGTH)->isEnabled());
        EXPECT_FALSE(FilterControl(ids::IDC_RULE1_LENGTH)->isEnabled());
        EXPECT_EQ(Filter<QLineEdit>(ids::IDC_RULE1_LENGTH)->text(), "8");
        Cancel()->click();
    });
    dialog.Run(settings);
}

} // namespace
} // namespace tembrel

// Widgets built from the dialog templates: ids, kinds, placement, fonts, groups, lists; the
// IP address control and the GBK conversion.
#include "res/dialog_templates.h"
#include "ui/controls/gbk_text.h"
#include "ui/controls/icon_button.h"
#include "ui/controls/ip_address_edit.h"
#include "ui/controls/multi_line_edit.h"
#include "ui/dialogs/template_form.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace tembrel {
namespace {

// Every dialog template id the tests walk; 101 is checked separately as an id with no template.
constexpr int kAllTemplates[] = {100, 134, 135, 154, 155, 156, 160, 161, 164, 176, 188, 189, 196, 199, 205, 206};

// Static texts and icons are both labels, and an edit may be single- or multi-line; a kind not
// covered by the switch counts as a mismatch.
bool HasKind(QWidget* widget, ControlKind kind)
{
    switch (kind) {
    case ControlKind::OwnerDrawButton: return qobject_cast<CIconButton*>(widget) != nullptr;
    case ControlKind::Edit:
        return qobject_cast<QLineEdit*>(widget) != nullptr || qobject_cast<MultiLineEdit*>(widget) != nullptr;
    case ControlKind::Static:
    case ControlKind::Icon: return qobject_cast<QLabel*>(widget) != nullptr;
    case ControlKind::GroupBox: return qobject_cast<QGroupBox*>(widget) != nullptr;
    case ControlKind::CheckBox: return qobject_cast<QCheckBox*>(widget) != nullptr;
    case ControlKind::RadioButton: return qobject_cast<QRadioButton*>(widget) != nullptr;
    case ControlKind::ComboBox: return qobject_cast<QComboBox*>(widget) != nullptr;
    case ControlKind::TabControl: return qobject_cast<QTabWidget*>(widget) != nullptr;
    case ControlKind::IpAddress: return qobject_cast<IpAddressEdit*>(widget) != nullptr;
    }
    return false;
}

TEST(DialogTemplateTest, EveryControlIsFoundByIdWithItsKindAndLiesInsideTheDialog)
{
    for (int id : kAllTemplates) {
        SCOPED_TRACE(id);
        const DialogTemplate* dialog = FindDialogTemplate(id);
        ASSERT_NE(dialog, nullptr);
        QWidget host;
        TemplateForm form(id, &host);
        for (const ControlTemplate& control : dialog->controls) {
            // Controls with the shared IDC_STATIC id are skipped; only controls with their own id
            // are looked up.
            if (control.id == ids::IDC_STATIC)
                continue;
            SCOPED_TRACE(control.id);
            // Widgets are named with their decimal control id, so the lookup by name must find the
            // same widget as the form's own lookup.
            QWidget* widget = host.findChild<QWidget*>(QString::number(control.id));
            ASSERT_NE(widget, nullptr);
            EXPECT_EQ(widget, form.Control(control.id));
            EXPECT_TRUE(HasKind(widget, control.kind));
            // Geometry is in the host's coordinates, so every control must lie wholly inside the
            // dialog.
            EXPECT_TRUE(host.rect().contains(widget->geometry())) << widget->geometry().x();
        }
    }
    EXPECT_EQ(FindDialogTemplate(101), nullptr);
}

TEST(DialogTemplateTest, TheMissingFaceIsReplacedByAnInstalledCjkFont)
{
    QWidget host;
    TemplateForm form(ids::IDD_RECEIVE_SETTINGS, &host);
    const QFontInfo info(host.font());
    // The template's face is not installed, so the host font must resolve to an installed CJK
    // family.
    EXPECT_TRUE(info.family().contains("CJK") || info.family().contains("WenQuanYi")) << info.family().toStdString();
    EXPECT_GT(form.Units().x, 0);
    // The vertical base unit must be at least one line of the substitute font tall, so a template
    // row always fits its text.
    EXPECT_GE(form.Units().y, QFontMetrics(host.font()).height());
}

// Texts sized for the original font must fit in the substitute: the base units come from it.
TEST(DialogTemplateTest, NoTextIsClipped)
{
    for (int id : kAllTemplates) {
        SCOPED_TRACE(id);
        QWidget host;
        TemplateForm form(id, &host);
        // A label fits when the height it needs at its width does not exceed its height; empty
        // labels are skipped.
        for (auto* label : host.findChildren<QLabel*>()) {
            if (label->text().isEmpty())
                continue;
            SCOPED_TRACE(label->text().toStdString());
            EXPECT_LE(label->heightForWidth(label->width()), label->height());
        }
        // Buttons must be at least as wide as their size hint; icon buttons are skipped.
        for (auto* button : host.findChildren<QAbstractButton*>()) {
            if (qobject_cast<CIconButton*>(button) != nullptr)
                continue;
            SCOPED_TRACE(button->text().toStdString());
            EXPECT_LE(button->sizeHint().width(), button->width());
        }
        // A group box must be wide enough for its title.
        for (auto* box : host.findChildren<QGroupBox*>()) {
            SCOPED_TRACE(box->title().toStdString());
            EXPECT_LE(box->minimumSizeHint().width(), box->width());
        }
    }
}

// Each group is found by the id of its first button and holds that button as id 0 and the
// following button as id 1.
TEST(DialogTemplateTest, RadioGroupsRunFromTheirFirstButtonToTheNextGroup)
{
    QWidget host;
    TemplateForm form(ids::IDD_MESSAGE_PAGE, &host);
    for (int i = 0; i < 4; ++i) {
        QButtonGroup* group = form.RadioGroup(ids::IDC_MESSAGE_HEX[i]);
        ASSERT_NE(group, nullptr);
        ASSERT_EQ(group->buttons().size(), 2);
        EXPECT_EQ(group->button(0), form.Control(ids::IDC_MESSAGE_HEX[i]));
        EXPECT_EQ(group->button(1), form.Control(ids::IDC_MESSAGE_ASCII[i]));
    }
    // The four groups are siblings but exclusive only within themselves.
    form.Get<QRadioButton>(ids::IDC_MESSAGE_ASCII[0])->setChecked(true);
    form.Get<QRadioButton>(ids::IDC_MESSAGE_HEX[1])->setChecked(true);
    form.Get<QRadioButton>(ids::IDC_MESSAGE_ASCII[1])->setChecked(true);
    EXPECT_TRUE(form.Get<QRadioButton>(ids::IDC_MESSAGE_ASCII[0])->isChecked());
    EXPECT_FALSE(form.Get<QRadioButton>(ids::IDC_MESSAGE_HEX[1])->isChecked());
    // A group is found only by its first button's id; the second button's id gives null.
    EXPECT_EQ(form.RadioGroup(ids::IDC_MESSAGE_ASCII[0]), nullptr);
}

// The item texts of a combo box in their current order.
QStringList Items(const QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// Sorted lists put "不显示" before "显示"; unsorted lists keep template order, as the baud rates show:
// a plain text sort would have put "14400" and "19200" before "2400" and "600" first of all.
TEST(DialogTemplateTest, SortedListsFollowChineseCollationAndOthersKeepTemplateOrder)
{
    QWidget filterHost;
    TemplateForm filter(ids::IDD_FILTER_PAGE, &filterHost);
    for (int id : {ids::IDC_RULE1_ACTION, ids::IDC_RULE2_ACTION, ids::IDC_RULE3_ACTION})
        EXPECT_EQ(Items(filter.Get<QComboBox>(id)), QStringList({"不显示", "显示"}));
    for (int id : {ids::IDC_RULE1_COMPARISON, ids::IDC_RULE2_COMPARISON})
        EXPECT_EQ(Items(filter.Get<QComboBox>(id)), QStringList({"大于", "等于", "小于"}));
    EXPECT_TRUE(filter.Get<QComboBox>(ids::IDC_RULE1_ACTION)->isEditable());

    QWidget serialHost;
    TemplateForm serial(ids::IDD_SERIAL_PAGE, &serialHost);
    EXPECT_EQ(Items(serial.Get<QComboBox>(ids::IDC_PARITY)), QStringList({"无", "偶校验", "奇校验"}));
    EXPECT_EQ(Items(serial.Get<QComboBox>(ids::IDC_STOP_BITS)), QStringList({"1", "1.5", "2"}));
    EXPECT_EQ(Items(serial.Get<QComboBox>(ids::IDC_BAUD_RATE)),
              QStringList({"600", "1200", "2400", "4800", "9600", "14400", "19200"}));
    EXPECT_FALSE(serial.Get<QComboBox>(ids::IDC_PARITY)->isEditable());
    EXPECT_TRUE(serial.Get<QComboBox>(ids::IDC_BAUD_RATE)->isEditable());
}

// The first control of a template lies on top: a group box listed after a check box must not
// take its clicks.
TEST(DialogTemplateTest, EarlierControlsLieAboveLaterOnes)
{
    // Shown so that childAt reflects the real stacking of widgets.
    QWidget host;
    TemplateForm form(ids::IDD_RECEIVE_SETTINGS, &host);
    host.show();
    auto* join = form.Get<QCheckBox>(ids::IDC_JOIN_MULTICAST);
    // At the check box's centre, which the later group box also covers, the check box must be the
    // widget hit.
    const QPoint centre = join->mapTo(&host, join->rect().center());
    EXPECT_EQ(host.childAt(centre), join);
    auto* port = form.Get<QLineEdit>(ids::IDC_RECEIVE_PORT);
    EXPECT_EQ(host.childAt(port->mapTo(&host, port->rect().center())), port);
}

// The message text ignores a plain Return, takes Ctrl+Return as a new line, and the quick-send
// text takes a plain Return as a new line.
TEST(DialogTemplateTest, MultiLineEditsKeepOrPassEnterAsTheirStyleSays)
{
    QWidget pageHost;
    TemplateForm page(ids::IDD_MESSAGE_PAGE, &pageHost);
    auto* message = page.Get<MultiLineEdit>(ids::IDC_MESSAGE_TEXT[0]);
    QTest::keyClicks(message, "ab");
    QTest::keyClick(message, Qt::Key_Return);
    EXPECT_EQ(message->toPlainText(), "ab");
    QTest::keyClick(message, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(message->toPlainText(), "ab\n");

    QWidget barHost;
    TemplateForm bar(ids::IDD_QUICK_SEND, &barHost);
    auto* quick = bar.Get<MultiLineEdit>(ids::IDC_QUICK_SEND_TEXT);
    QTest::keyClicks(quick, "x");
    QTest::keyClick(quick, Qt::Key_Return);
    EXPECT_EQ(quick->toPlainText(), "x\n");
}

// 0xEC080808 shows as 236 in the first field and 8 in the last, and is read back unchanged.
TEST(IpAddressEditTest, ShowsAndReadsHostOrderAddresses)
{
    IpAddressEdit edit;
    edit.SetAddress(0xEC080808);
    EXPECT_EQ(edit.Field(0)->text(), "236");
    EXPECT_EQ(edit.Field(3)->text(), "8");
    EXPECT_EQ(edit.Address(), 0xEC080808u);
    edit.Field(1)->clear();
    EXPECT_EQ(edit.Address(), 0xEC000808u); // an empty field reads as 0
    // After clearing, the control is blank and reads as 0.
    edit.ClearAddress();
    EXPECT_TRUE(edit.IsBlank());
    EXPECT_EQ(edit.Address(), 0u);
}

// Trace: "192" fills the first field and moves on, "16" stays in the second until "." moves on,
// "7." fills the third and moves on, and "300" is capped at 255.
TEST(IpAddressEditTest, TypingMovesOnAtDotsAndFullFieldsAndCapsAt255)
{
    IpAddressEdit edit;
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    edit.activateWindow();
    edit.Field(0)->setFocus();
    QTest::keyClicks(edit.focusWidget(), "192");
    QTest::keyClicks(edit.focusWidget(), "16");
    QTest::keyClicks(edit.focusWidget(), ".");
    QTest::keyClicks(edit.focusWidget(), "7.");
    QTest::keyClicks(edit.focusWidget(), "300");
    EXPECT_EQ(edit.Field(0)->text(), "192");
    EXPECT_EQ(edit.Field(1)->text(), "16");
    EXPECT_EQ(edit.Field(2)->text(), "7");
    EXPECT_EQ(edit.Field(3)->text(), "255");
    // 192, 16, 7 and 255 are 0xC0, 0x10, 0x07 and 0xFF, read in host order with the first field
    // highest.
    EXPECT_EQ(edit.Address(), 0xC01007FFu);
}

// One pair of characters is converted to GBK and back; lone LF and lone CR each become CRLF while
// existing CRLFs stay as they are, and the reverse turns CRLF and lone CR into LF.
TEST(GbkTextTest, ConvertsBothWaysAndMakesLineBreaksCrlf)
{
    EXPECT_EQ(ToGbk(QString::fromUtf8("A你好")), QByteArray("A\xC4\xE3\xBA\xC3"));
    EXPECT_EQ(FromGbk(QByteArray("\xC4\xE3\xBA\xC3z")), QString::fromUtf8("你好z"));
    EXPECT_EQ(WithCrlfLineBreaks("a\nb\r\nc\rd"), "a\r\nb\r\nc\r\nd");
    EXPECT_EQ(WithLfLineBreaks("a\r\nb\rc"), "a\nb\nc");
    // A character GBK cannot hold is replaced, not dropped with its neighbours.
    const QByteArray replaced = ToGbk(QString::fromUtf8("a😀b"));
    // Only the neighbours are checked: "a" must still come first and "b" last.
    EXPECT_TRUE(replaced.startsWith('a') && replaced.endsWith('b')) << replaced.toHex().toStdString();
}

} // namespace
} // namespace tembrel

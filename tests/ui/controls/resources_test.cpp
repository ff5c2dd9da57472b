// The resource script as the program sees it: exact texts, prompts, icons, toolbars, keys.
#include "res/accelerators.h"
#include "res/command_ids.h"
#include "res/menus.h"
#include "res/resource_access.h"
#include "res/resource_ids.h"
#include "res/string_table.h"
#include "res/toolbar_builder.h"
#include "res/toolbars.h"

#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace tembrel {
namespace {

// One spot check: a string-table number and the exact UTF-8 text it must give.
struct StringCase {
    int id;
    const char* text;
};

class StringTableTest : public testing::TestWithParam<StringCase> {};

TEST_P(StringTableTest, HoldsTheExactText)
{
    EXPECT_EQ(ResourceString(GetParam().id), QString::fromUtf8(GetParam().text));
}

// The texts keep leading and trailing blanks, line feeds and full-width quotes exactly, so any
// trimming or re-encoding in the loader fails here.
INSTANTIATE_TEST_SUITE_P(
    SpotChecks, StringTableTest,
    testing::Values(StringCase{57344, "tembrel"},
                    StringCase{61217, "tembrel-岚栖2.5正式版"},
                    StringCase{128, "\ndata\ndata\ndata 文件 (*.txt)\n.txt"},
                    StringCase{32782, "关闭端口\n关闭"},
                    StringCase{57603, "保存显示报文到文本文件(按下右方下拉箭头弹出【另存】按钮)\n保存"},
                    StringCase{61216, "以太网UDP报文接收端口-接收端口号 "},
                    StringCase{61226, " 未加入组播组"},
                    StringCase{61714, "“请填入一个在%1和%2之间的整数。”"},
                    StringCase{61254, "左键单击恢复或右键单击弹出菜单"},
                    StringCase{104, "Windows 通信端口初始化失败。"}));

// Numbers absent from the table give empty text rather than an error, whether below, between or
// above the used numbers.
TEST(StringTable, UnknownNumbersGiveEmptyText)
{
    EXPECT_TRUE(LoadResourceString(0).empty());
    EXPECT_TRUE(LoadResourceString(61219).empty());
    EXPECT_TRUE(LoadResourceString(99999).empty());
}

// The prompt is the text before the first line feed and the tip the text after it; a string with
// no line feed gives its whole text as the prompt and an empty tip.
TEST(CommandPrompts, SplitAtTheFirstLineFeed)
{
    EXPECT_EQ(CommandPrompt(ID_TRAY_HIDE), QStringLiteral("隐藏程序到System Tray(F2)"));
    EXPECT_EQ(CommandTip(ID_TRAY_HIDE), QStringLiteral("隐藏"));
    EXPECT_EQ(CommandPrompt(ID_SEPARATED_CLEAR), QStringLiteral("清除分离发送栏中的显示报文"));
    EXPECT_TRUE(CommandTip(ID_SEPARATED_CLEAR).isEmpty());
    // A command number with no string gives an empty prompt.
    EXPECT_TRUE(CommandPrompt(12345).isEmpty());
}

TEST(CommandPrompts, EveryToolbarButtonHasPromptAndTip)
{
    for (const int toolbarId : {IDR_MAINFRAME, IDR_PORT_TOOLBAR, IDR_FULL_SCREEN_BAR}) {
        for (const ToolbarButtonResource& button : ToolbarButtons(toolbarId)) {
            // Separator entries carry no command, so they are skipped instead of failing for lack
            // of text.
            if (button.commandId == kSeparatorCommand)
                continue;
            EXPECT_FALSE(CommandPrompt(button.commandId).isEmpty()) << button.commandId;
            EXPECT_FALSE(CommandTip(button.commandId).isEmpty()) << button.commandId;
        }
    }
}

// Walks a menu tree depth first: popups recurse into their items, commands must have a prompt, and
// any other kind (such as separators) is passed over.
void ExpectPromptsBelow(std::span<const MenuItemResource> items)
{
    for (const MenuItemResource& item : items) {
        if (item.kind == MenuItemResource::Kind::Popup) {
            ExpectPromptsBelow(item.items);
        } else if (item.kind == MenuItemResource::Kind::Command) {
            EXPECT_FALSE(CommandPrompt(item.commandId).isEmpty()) << item.commandId;
        }
    }
}

TEST(CommandPrompts, EveryMenuCommandHasAPrompt)
{
    for (const int menuId : {IDR_MAINFRAME, IDR_TRAY_MENU, IDR_SAVE_DROPDOWN, IDR_CLEAR_DROPDOWN}) {
        // An empty menu would pass the walk with nothing checked, so each menu must first be shown
        // to exist.
        ASSERT_FALSE(MenuResource(menuId).empty()) << menuId;
        ExpectPromptsBelow(MenuResource(menuId));
    }
}

TEST(Toolbars, PortToolbarOrderAndImages)
{
    // Pairs of command and image index in toolbar order; separators are expected as command 0 with
    // image -1, and image indexes count buttons only, running 0 to 11 with no gaps.
    const std::vector<std::pair<int, int>> expected = {
        {ID_PORT_SEND, 0}, {ID_DISPLAY_PAUSE, 1}, {0, -1}, {ID_FILE_SAVE, 2}, {ID_PORT_RECORD, 3}, {0, -1},
        {ID_EDIT_CUT, 4}, {ID_EDIT_PASTE, 5}, {ID_EDIT_COPY, 6}, {ID_DISPLAY_CLEAR, 7},
        {ID_VIEW_SEPARATED, 8}, {0, -1}, {ID_PORT_SETTINGS, 9}, {0, -1},
        {ID_DISPLAY_SETTINGS, 10}, {0, -1}, {ID_PORT_CLOSE, 11}};
    std::vector<std::pair<int, int>> actual;
    for (const ToolbarButtonResource& button : ToolbarButtons(IDR_PORT_TOOLBAR))
        actual.emplace_back(button.commandId, button.imageIndex);
    EXPECT_EQ(actual, expected);
}

TEST(Toolbars, ImageIndexOfCommands)
{
    EXPECT_EQ(ToolbarImageIndex(IDR_MAINFRAME, ID_FILE_NEW), 0);
    EXPECT_EQ(ToolbarImageIndex(IDR_MAINFRAME, ID_WINDOW_TILE_VERT), 3);
    EXPECT_EQ(ToolbarImageIndex(IDR_MAINFRAME, ID_APP_ABOUT), 6);
    // A command with no image on that toolbar gives -1, as does any command on an unknown toolbar
    // id such as 999.
    EXPECT_EQ(ToolbarImageIndex(IDR_MAINFRAME, ID_VIEW_TOOLBAR), -1);
    EXPECT_EQ(ToolbarImageIndex(IDR_FULL_SCREEN_BAR, ID_VIEW_FULL_SCREEN), 0);
    EXPECT_EQ(ToolbarImageIndex(999, ID_FILE_NEW), -1);
    EXPECT_TRUE(ToolbarButtons(999).empty());
}

// Something is drawn, and it fits the picture's size.
bool HasInk(const QIcon& icon, const QSize& size)
{
    // Asks for a pixmap of exactly the given size and fails if a smaller one comes back, then
    // needs at least one pixel that is not fully transparent; an all-clear image counts as nothing
    // drawn.
    const QImage image = icon.pixmap(size).toImage();
    if (image.size() != size)
        return false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() > 0)
                return true;
    return false;
}

// Every listed icon must draw at both 16 and 32 pixels, and every toolbar button that has an image
// must draw at the toolbar image size.
TEST(Icons, EveryIconAndToolbarImageRenders)
{
    for (const int id : {128, 137, 138, 139, 140, 141, 142, 149, 151, 159, 165, 167, 169, 175, 183,
                         184, 190, 191, 192, 198}) {
        EXPECT_TRUE(HasInk(ResourceIcon(id), QSize(16, 16))) << "icon " << id;
        EXPECT_TRUE(HasInk(ResourceIcon(id), QSize(32, 32))) << "icon " << id;
    }
    for (const int toolbarId : {IDR_MAINFRAME, IDR_PORT_TOOLBAR, IDR_FULL_SCREEN_BAR}) {
        for (const ToolbarButtonResource& button : ToolbarButtons(toolbarId)) {
            // Separators, with image -1, have no picture to render.
            if (button.imageIndex < 0)
                continue;
            EXPECT_TRUE(HasInk(ToolbarImage(toolbarId, button.imageIndex),
                               QSize(kToolbarImageWidth, kToolbarImageHeight)))
                << "toolbar " << toolbarId << " image " << button.imageIndex;
        }
    }
}

// Unknown icon numbers, image indexes with no picture and commands without an image all give null
// icons, not blank ones.
TEST(Icons, MissingPicturesGiveNullIcons)
{
    EXPECT_TRUE(ResourceIcon(999).isNull());
    EXPECT_TRUE(ToolbarImage(IDR_MAINFRAME, 7).isNull());
    EXPECT_TRUE(CommandImage(IDR_MAINFRAME, ID_VIEW_STATUS_BAR).isNull());
}

// The disabled pixmap may use only two colours: the palette's Light and Dark. Fully transparent
// pixels are ignored, and any other opaque colour is reported with its position.
TEST(Icons, DisabledModeIsEmbossedInHighlightAndShadow)
{
    const QPalette palette = QGuiApplication::palette();
    const QImage image = ResourceIcon(IDI_CANCEL).pixmap(QSize(16, 16), QIcon::Disabled).toImage();
    int highlight = 0;
    int shadow = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() == 0)
                continue;
            if (pixel.rgb() == palette.color(QPalette::Light).rgb())
                ++highlight;
            else if (pixel.rgb() == palette.color(QPalette::Dark).rgb())
                ++shadow;
            else
                ADD_FAILURE() << "colour " << pixel.name().toStdString() << " at " << x << "," << y;
        }
    // More than ten shadow pixels and at least one highlight pixel: both halves of the emboss must
    // be present.
    EXPECT_GT(shadow, 10);
    EXPECT_GT(highlight, 0);
}

struct KeyCase {
    QKeyCombination keys;
    int commandId;
};

// The main table is loaded into a map keyed by the combined key code, so a key listed twice, even
// for the same command, fails the emplace.
TEST(Accelerators, MainTableMapsEachKeyToOneCommand)
{
    const std::vector<KeyCase> cases = {
        {QKeyCombination(Qt::ControlModifier, Qt::Key_N), ID_FILE_NEW},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_Insert), ID_EDIT_COPY},
        {QKeyCombination(Qt::ShiftModifier, Qt::Key_Delete), ID_EDIT_CUT},
        {QKeyCombination(Qt::AltModifier, Qt::Key_Backspace), ID_EDIT_UNDO},
        {QKeyCombination(Qt::ShiftModifier, Qt::Key_F6), ID_PREV_PANE},
        {QKeyCombination(Qt::Key_F10), ID_PORT_SEND},
        {QKeyCombination(Qt::Key_F11), ID_VIEW_FULL_SCREEN},
    };
    std::map<int, int> commandOfKey;
    for (const AcceleratorResource& entry : AcceleratorTable(IDR_MAINFRAME))
        EXPECT_TRUE(commandOfKey.emplace(entry.keys.toCombined(), entry.commandId).second)
            << QKeySequence(entry.keys).toString().toStdString() << " appears twice";
    // Twenty distinct keys, so no entry is lost or added.
    EXPECT_EQ(commandOfKey.size(), 20u);
    // operator[] on a key that is not in the map gives command 0, so a missing key fails the
    // comparison.
    for (const KeyCase& c : cases)
        EXPECT_EQ(commandOfKey[c.keys.toCombined()], c.commandId)
            << QKeySequence(c.keys).toString().toStdString();
    // Every key of a command is returned, compared as a list, so both the keys and their order in
    // the table count.
    EXPECT_EQ(AcceleratorKeys(IDR_MAINFRAME, ID_EDIT_PASTE),
              (QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+V")),
                                   QKeySequence(QStringLiteral("Shift+Ins"))}));
    EXPECT_TRUE(AcceleratorTable(999).empty());
}

TEST(ToolbarBuilder, PortToolbarGetsButtonsTextsAndSeparators)
{
    QToolBar bar;
    std::map<int, QAction*> actions;
    // The factory makes one action per command, parented to the bar, and records it so tips and
    // icons can be checked afterwards.
    ASSERT_TRUE(FillToolBar(&bar, IDR_PORT_TOOLBAR, [&](int commandId) {
        return actions[commandId] = new QAction(&bar);
    }));
    QStringList texts;
    for (QAction* action : bar.actions())
        texts << (action->isSeparator() ? QStringLiteral("|") : action->iconText());
    // Separators are written as "|" and buttons as their icon text, giving the whole bar layout as
    // one string to compare.
    EXPECT_EQ(texts.join(u' '), QStringLiteral("发送 暂停 | 保存 记录报文… | 剪切 粘贴 复制 清除 分离 | 设置 | 显示 | 关闭"));
    EXPECT_EQ(actions[ID_PORT_SEND]->statusTip(), QStringLiteral("发送数据(F10)"));
    EXPECT_FALSE(actions[ID_PORT_CLOSE]->icon().isNull());
    // The bar takes its icon size from the toolbar images, 16 by 15.
    EXPECT_EQ(bar.iconSize(), QSize(16, 15));
    // An unknown toolbar id makes FillToolBar return false.
    EXPECT_FALSE(FillToolBar(&bar, 999, [](int) { return nullptr; }));
}

} // namespace
} // namespace tembrel

// CIconMenu built from menu 128 and its popups as they are painted and keyed.
#include "res/command_ids.h"
#include "res/resource_access.h"
#include "res/resource_ids.h"
#include "ui/controls/icon_menu.h"
#include "ui/controls/pixel_probe.h"

#include <QActionGroup>
#include <QMenuBar>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <set>

namespace tembrel {
namespace {

using test::CountColour;
using test::PaintedBounds;

// The size of an item's image; the expected positions below are computed from it.
constexpr int W = CIconMenu::iconWidth;
constexpr int H = CIconMenu::iconHeight;

class IconMenuTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Each fixture test starts with the main menu built and the toolbar's images attached to
        // its commands.
        ASSERT_TRUE(menu.LoadMenu(IDR_MAINFRAME));
        ASSERT_TRUE(menu.LoadToolbar(IDR_MAINFRAME));
    }

    QAction* Action(int commandId) const
    {
        // A missing command is logged as a failure with its id, and the null result is returned
        // unchanged.
        QAction* action = menu.ActionFor(commandId);
        EXPECT_NE(action, nullptr) << commandId;
        return action;
    }

    // Opens `popup` offscreen and returns its picture.
    static QImage Open(QMenu* popup)
    {
        // popup() does not block as exec() would; the exposure wait makes sure grab() sees a
        // painted menu.
        popup->popup(QPoint(0, 0));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(popup));
        return popup->grab().toImage();
    }

    static QColor Colour(QMenu* popup, QPalette::ColorRole role,
                         QPalette::ColorGroup group = QPalette::Active)
    {
        // The Active group by default, since an open popup is painted with active colours.
        return popup->palette().color(group, role);
    }

    CIconMenu menu;
};

TEST_F(IconMenuTest, BuildsTheFourPopupsWithTheirItems)
{
    QStringList titles;
    for (QMenu* popup : menu.Popups())
        titles << popup->title();
    // The order fixes the Popup indices the other tests use: 0 port, 1 view, 2 window, 3 help.
    EXPECT_EQ(titles, (QStringList{"端口(&P)", "查看(&V)", "窗口(&W)", "帮助(&H)"}));
    EXPECT_TRUE(Action(ID_FILE_NEW)->text().startsWith(QStringLiteral("新建(&N)")));
    // The accelerator follows a tab after the label.
    EXPECT_TRUE(Action(ID_FILE_NEW)->text().endsWith(QStringLiteral("\tCtrl+N")));
    EXPECT_EQ(Action(ID_APP_ABOUT)->text(), QStringLiteral("关于 tembrel(&A)..."));
    EXPECT_EQ(Action(ID_VIEW_TOOLBAR)->statusTip(), QStringLiteral("显示或隐藏工具栏"));
    EXPECT_EQ(CIconMenu::CommandIdOf(Action(ID_WINDOW_ARRANGE)), ID_WINDOW_ARRANGE);
    // A command that is not in the menu has no action, and an index past the fourth popup gives
    // null.
    EXPECT_EQ(menu.ActionFor(ID_FILE_SAVE), nullptr);
    EXPECT_EQ(menu.Popup(4), nullptr);

    QMenuBar bar;
    menu.FillMenuBar(&bar);
    ASSERT_EQ(bar.actions().size(), 4);
    // FillMenuBar adds one entry per popup in the same order, and each entry opens the very QMenu
    // that Popup returns.
    EXPECT_EQ(bar.actions()[1]->menu(), menu.Popup(1));
}

TEST_F(IconMenuTest, TheSevenToolbarCommandsHaveImagesAndNoOtherItem)
{
    const std::set<int> imaged = {ID_FILE_NEW,          ID_TRAY_HIDE,        ID_VIEW_FULL_SCREEN,
                                  ID_WINDOW_TILE_VERT,  ID_WINDOW_TILE_HORZ, ID_APP_EXIT,
                                  ID_APP_ABOUT};
    for (QMenu* popup : menu.Popups())
        for (QAction* action : popup->actions()) {
            if (action->isSeparator())
                continue;
            const int command = CIconMenu::CommandIdOf(action);
            // Separators have no command and are skipped; every other item must have an icon
            // exactly when its command is in the set.
            EXPECT_EQ(!action->icon().isNull(), imaged.count(command) == 1) << command;
        }
    // The item's image must equal both the image looked up by command and toolbar slot 3, so the
    // image comes from the toolbar slot of that command.
    const QImage expected = CommandImage(IDR_MAINFRAME, ID_WINDOW_TILE_VERT).pixmap(QSize(W, H)).toImage();
    EXPECT_EQ(Action(ID_WINDOW_TILE_VERT)->icon().pixmap(QSize(W, H)).toImage(), expected);
    EXPECT_EQ(expected, ToolbarImage(IDR_MAINFRAME, 3).pixmap(QSize(W, H)).toImage());
}

TEST_F(IconMenuTest, MissingResourcesAreRefused)
{
    CIconMenu empty;
    EXPECT_FALSE(empty.LoadMenu(999));
    EXPECT_TRUE(empty.Popups().isEmpty());
    EXPECT_FALSE(menu.LoadToolbar(999));
    // An item whose command has no image in that toolbar is refused.
    EXPECT_FALSE(menu.SetItemImage(ID_VIEW_TOOLBAR, IDR_MAINFRAME));
}

TEST_F(IconMenuTest, AcceleratorLabelsArePaddedToTheWidestLabelAndOneSpace)
{
    QMenu* view = menu.Popup(1);
    const QFontMetrics metrics(view->font());
    int widest = 0;
    for (QAction* action : view->actions())
        widest = std::max(widest, metrics.horizontalAdvance(action->text().section(u'\t', 0, 0).trimmed() + u' '));
    for (const int command : {ID_TRAY_HIDE, ID_VIEW_FULL_SCREEN}) {
        const QString label = Action(command)->text().section(u'\t', 0, 0);
        // The padded label reaches the widest width, and one character fewer falls short: padding
        // stops at the first character that reaches it.
        EXPECT_GE(metrics.horizontalAdvance(label), widest) << command;
        EXPECT_LT(metrics.horizontalAdvance(label.chopped(1)), widest) << command;
    }
}

// The picture of `image` where `popup` shows `action`, in popup coordinates.
QRect ItemRect(QMenu* popup, QAction* action) { return popup->actionGeometry(action); }

TEST_F(IconMenuTest, NewItemShowsImageZeroLabelAndRightAlignedAccelerator)
{
    QMenu* port = menu.Popup(0);
    const QImage image = Open(port);
    const QRect item = ItemRect(port, Action(ID_FILE_NEW));
    // dy centres the image box, H plus 2 pixels on each side, in the item, and is never negative:
    // an item 24 high with H = 16 gives (24 − 20) / 2 = 2, so the picture's top is at item.top() +
    // 4.
    const int dy = std::max(0, (item.height() - H - 4) / 2);
    const QPoint origin(item.left() + 2, item.top() + dy + 2);
    const QImage picture = ToolbarImage(IDR_MAINFRAME, 0).pixmap(QSize(W, H)).toImage();

    // Where the picture has ink, the menu shows exactly its pixels.
    int inked = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (picture.pixelColor(x, y).alpha() == 255) {
                ++inked;
                EXPECT_EQ(image.pixelColor(origin + QPoint(x, y)).rgb(), picture.pixelColor(x, y).rgb());
            }
    EXPECT_GT(inked, 20);

    const QColor background = Colour(port, QPalette::Window);
    // The search for text starts just past the image box, at W + 6.
    const QRect text = PaintedBounds(image, item.adjusted(W + 6, 0, 0, 0), background);
    // The label's first ink falls 9 to 11 pixels past the image width, which leaves room for the
    // first glyph's bearing.
    EXPECT_GE(text.left(), item.left() + W + 9);
    EXPECT_LE(text.left(), item.left() + W + 11);
    // The accelerator's last ink column is one image width (and a glyph's bearing) from the edge.
    EXPECT_LE(text.right(), item.right() - W);
    EXPECT_GE(text.right(), item.right() - W - 3);
    // The underlined N: a horizontal run of text-coloured pixels below the label's glyphs.
    EXPECT_GT(CountColour(image, QRect(text.left(), text.bottom() - 1, 60, 2),
                          Colour(port, QPalette::WindowText)), 3);
    port->hide();
}

TEST_F(IconMenuTest, HighlightSparesTheImageBoxOfImagedAndCheckedItems)
{
    QMenu* view = menu.Popup(1);
    Open(view);
    const QColor highlight = Colour(view, QPalette::Highlight);

    // Gives the first column, relative to the item, where the item's bottom row has the highlight
    // colour, or -1 if there is none.
    const auto highlightStart = [&](QAction* action) {
        view->setActiveAction(action);
        const QImage image = view->grab().toImage();
        const QRect item = ItemRect(view, action);
        for (int x = item.left(); x <= item.right(); ++x)
            if (image.pixelColor(x, item.bottom()).rgb() == highlight.rgb())
                return x - item.left();
        return -1;
    };
    // An imaged item's highlight starts after the image box at W + 5, a plain item's at 0, and
    // once that plain item is checked, at W + 5 as well.
    EXPECT_EQ(highlightStart(Action(ID_TRAY_HIDE)), W + 5);
    EXPECT_EQ(highlightStart(Action(ID_VIEW_TOOLBAR)), 0);
    Action(ID_VIEW_TOOLBAR)->setCheckable(true);
    Action(ID_VIEW_TOOLBAR)->setChecked(true);
    EXPECT_EQ(highlightStart(Action(ID_VIEW_TOOLBAR)), W + 5);

    // The selected imaged item's box has a raised frame: highlight at top left, shadow at bottom right.
    view->setActiveAction(Action(ID_TRAY_HIDE));
    const QImage image = view->grab().toImage();
    const QRect item = ItemRect(view, Action(ID_TRAY_HIDE));
    const int dy = std::max(0, (item.height() - H - 4) / 2);
    // Checks one pixel at the box's top left and one at its bottom right, just outside the picture
    // drawn at (2, dy + 2).
    EXPECT_EQ(image.pixelColor(item.left(), item.top() + dy + 1).rgb(), Colour(view, QPalette::Light).rgb());
    EXPECT_EQ(image.pixelColor(item.left() + W + 3, item.top() + dy + H + 3).rgb(),
              Colour(view, QPalette::Dark).rgb());
    view->hide();
}

TEST_F(IconMenuTest, CheckedItemWithoutImageShowsTheClassicCheckMark)
{
    QMenu* view = menu.Popup(1);
    QAction* toolbar = Action(ID_VIEW_TOOLBAR);
    toolbar->setCheckable(true);
    toolbar->setChecked(true);
    const QImage image = Open(view);
    const QRect item = ItemRect(view, toolbar);
    const int dy = std::max(0, (item.height() - H - 4) / 2);
    // The 7 × 7 mark starts 4 pixels into the image box, which sits 1 pixel from the item's left
    // and dy + 2 from its top.
    const QPoint mark(item.left() + 1 + 4, item.top() + dy + 2 + 4);
    const QColor ink = Colour(view, QPalette::WindowText);
    // Each column holds a run of 3 ink pixels starting at row tops[column]: the run drops to row 4
    // in column 2 and then rises to row 0, so 7 × 3 = 21 pixels in all.
    const int tops[] = {2, 3, 4, 3, 2, 1, 0};
    for (int column = 0; column < 7; ++column)
        for (int row = 0; row < 7; ++row) {
            const bool inRun = row >= tops[column] && row < tops[column] + 3;
            // Every pixel of the square is checked both ways: ink inside the runs, no ink outside
            // them.
            EXPECT_EQ(image.pixelColor(mark + QPoint(column, row)).rgb() == ink.rgb(), inRun)
                << "column " << column << " row " << row;
        }
    EXPECT_EQ(CountColour(image, QRect(mark, QSize(7, 7)), ink), 21);
    view->hide();
}

TEST_F(IconMenuTest, DisabledItemsAreEmbossedWithGreyText)
{
    QMenu* window = menu.Popup(2);
    QAction* tile = Action(ID_WINDOW_TILE_HORZ);
    tile->setEnabled(false);
    const QImage image = Open(window);
    const QRect item = ItemRect(window, tile);
    const QColor light = Colour(window, QPalette::Light);
    const QColor dark = Colour(window, QPalette::Dark);
    const QColor background = Colour(window, QPalette::Window);

    // Image box: only background, shadow and highlight.
    const QRect box(item.left(), item.top(), W + 5, item.height());
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // The disabled image is drawn only in shadow and highlight on the background, with no
            // colour of its own.
            EXPECT_TRUE(pixel == background.rgb() || pixel == light.rgb() || pixel == dark.rgb())
                << x << "," << y;
        }
    EXPECT_GT(CountColour(image, box, dark), 10);
    // Text: grey with a highlight copy, never the normal text colour.
    const QRect text = item.adjusted(W + 6, 0, 0, 0);
    // The label has no pixel in the normal text colour, some in the highlight copy and some in the
    // disabled text colour.
    EXPECT_EQ(CountColour(image, text, Colour(window, QPalette::WindowText)), 0);
    EXPECT_GT(CountColour(image, text, light), 5);
    EXPECT_GT(CountColour(image, text, Colour(window, QPalette::WindowText, QPalette::Disabled)), 5);
    window->hide();
}

TEST_F(IconMenuTest, SeparatorIsHalfALineHighWithAnEtchedMiddle)
{
    QMenu* port = menu.Popup(0);
    const QImage image = Open(port);
    QAction* separator = port->actions().at(1);
    ASSERT_TRUE(separator->isSeparator());
    const QRect item = ItemRect(port, separator);
    // Half the menu bar height: a bar 20 pixels high gives a separator 10 pixels high.
    EXPECT_EQ(item.height(), CIconMenuStyle::MenuBarHeight(port->fontMetrics()) / 2);
    const int middle = item.top() + item.height() / 2;
    const int x = item.center().x();
    // The etched line is Dark on the middle row, Light on the row below, and the background above.
    EXPECT_EQ(image.pixelColor(x, middle).rgb(), Colour(port, QPalette::Dark).rgb());
    EXPECT_EQ(image.pixelColor(x, middle + 1).rgb(), Colour(port, QPalette::Light).rgb());
    EXPECT_EQ(image.pixelColor(x, middle - 1).rgb(), Colour(port, QPalette::Window).rgb());
    port->hide();
}

struct MnemonicCase {
    int popup;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int commandId;
};

class MnemonicTest : public testing::TestWithParam<MnemonicCase> {};

TEST_P(MnemonicTest, KeyRunsItsItemAtOnce)
{
    // Each case builds its own menu without toolbar images, so the mnemonics do not depend on the
    // fixture.
    CIconMenu menu;
    ASSERT_TRUE(menu.LoadMenu(IDR_MAINFRAME));
    QMenu* popup = menu.Popup(GetParam().popup);
    QSignalSpy triggered(menu.ActionFor(GetParam().commandId), &QAction::triggered);
    popup->popup(QPoint(0, 0));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
    // One key press must trigger the item once, and the popup must close within 2000 ms.
    QTest::keyClick(popup, GetParam().key, GetParam().modifiers);
    EXPECT_EQ(triggered.count(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !popup->isVisible(); }, 2000));
}

// Shift+N triggers New as plain N does, and each popup has at least one case.
INSTANTIATE_TEST_SUITE_P(
    Keys, MnemonicTest,
    testing::Values(MnemonicCase{0, Qt::Key_N, Qt::NoModifier, ID_FILE_NEW},
                    MnemonicCase{0, Qt::Key_N, Qt::ShiftModifier, ID_FILE_NEW},
                    MnemonicCase{0, Qt::Key_X, Qt::NoModifier, ID_APP_EXIT},
                    MnemonicCase{1, Qt::Key_B, Qt::NoModifier, ID_VIEW_QUICK_SEND_BAR},
                    MnemonicCase{2, Qt::Key_V, Qt::NoModifier, ID_WINDOW_TILE_VERT},
                    MnemonicCase{3, Qt::Key_A, Qt::NoModifier, ID_APP_ABOUT}));

TEST_F(IconMenuTest, WindowListItemsAddedLaterAreDrawnAndKeyedTheSame)
{
    QMenu* window = menu.Popup(2);
    // Items added after loading, as window list entries are, must be drawn and keyed like the
    // loaded ones.
    window->addSeparator();
    QAction* first = window->addAction(QStringLiteral("&1 以太网UDP报文接收端口-接收端口号 1999 未加入组播组"));
    QAction* second = window->addAction(QStringLiteral("&2 data2"));
    second->setCheckable(true);
    second->setChecked(true);
    const QImage image = Open(window);

    // The active window's item shows the check mark; its label starts at the fixed indent.
    const QRect item = ItemRect(window, second);
    const int dy = std::max(0, (item.height() - H - 4) / 2);
    const QRect mark(item.left() + 1 + 4, item.top() + dy + 2 + 4, 7, 7);
    // The checked entry shows the same 21-pixel check mark as a loaded item.
    EXPECT_EQ(CountColour(image, mark, Colour(window, QPalette::WindowText)), 21);
    const QRect text = PaintedBounds(image, item.adjusted(W + 6, 0, 0, 0), Colour(window, QPalette::Window));
    EXPECT_GE(text.left(), item.left() + W + 9);
    // A long label is not cut short: the item is at least as wide as the label plus two image
    // widths.
    EXPECT_GE(ItemRect(window, first).width(), QFontMetrics(window->font()).horizontalAdvance(first->text()) + 2 * W);

    QSignalSpy triggered(first, &QAction::triggered);
    // The "&1" in the label makes 1 its mnemonic.
    QTest::keyClick(window, Qt::Key_1);
    EXPECT_EQ(triggered.count(), 1);
}

TEST_F(IconMenuTest, RadioItemsShowABulletInsteadOfTheCheckMark)
{
    QMenu* window = menu.Popup(2);
    // In an exclusive QActionGroup a checkable action becomes a radio item; it is checked after
    // joining the group.
    QActionGroup group(window);
    QAction* radio = window->addAction(QStringLiteral("&3 data3"));
    radio->setCheckable(true);
    group.addAction(radio);
    radio->setChecked(true);
    const QImage image = Open(window);
    const QRect item = ItemRect(window, radio);
    const int dy = std::max(0, (item.height() - H - 4) / 2);
    const QPoint boxTopLeft(item.left() + 1, item.top() + dy + 2);
    // The image box of a checked item without an image is filled with Midlight, so anything else
    // inside the 1-pixel border is the bullet.
    const QColor background = Colour(window, QPalette::Midlight);
    const QRect bullet = PaintedBounds(image, QRect(boxTopLeft + QPoint(1, 1), QSize(W - 2, H - 2)), background);
    // The bullet is a 6 × 6 square starting 5 pixels right of the box's left and 4 below its top.
    EXPECT_EQ(bullet, QRect(boxTopLeft + QPoint(5, 4), QSize(6, 6)));
}

TEST(IconMenuResources, TrayMenuHasBoldDefaultRestore)
{
    CIconMenu tray;
    ASSERT_TRUE(tray.LoadMenu(IDR_TRAY_MENU));
    QMenu* popup = tray.Popup(0);
    ASSERT_NE(popup, nullptr);
    // The tray popup holds an item, a separator and an item.
    ASSERT_EQ(popup->actions().size(), 3);
    // The restore command is the popup's default action, which QMenu draws in bold.
    EXPECT_EQ(popup->defaultAction(), tray.ActionFor(ID_TRAY_RESTORE));
    EXPECT_EQ(popup->actions()[0]->text(), QStringLiteral("恢复视窗"));
    EXPECT_TRUE(popup->actions()[1]->isSeparator());
    EXPECT_EQ(popup->actions()[2]->text(), QStringLiteral("退出"));
}

TEST(IconMenuResources, DropDownMenusHoldTheirOneItem)
{
    CIconMenu save;
    ASSERT_TRUE(save.LoadMenu(IDR_SAVE_DROPDOWN));
    ASSERT_EQ(save.Popup(0)->actions().size(), 1);
    EXPECT_EQ(save.Popup(0)->actions()[0]->text(), QStringLiteral("另存"));
    // The save drop-down's single item runs Save As.
    EXPECT_EQ(CIconMenu::CommandIdOf(save.Popup(0)->actions()[0]), ID_FILE_SAVE_AS);
    CIconMenu clear;
    ASSERT_TRUE(clear.LoadMenu(IDR_CLEAR_DROPDOWN));
    // The clear drop-down's item is found by its own command id.
    EXPECT_EQ(clear.ActionFor(ID_SEPARATED_CLEAR)->text(), QStringLiteral("清除发送"));
}

} // namespace
} // namespace tembrel

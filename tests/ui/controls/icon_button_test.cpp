// CIconButton measured from what it paints: icon and text places, the pressed shift, the
// focus rectangle's inset and the disabled look.
#include "res/resource_access.h"
#include "res/resource_ids.h"
#include "ui/controls/icon_button.h"
#include "ui/controls/pixel_probe.h"

#include <QApplication>
#include <QPainter>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace tembrel {
namespace {

using test::CountColour;
using test::PaintedBounds;

// Inside() and the search regions start this far in, so the frame's light and shadow edges are
// never taken for ink.
constexpr int kFrame = 2;  // the push frame's width

class IconButtonTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The window is the parent and owns the button, which is destroyed with the fixture.
        button = new CIconButton(QStringLiteral("确定"), &window);
        button->setGeometry(0, 0, 75, 27);  // a 50 × 18 dialog-unit button
        button->SetIcon(IDI_OK, 16, 16);
        // Icon at x 10 and text at x 35, each centred vertically; IconBounds and TextBounds split
        // the button at x 30 to fit these positions.
        button->SetIconPos(10, CIconButton::kCentred);
        button->SetTextPos(35, CIconButton::kCentred);
    }

    QImage Render() const { return button->grab().toImage(); }
    QColor Face() const { return button->palette().color(QPalette::Button); }
    // For 75 × 27 this is the rectangle from (2, 2) to (72, 24).
    QRect Inside() const { return button->rect().adjusted(kFrame, kFrame, -kFrame, -kFrame); }
    // Icon and text lie apart: the icon left of x = 30, the text right of it.
    QRect IconBounds(const QImage& image) const
    {
        // Columns 2 to 29 of the inside; every pixel that differs from the face colour counts as
        // icon ink.
        return PaintedBounds(image, QRect(QPoint(kFrame, kFrame), QPoint(29, Inside().bottom())), Face());
    }
    QRect TextBounds(const QImage& image) const
    {
        return PaintedBounds(image, QRect(QPoint(30, kFrame), Inside().bottomRight()), Face());
    }

    // Where the picture's own ink lies inside its 16 × 16 square.
    QRect IconInk() const
    {
        // The icon is drawn over the face colour, as on the button, so its blended edge pixels
        // match what PaintedBounds finds in the render.
        const QImage icon = ResourceIcon(IDI_OK).pixmap(QSize(16, 16)).toImage();
        QImage onFace(icon.size(), QImage::Format_ARGB32);
        onFace.fill(Face());
        QPainter(&onFace).drawImage(0, 0, icon);
        return PaintedBounds(onFace, onFace.rect(), Face());
    }

    // Where the text's ink lies relative to the top left of its measured box.
    QRect TextInk() const
    {
        const QFontMetrics metrics = button->fontMetrics();
        // The 4-pixel margin keeps glyphs that overhang their advance or height inside the image.
        QImage image(metrics.horizontalAdvance(button->text()) + 4, metrics.height() + 4,
                     QImage::Format_ARGB32);
        image.fill(Face());
        QPainter painter(&image);
        painter.setFont(button->font());
        painter.setPen(button->palette().color(QPalette::ButtonText));
        // The text is drawn at the top left of its measured box, so the returned bounds are
        // offsets from the box's corner.
        painter.drawText(QRect(0, 0, image.width(), metrics.height()), Qt::AlignLeft | Qt::AlignTop,
                         button->text());
        return PaintedBounds(image, image.rect(), Face());
    }

    QWidget window;
    CIconButton* button = nullptr;
};

TEST_F(IconButtonTest, IconAtTenAndCentredTextAtThirtyFiveOnePixelHigh)
{
    const QImage image = Render();
    // (27 − 16) >> 1 = 5, so the icon's ink must appear shifted by (10, 5).
    const int iconTop = (button->height() - 16) >> 1;
    EXPECT_EQ(IconBounds(image), IconInk().translated(10, iconTop));

    // Centred text is raised one pixel: with a font height of 17, (27 − 17) >> 1 = 5, so the box
    // top is 4.
    const int textTop = ((button->height() - button->fontMetrics().height()) >> 1) - 1;
    EXPECT_EQ(TextBounds(image), TextInk().translated(35, textTop));
}

TEST_F(IconButtonTest, PressedShiftsIconAndTextOnePixelAndPushesTheFrame)
{
    const QImage up = Render();
    button->setDown(true);
    const QImage down = Render();
    // Pressing moves both icon and text one pixel right and down.
    EXPECT_EQ(IconBounds(down), IconBounds(up).translated(1, 1));
    EXPECT_EQ(TextBounds(down), TextBounds(up).translated(1, 1));
    const QPalette& palette = button->palette();
    // The corner pixel shows the frame's state: Light when raised, Shadow when pushed.
    EXPECT_EQ(up.pixelColor(0, 0).rgb(), palette.color(QPalette::Light).rgb());
    EXPECT_EQ(down.pixelColor(0, 0).rgb(), palette.color(QPalette::Shadow).rgb());
    button->setDown(false);
    // Releasing must give back exactly the first picture, so pressing leaves nothing behind.
    EXPECT_EQ(Render(), up);
}

TEST_F(IconButtonTest, AutomaticLayoutPutsTheIconAtTheMargin)
{
    CIconButton automatic(QStringLiteral("确定"), &window);
    automatic.setGeometry(0, 0, 75, 27);
    automatic.SetIcon(IDI_OK, 16, 16);
    const QImage image = automatic.grab().toImage();
    const QRect ink = PaintedBounds(image, QRect(QPoint(kFrame, kFrame), QPoint(23, 24)), Face());
    // Without SetIconPos the icon is placed 4 pixels from the left edge, with the same vertical
    // centring, top 5.
    EXPECT_EQ(ink, IconInk().translated(4, (27 - 16) >> 1));
}

TEST_F(IconButtonTest, MissingIconStillDrawsTheText)
{
    const QImage before = Render();
    // An unknown id is refused, no icon is drawn afterwards, and the text keeps its place.
    EXPECT_FALSE(button->SetIcon(9999, 16, 16));
    const QImage image = Render();
    EXPECT_TRUE(IconBounds(image).isNull());
    EXPECT_EQ(TextBounds(image), TextBounds(before));
}

struct FocusCase {
    QSize size;
    int inset;
};

class FocusRectTest : public testing::TestWithParam<FocusCase> {};

// The dotted frame's pixels on row `y` between the inset columns.
int DotsOnRow(const QImage& image, int y, int inset, const QColor& ink)
{
    // Counts only columns inset to width − 1 − inset, so the frame's vertical sides at other
    // columns are left out.
    return CountColour(image, QRect(QPoint(inset, y), QPoint(image.width() - 1 - inset, y)), ink);
}

TEST_P(FocusRectTest, FocusFrameIsInsetBySize)
{
    QWidget window;
    auto* other = new QWidget(&window);
    other->setFocusPolicy(Qt::StrongFocus);
    auto* button = new CIconButton(QString(), &window);
    button->setGeometry(QRect(QPoint(0, 0), GetParam().size));
    window.show();
    // A widget only reports focus while its window is active, hence the wait before setFocus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const QColor ink = button->palette().color(QPalette::ButtonText);
    const int inset = GetParam().inset;

    button->setFocus();
    ASSERT_TRUE(button->hasFocus());
    QImage image = button->grab().toImage();
    // The dotted frame lies on row inset and not on the row above; on the row below, the columns
    // are narrowed by one so the frame's sides are not counted.
    EXPECT_GT(DotsOnRow(image, inset, inset, ink), 0);
    EXPECT_EQ(DotsOnRow(image, inset - 1, inset, ink), 0);
    EXPECT_EQ(DotsOnRow(image, inset + 1, inset + 1, ink), 0);

    other->setFocus();
    image = button->grab().toImage();
    // Once focus moves to the other widget, the frame's row holds no dots.
    EXPECT_EQ(DotsOnRow(image, inset, inset, ink), 0);
}

// In these cases a 10-pixel height gives an inset of 2, while a 12-pixel width still gives 3.
INSTANTIATE_TEST_SUITE_P(Sizes, FocusRectTest,
                         testing::Values(FocusCase{QSize(75, 27), 3}, FocusCase{QSize(40, 16), 3},
                                         FocusCase{QSize(40, 10), 2}, FocusCase{QSize(12, 40), 3}));

TEST_F(IconButtonTest, DisabledIsEmbossedAndNeverFocused)
{
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    button->setFocus();
    // Focus is given first and the button is then disabled; the render must show no focus frame.
    button->setEnabled(false);
    const QImage image = Render();
    const QPalette& palette = button->palette();
    const QRect inside = Inside();
    // Nothing in the text colour (no text, no focus frame): shadow with a highlight copy.
    EXPECT_EQ(CountColour(image, inside, palette.color(QPalette::Active, QPalette::ButtonText)), 0);
    EXPECT_GT(CountColour(image, inside, palette.color(QPalette::Active, QPalette::Dark)), 10);
    EXPECT_GT(CountColour(image, inside, palette.color(QPalette::Active, QPalette::Light)), 10);
    // The embossed icon keeps its place: inside the picture's ink and its copy one pixel down
    // and right (faint edge pixels drop out).
    const QRect icon = IconBounds(image);
    // The icon's expected place is the one from the enabled test, (10, 5).
    const QRect ink = IconInk().translated(10, (27 - 16) >> 1);
    EXPECT_FALSE(icon.isNull());
    // The rectangle grows by one pixel to the right and down to hold the highlight copy drawn one
    // pixel off.
    EXPECT_TRUE(ink.adjusted(0, 0, 1, 1).contains(icon)) << icon.x() << "," << icon.y();
    EXPECT_LE(icon.left(), ink.left() + 1);
    EXPECT_LE(icon.top(), ink.top() + 1);
}

} // namespace
} // namespace tembrel

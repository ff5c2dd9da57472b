#pragma once
// The look of the popup menus built by CIconMenu: an image box at the left of each item
// (the item's toolbar image, or a drawn check mark), the label at a fixed indent, the
// accelerator text right-aligned one image width in from the right edge, etched separators,
// and the classic selected, checked and disabled looks. Items added at run time are drawn
// the same way, since every item of a popup using this style goes through it.

#include <QProxyStyle>

namespace tembrel {

class CIconMenuStyle : public QProxyStyle {
    Q_OBJECT

public:
    static constexpr int iconWidth = 16;
    static constexpr int iconHeight = 15;

    CIconMenuStyle();

    // The height of a menu bar line for `metrics`' font; an item is at least this high and a
    // separator half of it.
    static int MenuBarHeight(const QFontMetrics& metrics);

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override;
};

} // namespace tembrel

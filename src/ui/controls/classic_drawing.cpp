/*
 * Paints classic frames, etched lines, dotted focus frames and disabled-look pictures and texts
 * onto a caller's QPainter, using only fillRect, drawImage and drawText. Nothing is kept between
 * calls.
 */
#include "ui/controls/classic_drawing.h"

#include "res/embossed_image.h"

namespace tembrel {

void Draw3dRect(QPainter& painter, const QRect& rect, const QColor& topLeft,
                const QColor& bottomRight)
{
    // The top row covers width-1 pixels and the left column height-1, leaving the top-right and
    // bottom-left corners to bottomRight. Example: for a 10×10 rect at 0,0, the top spans x 0..8,
    // and the right side covers x 9 at y 0..9.
    painter.fillRect(QRect(rect.left(), rect.top(), rect.width() - 1, 1), topLeft);
    painter.fillRect(QRect(rect.left(), rect.top(), 1, rect.height() - 1), topLeft);
    painter.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), bottomRight);
    painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), bottomRight);
}

void DrawEtchedLine(QPainter& painter, int left, int right, int y, const QColor& shadow,
                    const QColor& highlight)
{
    // A QRect built from two points includes both, so the row runs from left to right inclusive.
    painter.fillRect(QRect(QPoint(left, y), QPoint(right, y)), shadow);
    painter.fillRect(QRect(QPoint(left, y + 1), QPoint(right, y + 1)), highlight);
}

void DrawFocusRect(QPainter& painter, const QRect& rect, const QColor& colour)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    const auto dot = [&](int x, int y) {
        // Only pixels where x+y is even are set, giving a checkerboard tied to absolute
        // coordinates.
        if (((x + y) & 1) == 0)
            painter.fillRect(QRect(x, y, 1, 1), colour);
    };
    for (int x = rect.left(); x <= rect.right(); ++x) {
        dot(x, rect.top());
        dot(x, rect.bottom());
    }
    // Starts below the top row and stops above the bottom row, which the first loop already
    // dotted.
    for (int y = rect.top() + 1; y < rect.bottom(); ++y) {
        dot(rect.left(), y);
        dot(rect.right(), y);
    }
}

void DrawEmbossedPixmap(QPainter& painter, const QPoint& topLeft, const QPixmap& pixmap,
                        const QColor& highlight, const QColor& shadow)
{
    painter.drawImage(topLeft, EmbossedImage(pixmap.toImage(), highlight, shadow));
}

void DrawEmbossedText(QPainter& painter, const QRect& rect, int flags, const QString& text,
                      const QColor& highlight, const QColor& ink)
{
    // The highlight copy goes first so the ink copy lies over it. The highlight then shows only
    // along the lower and right edges.
    painter.setPen(highlight);
    painter.drawText(rect.translated(1, 1), flags, text);
    painter.setPen(ink);
    painter.drawText(rect, flags, text);
}

} // namespace tembrel

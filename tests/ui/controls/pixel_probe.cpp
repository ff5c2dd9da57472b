/*
 * Scans a rectangle of an image pixel by pixel, first clipped to the image, and either grows a box
 * around pixels unlike a background or counts pixels of one colour; both compare rgb() only, so
 * alpha plays no part.
 */
#include "ui/controls/pixel_probe.h"

namespace tembrel::test {

QRect PaintedBounds(const QImage& image, const QRect& area, const QColor& background)
{
    QRect bounds;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (image.pixelColor(x, y).rgb() != background.rgb())
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

int CountColour(const QImage& image, const QRect& area, const QColor& colour)
{
    int count = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (image.pixelColor(x, y).rgb() == colour.rgb())
                ++count;
    return count;
}

} // namespace tembrel::test

#pragma once
// Finding what was painted: bounding boxes of pixels that differ from a background.

#include <QColor>
#include <QImage>
#include <QRect>

namespace tembrel::test {

// The smallest rectangle inside `area` holding every pixel whose colour is not `background`;
// null when there is none.
QRect PaintedBounds(const QImage& image, const QRect& area, const QColor& background);

// The number of pixels in `area` of exactly `colour`.
int CountColour(const QImage& image, const QRect& area, const QColor& colour);

} // namespace tembrel::test

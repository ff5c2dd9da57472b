/*
 * Recolours a picture's dark, opaque pixels into two single-colour masks and stacks them: the
 * highlight mask one pixel down and right, then the shadow mask on top at the origin.
 */
#include "res/embossed_image.h"

#include <QPainter>

namespace tembrel {
namespace {

// Pixels that carry the picture's drawing: opaque enough and darker than the face tones.
bool IsInk(QRgb pixel)
{
    // A mid-grey opaque pixel (lightness 128) counts as ink; white (255) or anything under half
    // alpha drops out.
    constexpr int kMinAlpha = 128;
    constexpr int kMaxLightness = 200;
    return qAlpha(pixel) >= kMinAlpha && QColor::fromRgb(pixel).lightness() < kMaxLightness;
}

QImage InkMask(const QImage& source, const QColor& colour)
{
    // Converting first lets every scanline be read as QRgb whatever the source format.
    const QImage argb = source.convertToFormat(QImage::Format_ARGB32);
    QImage mask(argb.size(), QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    const QRgb ink = colour.rgba();
    for (int y = 0; y < argb.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(mask.scanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if (IsInk(in[x]))
                out[x] = ink;
    }
    return mask;
}

} // namespace

QImage EmbossedImage(const QImage& source, const QColor& highlight, const QColor& shadow)
{
    // The extra pixel each way holds the offset highlight copy.
    QImage result(source.size() + QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.drawImage(QPoint(1, 1), InkMask(source, highlight));
    // Drawn second so the shadow covers the highlight wherever they overlap.
    painter.drawImage(QPoint(0, 0), InkMask(source, shadow));
    return result;
}

} // namespace tembrel

/*
 * Renders an SVG file from the Qt resources into a pixmap of the requested size. For the disabled
 * mode it embosses the picture with the palette's light and dark colours. Each result is kept in
 * QPixmapCache under a key built from the path, size, mode and, for disabled, the palette's cache
 * key. paint draws through pixmap, so both share the cache. The state argument is ignored, so the
 * on and off states look alike.
 */
#include "res/svg_icon_engine.h"

#include "res/embossed_image.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPixmapCache>
#include <QSvgRenderer>

namespace tembrel {

SvgIconEngine::SvgIconEngine(QString path) : path(std::move(path)) {}

void SvgIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state)
{
    painter->drawPixmap(rect.topLeft(), pixmap(rect.size(), mode, state));
}

QPixmap SvgIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State)
{
    // Windows repaint their icons often (a title bar with every repaint beneath it): render
    // each size and look once.
    const QString key = QStringLiteral("tembrel-svg:%1:%2x%3:%4:%5")
                            .arg(path)
                            .arg(size.width())
                            .arg(size.height())
                            .arg(static_cast<int>(mode))
                            .arg(mode == QIcon::Disabled ? QGuiApplication::palette().cacheKey() : 0);
    QPixmap cached;
    // The cache may evict entries at any time, so a miss only costs another render.
    if (QPixmapCache::find(key, &cached))
        return cached;
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QSvgRenderer renderer(path);
        QPainter painter(&image);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    }
    if (mode == QIcon::Disabled) {
        const QPalette palette = QGuiApplication::palette();
        image = EmbossedImage(image, palette.color(QPalette::Light), palette.color(QPalette::Dark))
                    .copy(QRect(QPoint(0, 0), size));
    }
    cached = QPixmap::fromImage(image);
    QPixmapCache::insert(key, cached);
    return cached;
}

// The clone gets only the path. Its cached pixmaps are still shared, because the cache key is
// built from the path.
QIconEngine* SvgIconEngine::clone() const { return new SvgIconEngine(path); }

QString SvgIconEngine::key() const { return QStringLiteral("tembrel-svg"); }

} // namespace tembrel

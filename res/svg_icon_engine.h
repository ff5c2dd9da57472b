#pragma once
// Draws an SVG picture of the resources at any size; the disabled mode is the embossed look
// that toolbars and menus show for unavailable commands.

#include <QIconEngine>
#include <QString>

namespace tembrel {

class SvgIconEngine : public QIconEngine {
public:
    explicit SvgIconEngine(QString path);

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QIconEngine* clone() const override;
    QString key() const override;

private:
    QString path;
};

} // namespace tembrel

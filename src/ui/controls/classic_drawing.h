#pragma once
// Drawing helpers for the owner-drawn controls: 3-D frames, etched lines, focus rectangles
// and the embossed look of unavailable pictures and texts. Rectangles are Qt rectangles
// (right() and bottom() are the last pixels inside).

#include <QColor>
#include <QPainter>
#include <QPixmap>
#include <QRect>
#include <QString>

namespace tembrel {

// A one-pixel frame: top and left side in `topLeft`, bottom and right side in `bottomRight`.
void Draw3dRect(QPainter& painter, const QRect& rect, const QColor& topLeft,
                const QColor& bottomRight);

// A horizontal etched line: shadow on row `y`, highlight on the row below, from `left` to
// `right` inclusive.
void DrawEtchedLine(QPainter& painter, int left, int right, int y, const QColor& shadow,
                    const QColor& highlight);

// A dotted focus frame on the border pixels of `rect` (every other pixel).
void DrawFocusRect(QPainter& painter, const QRect& rect, const QColor& colour);

// `pixmap` at `topLeft` in the disabled look: the outline in `shadow` over a copy in
// `highlight` one pixel down and to the right.
void DrawEmbossedPixmap(QPainter& painter, const QPoint& topLeft, const QPixmap& pixmap,
                        const QColor& highlight, const QColor& shadow);

// Text in the disabled look: once in `highlight` one pixel down and right of `rect`, then in
// `ink` in `rect` itself. `flags` are QPainter::drawText flags.
void DrawEmbossedText(QPainter& painter, const QRect& rect, int flags, const QString& text,
                      const QColor& highlight, const QColor& ink);

} // namespace tembrel

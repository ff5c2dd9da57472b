/*
 * Paints a QPushButton itself: a two-ring 3-D face, an optional resource icon and the label, then
 * a focus frame. Positions come either from an automatic layout or from fixed points set with
 * SetIconPos and SetTextPos. kCentred in a coordinate centres that item along that axis. A press
 * shifts icon and text one pixel right and down, and a disabled button embosses them.
 */
#include "ui/controls/icon_button.h"

#include "res/resource_access.h"
#include "ui/controls/classic_drawing.h"

#include <QPainter>

namespace tembrel {
namespace {

// Buttons whose smaller side reaches this get the full focus inset.
constexpr int kFullInsetSide = 16;
// Below 16 pixels the inset is a quarter of the smaller side instead.
constexpr int kFullFocusInset = 3;

// Example: centring a 16-pixel icon in 75 pixels gives (75-16)>>1 = 29.
int Resolve(int coordinate, int available, int size)
{
    return coordinate == CIconButton::kCentred ? (available - size) >> 1 : coordinate;
}

int FocusInset(const QRect& rect)
{
    const int side = std::min(rect.width(), rect.height());
    // Example: 40×10 gives side 10 and inset 2; 20×30 gives inset 3.
    return side >= kFullInsetSide ? kFullFocusInset : side / 4;
}

// The classic push-button frame; it also paints the face.
void DrawPushFrame(QPainter& painter, const QRect& rect, const QPalette& palette, bool pushed)
{
    // The face is filled first; the two frame rings are then drawn over its outer two pixels.
    painter.fillRect(rect, palette.color(QPalette::Button));
    if (pushed) {
        // Pushed: both rings are single-coloured, Shadow outside and Dark inside, so the face
        // looks flat and sunk.
        Draw3dRect(painter, rect, palette.color(QPalette::Shadow), palette.color(QPalette::Shadow));
        Draw3dRect(painter, rect.adjusted(1, 1, -1, -1), palette.color(QPalette::Dark),
                   palette.color(QPalette::Dark));
    } else {
        Draw3dRect(painter, rect, palette.color(QPalette::Light), palette.color(QPalette::Shadow));
        Draw3dRect(painter, rect.adjusted(1, 1, -1, -1), palette.color(QPalette::Midlight),
                   palette.color(QPalette::Dark));
    }
}

} // namespace

CIconButton::CIconButton(QWidget* parent) : QPushButton(parent) {}

CIconButton::CIconButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

bool CIconButton::SetIcon(int iconId, int width, int height)
{
    icon = ResourceIcon(iconId);
    // Without an icon the size is empty, so layout and painting treat the icon as absent.
    iconSize = icon.isNull() ? QSize() : QSize(width, height);
    // The size hint depends on the icon, so the layout must ask again.
    updateGeometry();
    update();
    return !icon.isNull();
}

QPoint CIconButton::SetIconPos(int x, int y)
{
    const QPoint previous = iconPos;
    iconPos = QPoint(x, y);
    // With the automatic layout off, both positions come from iconPos and textPos. Setting only
    // one leaves the other at its stored value, (0,0) unless set.
    autoLayout = false;
    update();
    return previous;
}

QPoint CIconButton::SetTextPos(int x, int y)
{
    const QPoint previous = textPos;
    textPos = QPoint(x, y);
    autoLayout = false;
    update();
    return previous;
}

QSize CIconButton::sizeHint() const
{
    const QSize textSize = fontMetrics().size(Qt::TextShowMnemonic, text());
    const int iconPart = icon.isNull() ? 0 : iconSize.width() + gap;
    // Example: a 16×16 icon, 40-pixel text and a margin of 4 give a width of 8 + 24 + 40 + 8 = 80,
    // and a height of max(16, text height) + 8.
    return QSize(2 * margin + iconPart + textSize.width() + 2 * margin,
                 std::max(iconSize.height(), textSize.height()) + 2 * margin);
}

QPoint CIconButton::IconTopLeft(int offset) const
{
    QPoint position = iconPos;
    // Automatic: with no text the icon is centred both ways; otherwise it sits margin pixels from
    // the left and is centred vertically.
    if (autoLayout)
        position = text().isEmpty() ? QPoint(kCentred, kCentred) : QPoint(rect().left() + margin, kCentred);
    return QPoint(Resolve(position.x(), width(), iconSize.width()) + offset,
                  Resolve(position.y(), height(), iconSize.height()) + offset);
}

QPoint CIconButton::TextTopLeft(int offset, const QSize& textSize) const
{
    QPoint position = textPos;
    if (autoLayout)
        position = QPoint(icon.isNull() ? kCentred : iconSize.width() + gap + margin, kCentred);
    // Vertically centred text is raised one pixel.
    const bool centredVertically = position.y() == kCentred;
    return QPoint(Resolve(position.x(), width(), textSize.width()) + offset,
                  Resolve(position.y(), height(), textSize.height()) + offset -
                      (centredVertically ? 1 : 0));
}

void CIconButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette& colours = palette();
    const bool pressed = isDown();
    const bool disabled = !isEnabled();
    // While pressed, icon and text move one pixel right and down.
    const int offset = pressed ? 1 : 0;
    // Taken from the Active group, so the embossed look uses the same light and dark as an enabled
    // button.
    const QColor highlight = colours.color(QPalette::Active, QPalette::Light);
    const QColor shadow = colours.color(QPalette::Active, QPalette::Dark);

    DrawPushFrame(painter, rect(), colours, pressed);

    if (!icon.isNull()) {
        const QPixmap picture = icon.pixmap(iconSize);
        const QPoint topLeft = IconTopLeft(offset);
        if (disabled)
            DrawEmbossedPixmap(painter, topLeft, picture, highlight, shadow);
        else
            painter.drawPixmap(topLeft, picture);
    }

    const QString label = text();
    if (!label.isEmpty()) {
        // Measured as written, "&" included, as the centring has always been.
        const QFontMetrics metrics = fontMetrics();
        const QSize textSize(metrics.horizontalAdvance(label), metrics.height());
        const QRect textRect(TextTopLeft(offset, textSize), textSize);
        // The rect is already placed, so alignment is top-left within it.
        constexpr int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextShowMnemonic;
        if (disabled) {
            DrawEmbossedText(painter, textRect, flags, label, highlight, shadow);
        } else {
            painter.setPen(colours.color(QPalette::ButtonText));
            painter.drawText(textRect, flags, label);
        }
    }

    // The focus frame is drawn only when enabled and focused, inset by FocusInset from the edge.
    if (!disabled && hasFocus()) {
        const int inset = FocusInset(rect());
        DrawFocusRect(painter, rect().adjusted(inset, inset, -inset, -inset),
                      colours.color(QPalette::ButtonText));
    }
}

} // namespace tembrel

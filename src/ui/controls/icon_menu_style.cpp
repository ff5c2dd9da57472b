/*
 * Draws the popup menu items of the icon menus on top of a Fusion base style. sizeFromContents
 * measures each item, and drawControl paints it through DrawMenuItem and adds a submenu arrow.
 * drawPrimitive and pixelMetric give the popup its two-pixel raised frame and one-pixel margins.
 * Each item's colours are read from its own palette through MenuColours at paint time, and every
 * other element or metric goes to QProxyStyle unchanged. The width that sizeFromContents reports
 * and the indents DrawMenuItem uses must agree: the label is measured as written, then drawn at
 * kTextIndent, with any accelerator ending one image width before the right edge.
 */
#include "ui/controls/icon_menu_style.h"

#include "ui/controls/classic_drawing.h"

#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>

namespace tembrel {
namespace {

// The image box drawn around the W by H image is W+4 by H+4, two pixels on each side.
constexpr int W = CIconMenuStyle::iconWidth;
constexpr int H = CIconMenuStyle::iconHeight;
// The label starts this far right of the item's left edge.
constexpr int kTextIndent = W + 9;
// The selection of an imaged or checked item starts here, leaving the image box alone.
constexpr int kSelectionIndent = W + 5;
// The tab between label and accelerator is measured as this much more than one space.
constexpr int kTabAdvance = 8;
// Two-pixel raised frame of the popup.
constexpr int kPanelWidth = 2;

// The system colours a menu uses, taken from the popup's palette.
struct MenuColours {
    // shadow is the palette's Dark colour, and light3d (Midlight) fills the box of a checked item.
    QColor background, text, highlight, highlightText, shadow, light, light3d, grayText;

    // Every colour comes from the Active group except grayText, the Disabled window text used for
    // greyed labels.
    explicit MenuColours(const QPalette& p)
        : background(p.color(QPalette::Active, QPalette::Window)),
          text(p.color(QPalette::Active, QPalette::WindowText)),
          highlight(p.color(QPalette::Active, QPalette::Highlight)),
          highlightText(p.color(QPalette::Active, QPalette::HighlightedText)),
          shadow(p.color(QPalette::Active, QPalette::Dark)),
          light(p.color(QPalette::Active, QPalette::Light)),
          light3d(p.color(QPalette::Active, QPalette::Midlight)),
          grayText(p.color(QPalette::Disabled, QPalette::WindowText))
    {
    }
};

struct ItemText {
    QString left;   // before the first "\t"
    QString right;  // after the last "\t"; empty when there is no "\t"
    bool hasTab = false;
};

// Splits at the first and at the last tab, so any text between two tabs is dropped:
// "Open\tx\tCtrl+O" gives left "Open" and right "Ctrl+O".
ItemText SplitItemText(const QString& text)
{
    const qsizetype first = text.indexOf(u'\t');
    if (first < 0)
        return {text, {}, false};
    return {text.left(first), text.mid(text.lastIndexOf(u'\t') + 1), true};
}

// The default item is both measured and drawn bold, so the width from sizeFromContents fits the
// text DrawMenuItem paints.
QFont ItemFont(const QStyleOptionMenuItem& item)
{
    QFont font = item.font;
    if (item.menuItemType == QStyleOptionMenuItem::DefaultItem)
        font.setBold(true);
    return font;
}

// Seven columns of three pixels, rising to the right after a dip: the classic check mark.
void DrawCheckMark(QPainter& painter, const QPoint& origin, const QColor& colour)
{
    // Each entry is how many rows down from origin a column's three-pixel run starts: column 0
    // covers rows 2 to 4, column 6 rows 0 to 2.
    constexpr int kTopRows[] = {2, 3, 4, 3, 2, 1, 0};
    for (int column = 0; column < 7; ++column)
        painter.fillRect(QRect(origin.x() + column, origin.y() + kTopRows[column], 1, 3), colour);
}

void DrawItemText(QPainter& painter, const QRect& rect, const ItemText& parts, const QColor& colour)
{
    // Mnemonic ampersands are shown as underlines; the accelerator is right-aligned in the same
    // rectangle as the left-aligned label.
    constexpr int flags = Qt::TextSingleLine | Qt::TextShowMnemonic | Qt::AlignVCenter;
    painter.setPen(colour);
    painter.drawText(rect, flags | Qt::AlignLeft, parts.left);
    if (parts.hasTab)
        painter.drawText(rect, flags | Qt::AlignRight, parts.right);
}

void DrawSeparator(QPainter& painter, const QRect& item, const MenuColours& colours)
{
    // The etched line sits at the item's vertical middle: an item 9 pixels high puts it at top +
    // 4.
    const int y = item.top() + item.height() / 2;
    DrawEtchedLine(painter, item.left(), item.right(), y, colours.shadow, colours.light);
}

void DrawImageBox(QPainter& painter, const QStyleOptionMenuItem& item, const MenuColours& colours,
                  int dy, bool greyed, bool selected, bool checked)
{
    // outer is the frame at the item's left edge, inner is the fill inside its one-pixel edge, and
    // the image sits two pixels in; dy shifts all three down to centre them.
    const int L = item.rect.left();
    const int T = item.rect.top();
    const QRect inner(L + 1, T + dy + 1, W + 2, H + 2);
    const QRect outer(L, T + dy, W + 4, H + 4);
    const QPoint origin(L + 2, T + dy + 2);
    const QPixmap image = item.icon.pixmap(QSize(W, H));

    // A disabled item shows only an embossed image in a flat frame, whatever its selected or
    // checked state.
    if (greyed) {
        Draw3dRect(painter, outer, colours.background, colours.background);
        DrawEmbossedPixmap(painter, origin, image, colours.light, colours.shadow);
        return;
    }
    // When selected, the box keeps the menu background rather than the highlight, which starts one
    // pixel right of the box. Its frame is raised, or sunken when the item is also checked.
    if (selected) {
        painter.fillRect(inner, colours.background);
        if (checked)
            Draw3dRect(painter, outer, colours.shadow, colours.light);
        else
            Draw3dRect(painter, outer, colours.light, colours.shadow);
    } else if (checked) {
        // Checked but not selected: a sunken frame filled with the lighter Midlight colour.
        painter.fillRect(inner, colours.light3d);
        Draw3dRect(painter, outer, colours.shadow, colours.light);
    } else {
        painter.fillRect(inner, colours.background);
        Draw3dRect(painter, outer, colours.background, colours.background);
    }
    painter.drawPixmap(origin, image);
}

void DrawCheckBox(QPainter& painter, const QStyleOptionMenuItem& item, const MenuColours& colours,
                  int dy, bool selected)
{
    // The check box is W by H, one pixel in from the item's left edge, with its sunken frame drawn
    // one pixel outside it.
    const QRect box(item.rect.left() + 1, item.rect.top() + dy + 2, W, H);
    painter.fillRect(box, selected ? colours.background : colours.light3d);
    Draw3dRect(painter, box.adjusted(-1, -1, 1, 1), colours.shadow, colours.light);
    // Items of an exclusive action group get a round bullet; any other checkable item gets the
    // check mark.
    if (item.checkType == QStyleOptionMenuItem::Exclusive) {
        // Antialiasing is turned on for the bullet alone, and save/restore keeps it out of the
        // drawing that follows.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colours.text);
        painter.drawEllipse(QRect(box.left() + 5, box.top() + 4, 6, 6));
        painter.restore();
    } else {
        DrawCheckMark(painter, box.topLeft() + QPoint(4, 4), colours.text);
    }
}

void DrawMenuItem(QPainter& painter, const QStyleOptionMenuItem& item)
{
    // Paints the background first, then the selection, then the image box or check box, then the
    // label and accelerator.
    const MenuColours colours(item.palette);
    const QRect& r = item.rect;
    if (item.menuItemType == QStyleOptionMenuItem::Separator) {
        painter.fillRect(r, colours.background);
        DrawSeparator(painter, r, colours);
        return;
    }

    // An image wins over a check box: a checked item with an image shows its state only through
    // the image box's sunken frame.
    const bool imaged = !item.icon.isNull();
    const bool greyed = !(item.state & QStyle::State_Enabled);
    const bool selected = (item.state & QStyle::State_Selected) != 0;
    const bool checked = item.checkType != QStyleOptionMenuItem::NotCheckable && item.checked;

    painter.fillRect(r, colours.background);
    if (selected) {
        // With an image or check box the highlight starts just past the box; otherwise it spans
        // the whole item.
        const int indent = (imaged || checked) ? kSelectionIndent : 0;
        painter.fillRect(r.adjusted(indent, 0, 0, 0), colours.highlight);
    }

    // Centres the H+4 box: for a 23-pixel item, (23 - 15 - 4) / 2 = 2. An item shorter than the
    // box gets 0 rather than a negative offset.
    const int dy = std::max(0, (r.height() - H - 4) / 2);
    if (imaged)
        DrawImageBox(painter, item, colours, dy, greyed, selected, checked);
    else if (checked)
        DrawCheckBox(painter, item, colours, dy, selected);

    const ItemText parts = SplitItemText(item.text);
    // An item without text gets only its background, selection and box.
    if (item.text.isEmpty())
        return;
    // From the indent to the right edge, one pixel up; an accelerator ends one image width in.
    QRect textRect(QPoint(r.left() + kTextIndent, r.top() - 1),
                   QPoint(r.right() - (parts.hasTab ? W : 0), r.bottom() - 1));
    painter.setFont(ItemFont(item));
    // Enabled text uses the highlight text colour when selected. Disabled and selected text is
    // drawn in the background colour. Disabled and unselected text is embossed: a Light copy one
    // pixel down and right, under the grey text.
    if (!greyed) {
        DrawItemText(painter, textRect, parts, selected ? colours.highlightText : colours.text);
    } else if (selected) {
        DrawItemText(painter, textRect, parts, colours.background);
    } else {
        DrawItemText(painter, textRect.translated(1, 1), parts, colours.light);
        DrawItemText(painter, textRect, parts, colours.grayText);
    }
}

} // namespace

// QProxyStyle takes ownership of the created Fusion style, which handles every element not drawn
// here.
CIconMenuStyle::CIconMenuStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

int CIconMenuStyle::MenuBarHeight(const QFontMetrics& metrics)
{
    constexpr int kClassicMenuBarHeight = 19;
    constexpr int kTextPadding = 6;
    // A font 13 pixels high gives max(19, 19) = 19; a font 16 pixels high gives 22.
    return std::max(kClassicMenuBarHeight, metrics.height() + kTextPadding);
}

QSize CIconMenuStyle::sizeFromContents(ContentsType type, const QStyleOption* option,
                                       const QSize& size, const QWidget* widget) const
{
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    // Only popup menu items are measured here; everything else, menu bar items included, goes to
    // the base style.
    if (type != CT_MenuItem || item == nullptr)
        return QProxyStyle::sizeFromContents(type, option, size, widget);

    const int lineHeight = MenuBarHeight(item->fontMetrics);
    if (item->menuItemType == QStyleOptionMenuItem::Separator)
        return QSize(1, lineHeight / 2);  // a zero width would drop the separator

    // The menu adds the widest accelerator text to every item; the label part is measured
    // here as written ("&" and alignment spaces included).
    const QFontMetrics metrics(ItemFont(*item));
    const ItemText parts = SplitItemText(item->text);
    int textWidth = metrics.horizontalAdvance(parts.left);
    // An accelerator adds one space plus kTabAdvance after the label, leaving a gap before the
    // accelerator column the menu appends.
    if (parts.hasTab)
        textWidth += metrics.horizontalAdvance(u' ') + kTabAdvance;
    // Adds two image widths and one pixel to the label width for the box and margins. The height
    // is the box height H+4 or the bar line height, whichever is taller.
    return QSize(textWidth + 2 * iconWidth + 1, std::max(iconHeight + 4, lineHeight));
}

void CIconMenuStyle::drawControl(ControlElement element, const QStyleOption* option,
                                 QPainter* painter, const QWidget* widget) const
{
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (element != CE_MenuItem || item == nullptr) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    // save/restore keeps the font and pen that DrawMenuItem sets from carrying into the menu's
    // later drawing.
    painter->save();
    DrawMenuItem(*painter, *item);
    if (item->menuItemType == QStyleOptionMenuItem::SubMenu) {
        QStyleOption arrow(*option);
        // The arrow sits in the right margin that also ends the accelerator text: it starts at
        // right - W + 4 and is W - 6 = 10 pixels wide.
        arrow.rect = QRect(item->rect.right() - W + 4, item->rect.top(), W - 6, item->rect.height());
        proxy()->drawPrimitive(PE_IndicatorArrowRight, &arrow, painter, widget);
    }
    painter->restore();
}

void CIconMenuStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                   QPainter* painter, const QWidget* widget) const
{
    // PE_FrameMenu draws only the frame, while PE_PanelMenu fills the background first; both draw
    // the same two rings.
    if (element == PE_FrameMenu || element == PE_PanelMenu) {
        const QPalette& p = option->palette;
        if (element == PE_PanelMenu)
            painter->fillRect(option->rect, p.color(QPalette::Active, QPalette::Window));
        // The raised two-pixel frame of a classic popup.
        Draw3dRect(*painter, option->rect, p.color(QPalette::Active, QPalette::Midlight),
                   p.color(QPalette::Active, QPalette::Shadow));
        // The inner ring, one pixel in, completes the two-pixel raised edge.
        Draw3dRect(*painter, option->rect.adjusted(1, 1, -1, -1),
                   p.color(QPalette::Active, QPalette::Light), p.color(QPalette::Active, QPalette::Dark));
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

int CIconMenuStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                                const QWidget* widget) const
{
    switch (metric) {
    // The panel width equals the two rings drawn in drawPrimitive, so items are laid out inside
    // the frame rather than over it.
    case PM_MenuPanelWidth: return kPanelWidth;
    case PM_MenuHMargin: return 1;
    case PM_MenuVMargin: return 1;
    default: return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

} // namespace tembrel

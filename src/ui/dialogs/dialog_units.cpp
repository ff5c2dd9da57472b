#include "ui/dialogs/dialog_units.h"

#include "res/dialog_templates.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace tembrel {
namespace {

// Installed CJK faces in order of preference.
constexpr const char* kCjkFaces[] = {"Noto Sans CJK SC", "WenQuanYi Zen Hei Sharp", "WenQuanYi Zen Hei"};

void SubstituteMissingFace(const QString& family)
{
    const QStringList installed = QFontDatabase::families();
    if (installed.contains(family) || !QFont::substitutes(family).isEmpty())
        return;
    for (const char* face : kCjkFaces) {
        if (installed.contains(QLatin1String(face))) {
            QFont::insertSubstitution(family, QLatin1String(face));
            return;
        }
    }
}

int MulDiv(int value, int numerator, int denominator)
{
    return static_cast<int>(std::lround(static_cast<double>(value) * numerator / denominator));
}

} // namespace

QFont DialogFont(const DialogTemplate& dialog)
{
    const QString family = QString::fromUtf8(dialog.fontFamily.data(),
                                             static_cast<qsizetype>(dialog.fontFamily.size()));
    SubstituteMissingFace(family);
    QFont font(family);
    font.setPointSize(dialog.fontPointSize);
    return font;
}

DialogBaseUnits DialogBaseUnits::Of(const QFont& font)
{
    const QFontMetricsF metrics(font);
    // Average Latin letter, as the system measures it; a CJK character is two of them wide in
    // the original font, so the unit is widened when the substitute's ideographs are wider.
    const double latin =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52.0;
    const double ideograph = metrics.horizontalAdvance(QString::fromUtf8("端")) / 2.0;
    DialogBaseUnits units;
    units.x = static_cast<int>(std::ceil(std::max(latin, ideograph)));
    units.y = static_cast<int>(std::ceil(metrics.height()));
    return units;
}

int DialogBaseUnits::ToPixelsX(int units) const { return MulDiv(units, x, 4); }
int DialogBaseUnits::ToPixelsY(int units) const { return MulDiv(units, y, 8); }

QRect DialogBaseUnits::ToPixels(int left, int top, int cx, int cy) const
{
    return {ToPixelsX(left), ToPixelsY(top), ToPixelsX(cx), ToPixelsY(cy)};
}

} // namespace tembrel

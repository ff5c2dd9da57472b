#pragma once
// Dialog units: templates place controls in units of the dialog font's average character
// (x: a quarter, y: an eighth). The base units come from the font really used here, so that
// texts sized for the original font are not clipped by a wider or taller substitute.

#include <QFont>
#include <QRect>

namespace tembrel {

struct DialogTemplate;

// The template's font, with the original face name mapped to an installed CJK font.
QFont DialogFont(const DialogTemplate& dialog);

struct DialogBaseUnits {
    int x = 0; // pixels per 4 horizontal dialog units
    int y = 0; // pixels per 8 vertical dialog units

    static DialogBaseUnits Of(const QFont& font);
    int ToPixelsX(int units) const;
    int ToPixelsY(int units) const;
    QRect ToPixels(int x, int y, int cx, int cy) const;
};

} // namespace tembrel

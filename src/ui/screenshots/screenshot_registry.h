#pragma once
// Scenes for the screenshot renderer. A scene file registers its scenes with a static
// registrar; the renderer shows each widget offscreen and saves it as <name>.png:
//
//     static tembrel::ShotRegistrar menuPort("menu_port", [] { return MakeMenuScene(); });
//
// The factory runs after the QApplication exists. The renderer takes ownership of the widget
// it returns and grabs it after it has been shown and laid out; a scene that shows a popup
// returns the popup itself.

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

namespace tembrel {

struct ShotScene {
    std::string name;
    std::function<QWidget*()> make;
};

struct ShotRegistrar {
    ShotRegistrar(const char* name, std::function<QWidget*()> make);
};

// Every registered scene, sorted by name.
std::vector<ShotScene> RegisteredShots();

// The font of the screenshots: a CJK font so that the Chinese texts render.
QFont ScreenshotFont();

} // namespace tembrel

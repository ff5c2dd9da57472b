#include "ui/screenshots/screenshot_registry.h"

#include <QFont>
#include <algorithm>

namespace tembrel {
namespace {

// Function-local, so registrars in other files may run before or after this file's statics.
std::vector<ShotScene>& Registry()
{
    static std::vector<ShotScene> scenes;
    return scenes;
}

} // namespace

ShotRegistrar::ShotRegistrar(const char* name, std::function<QWidget*()> make)
{
    Registry().push_back({name, std::move(make)});
}

std::vector<ShotScene> RegisteredShots()
{
    std::vector<ShotScene> scenes = Registry();
    std::sort(scenes.begin(), scenes.end(),
              [](const ShotScene& a, const ShotScene& b) { return a.name < b.name; });
    return scenes;
}

QFont ScreenshotFont()
{
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPointSize(9);
    return font;
}

} // namespace tembrel

#include "ui/dialogs/serial_devices.h"

#include <QCollator>
#include <QDir>

#include <algorithm>

namespace tembrel {
namespace {

QStringList Entries(const QString& folder, const QString& pattern)
{
    const QDir dir(folder);
    QStringList names = dir.entryList({pattern}, QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    QCollator natural;
    natural.setNumericMode(true); // ttyS2 before ttyS10
    std::sort(names.begin(), names.end(),
              [&](const QString& a, const QString& b) { return natural.compare(a, b) < 0; });
    QStringList paths;
    for (const QString& name : names)
        paths << dir.filePath(name);
    return paths;
}

} // namespace

QStringList ListSerialDevices()
{
    return Entries("/dev", "ttyS*") + Entries("/dev", "ttyUSB*") + Entries("/dev", "ttyACM*") +
           Entries("/dev/serial/by-id", "*");
}

} // namespace tembrel

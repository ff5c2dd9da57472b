/*
 * Gives Qt callers the resource tables: strings come back as QString decoded from UTF-8, and a
 * command's string is split at its first line feed into a status prompt and a tip. Icons and
 * toolbar images are SVG files in the Qt resource system, each drawn by its own SvgIconEngine.
 * Accelerator keys are gathered from a table in table order. Every icon lookup first makes sure
 * the compiled-in resource file is registered.
 */
#include "res/resource_access.h"

#include "res/accelerators.h"
#include "res/string_table.h"
#include "res/svg_icon_engine.h"
#include "res/toolbars.h"

#include <QFile>

// The resource file is compiled into a static library: register it before the first use,
// or a program that links the library would find no icons.
static void RegisterResourceFile()
{
    // A function-local static is initialised once, even when several threads get here together, so
    // Q_INIT_RESOURCE runs a single time.
    static const bool registered = [] {
        Q_INIT_RESOURCE(tembrel);
        return true;
    }();
    (void)registered;
}

namespace tembrel {
namespace {

QIcon SvgIcon(const QString& path)
{
    RegisterResourceFile();
    // A path with no file gives a null icon, which callers can test with isNull, rather than an
    // engine that draws nothing.
    if (!QFile::exists(path))
        return {};
    return QIcon(new SvgIconEngine(path));
}

} // namespace

QString ResourceString(int id)
{
    const std::string_view text = LoadResourceString(id);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString CommandPrompt(int commandId)
{
    const QString text = ResourceString(commandId);
    // For example, "关闭端口\n关闭" gives "关闭端口". A string with no line feed is returned whole, and the
    // document template's string, which starts with "\n", gives an empty prompt.
    return text.section(u'\n', 0, 0);
}

QString CommandTip(int commandId)
{
    const QString text = ResourceString(commandId);
    const qsizetype lineFeed = text.indexOf(u'\n');
    // String 32816 has no line feed, so its tip is empty. In that case FillToolBar keeps the
    // action's own tooltip.
    return lineFeed < 0 ? QString() : text.mid(lineFeed + 1);
}

QIcon ResourceIcon(int id)
{
    return SvgIcon(QStringLiteral(":/icons/%1.svg").arg(id));
}

QIcon ToolbarImage(int toolbarId, int imageIndex)
{
    return SvgIcon(QStringLiteral(":/toolbars/%1/%2.svg").arg(toolbarId).arg(imageIndex));
}

QIcon CommandImage(int toolbarId, int commandId)
{
    const int imageIndex = ToolbarImageIndex(toolbarId, commandId);
    // A command that has no button, or the separator command, yields -1 here and a null icon.
    return imageIndex < 0 ? QIcon() : ToolbarImage(toolbarId, imageIndex);
}

QList<QKeySequence> AcceleratorKeys(int tableId, int commandId)
{
    QList<QKeySequence> keys;
    // Keeps every entry for the command, not just the first, so a command bound to two keys
    // returns both in table order.
    for (const AcceleratorResource& entry : AcceleratorTable(tableId))
        if (entry.commandId == commandId)
            keys.append(QKeySequence(entry.keys));
    return keys;
}

} // namespace tembrel

#pragma once
// Qt access to the resource script: strings, icons, toolbar images, command prompts and
// accelerator keys. Works from any binary that links tembrel_res.

#include <QIcon>
#include <QKeySequence>
#include <QList>
#include <QString>

namespace tembrel {

// String `id` of the string table; empty when there is none.
QString ResourceString(int id);

// A command's prompt for the status bar: its string up to the first "\n" (the whole string
// when it has none).
QString CommandPrompt(int commandId);

// A command's tooltip and toolbar button text: its string after the first "\n"; empty when
// the string has no "\n".
QString CommandTip(int commandId);

// Icon `id` (":/icons/<id>.svg"); a null icon when the resources have no such icon.
QIcon ResourceIcon(int id);

// Image `imageIndex` of toolbar `toolbarId`'s bitmap (":/toolbars/<id>/<index>.svg");
// a null icon when there is none. Disabled mode gives the embossed look.
QIcon ToolbarImage(int toolbarId, int imageIndex);

// The image of `commandId`'s button on toolbar `toolbarId`; null when it has no button.
QIcon CommandImage(int toolbarId, int commandId);

// Every key sequence that accelerator table `tableId` maps to `commandId`, in table order.
QList<QKeySequence> AcceleratorKeys(int tableId, int commandId);

} // namespace tembrel

#pragma once
// Turns a toolbar resource into the buttons of a QToolBar.

#include <QAction>
#include <QToolBar>
#include <functional>

namespace tembrel {

// Supplies the action of a command; the same action serves the menu item and the button,
// so both show the same enabled and checked state.
using ActionProvider = std::function<QAction*(int commandId)>;

// Appends toolbar `toolbarId`'s buttons and separators to `bar`. Each button is the action
// `actionFor` gives for its command; the action gets the button's image, and its prompt as
// status tip and its tooltip text (after "\n") as tooltip and icon text. The bar's icon size
// becomes the toolbar's image size. False (and nothing added) when there is no such toolbar.
bool FillToolBar(QToolBar* bar, int toolbarId, const ActionProvider& actionFor);

} // namespace tembrel

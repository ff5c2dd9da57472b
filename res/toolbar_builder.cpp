/*
 * Fills a QToolBar from a toolbar resource. Separator entries become separators, and each command
 * becomes the provider's action, decorated with the button's image, its tip and its status prompt.
 */
#include "res/toolbar_builder.h"

#include "res/resource_access.h"
#include "res/toolbars.h"

namespace tembrel {

bool FillToolBar(QToolBar* bar, int toolbarId, const ActionProvider& actionFor)
{
    const std::vector<ToolbarButtonResource> buttons = ToolbarButtons(toolbarId);
    // An unknown toolbar leaves the bar untouched, including its icon size.
    if (buttons.empty())
        return false;
    bar->setIconSize(QSize(kToolbarImageWidth, kToolbarImageHeight));
    for (const ToolbarButtonResource& button : buttons) {
        if (button.commandId == kSeparatorCommand) {
            bar->addSeparator();
            continue;
        }
        QAction* action = actionFor(button.commandId);
        // A command with no action is skipped. The image indexes come from the resource, so the
        // other buttons still get their own images.
        if (action == nullptr)
            continue;
        action->setIcon(ToolbarImage(toolbarId, button.imageIndex));
        const QString tip = CommandTip(button.commandId);
        if (!tip.isEmpty()) {
            action->setToolTip(tip);
            action->setIconText(tip);
            // A text the action already has, such as a menu item's, is kept. The tip is only a
            // fallback.
            if (action->text().isEmpty())
                action->setText(tip);
        }
        action->setStatusTip(CommandPrompt(button.commandId));
        bar->addAction(action);
    }
    return true;
}

} // namespace tembrel

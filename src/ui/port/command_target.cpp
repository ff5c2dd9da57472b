/*
 * Walks a chain of command targets in order: UpdateCommand asks each for a command's state, and
 * RouteCommand checks that state before running the command on the first target that accepts it.
 * ShowCommandState copies a state onto a QAction.
 */
#include "ui/port/command_target.h"

#include <QAction>

namespace tembrel {

CommandState UpdateCommand(std::span<CCommandTarget* const> chain, int id)
{
    for (CCommandTarget* target : chain) {
        // Each target gets a fresh, enabled state, so one that writes fields and then returns
        // false leaves nothing behind for the next.
        CommandState state;
        if (target != nullptr && target->OnUpdateCommand(id, state))
            return state;
    }
    CommandState nobody;
    nobody.enabled = false;
    return nobody;
}

bool RouteCommand(std::span<CCommandTarget* const> chain, int id)
{
    // The state comes from the first updater along the chain, which need not be the first target
    // whose OnCommand accepts the id.
    if (!UpdateCommand(chain, id).enabled)
        return false;
    for (CCommandTarget* target : chain)
        if (target != nullptr && target->OnCommand(id))
            return true;
    return false;
}

void ShowCommandState(QAction* action, const CommandState& state)
{
    if (action->isEnabled() != state.enabled)
        action->setEnabled(state.enabled);
    // Checkable is set before checked, because a QAction that is not checkable ignores setChecked.
    if (action->isCheckable() != state.checkable)
        action->setCheckable(state.checkable);
    if (action->isChecked() != state.checked)
        action->setChecked(state.checked);
}

} // namespace tembrel

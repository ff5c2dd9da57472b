#pragma once
// Command routing as the framework did it: a command travels along a chain of targets (the
// active port's view, its port window, its document, the main window, the application) until
// one handles it. Update handlers give a command's state; a command nobody handles is disabled.

#include <span>

class QAction;

namespace tembrel {

struct CommandState {
    bool enabled = true;
    bool checkable = false;
    bool checked = false;
};

class CCommandTarget {
public:
    virtual ~CCommandTarget() = default;
    // Runs command `id`; false when this target does not handle it.
    virtual bool OnCommand(int id) = 0;
    // Fills `state` for command `id`; false when this target does not handle it.
    virtual bool OnUpdateCommand(int id, CommandState& state) = 0;
};

// The state the first handler along `chain` gives; disabled when none handles `id`.
// Null entries are skipped.
CommandState UpdateCommand(std::span<CCommandTarget* const> chain, int id);

// Runs `id` on the first target that handles it, unless its state is disabled (keys must not
// reach a disabled command). True when it ran.
bool RouteCommand(std::span<CCommandTarget* const> chain, int id);

// Gives `action` the state `state`, touching only what differs: an update pass over commands
// that did not change sends no signal and repaints no button.
void ShowCommandState(QAction* action, const CommandState& state);

} // namespace tembrel

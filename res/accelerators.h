#pragma once
// The accelerator tables: key combinations and the commands they send.

#include <QKeyCombination>
#include <span>

namespace tembrel {

struct AcceleratorResource {
    QKeyCombination keys;
    int commandId;
};

// The entries of accelerator table `tableId` in resource order; empty when there is none.
// A command may have more than one entry (Ctrl+C and Ctrl+Insert both copy).
std::span<const AcceleratorResource> AcceleratorTable(int tableId);

} // namespace tembrel

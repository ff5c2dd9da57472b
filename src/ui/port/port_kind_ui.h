#pragma once
// What the window shows of each port kind, one row per kind beside the engine's table: the
// window's icon and the settings dialog that sets it up. User-interface thread only.

#include "engine/port_settings.h"

#include <QString>

#include <span>

namespace tembrel {

// The dialog that holds a kind's settings.
enum class SettingsDialogKind {
    Receive, // receive port: port number and group
    Send,    // sending kinds: the connection or line page, then the stored messages
};

struct PortKindUi {
    PortKind kind;
    int iconId;      // the port window's icon
    int typeRadioId; // its choice in the port-type dialog
    SettingsDialogKind dialog;
    // The window's caption from the port's settings (`line`: its serial line's record).
    QString (*caption)(const PortSettings& settings, const SerialLineSettings& line);
    // The quick-send bar chooses which of the port's peers its sends go to.
    bool choosesSendTarget;
};

// Every kind's row, in the engine table's order.
std::span<const PortKindUi> PortKindUiTable();
// The row of `kind`; every PortKind value has one.
const PortKindUi& KindUi(PortKind kind);

} // namespace tembrel

#pragma once
// The menu resources: item trees with texts ("&" marks the mnemonic, "\t" starts the
// accelerator text), command numbers, separators and popups.

#include <span>
#include <string_view>

namespace tembrel {

struct MenuItemResource {
    enum class Kind { Command, Separator, Popup };

    Kind kind = Kind::Command;
    std::string_view text;                    // UTF-8; empty for a separator
    int commandId = 0;                        // 0 for separators and popups
    std::span<const MenuItemResource> items;  // a popup's contents
    bool isDefault = false;                   // shown in bold, the popup's default command
};

// The top-level items of menu `menuId` (menu bar items, or the single popup of a context
// menu); empty when there is no such menu.
std::span<const MenuItemResource> MenuResource(int menuId);

} // namespace tembrel

/*
 * Lists each toolbar as an array of command numbers, with kSeparatorCommand (0) standing for a
 * separator. ToolbarButtons copies such an array and numbers the images of the non-separator
 * buttons in order. ToolbarImageIndex searches that list for a command.
 */
#include "res/toolbars.h"

#include "res/command_ids.h"
#include "res/resource_ids.h"

namespace tembrel {
namespace {

constexpr int kSep = kSeparatorCommand;

// Toolbar 128: the main window's.
constexpr int kMainToolbar[] = {
    ID_FILE_NEW, kSep, ID_TRAY_HIDE, ID_VIEW_FULL_SCREEN, kSep, ID_WINDOW_TILE_VERT,
    ID_WINDOW_TILE_HORZ, kSep, ID_APP_EXIT, kSep, ID_APP_ABOUT,
};

// Toolbar 130: a port window's.
constexpr int kPortToolbar[] = {
    ID_PORT_SEND, ID_DISPLAY_PAUSE, kSep, ID_FILE_SAVE, ID_PORT_RECORD, kSep, ID_EDIT_CUT, ID_EDIT_PASTE,
    ID_EDIT_COPY, ID_DISPLAY_CLEAR, ID_VIEW_SEPARATED, kSep, ID_PORT_SETTINGS, kSep,
    ID_DISPLAY_SETTINGS, kSep, ID_PORT_CLOSE,
};

// Toolbar 178: the floating bar of full-screen mode.
constexpr int kFullScreenToolbar[] = {ID_VIEW_FULL_SCREEN};

// An unknown toolbar gives an empty span, so ToolbarButtons returns an empty vector.
std::span<const int> ToolbarCommands(int toolbarId)
{
    switch (toolbarId) {
    case IDR_MAINFRAME: return kMainToolbar;
    case IDR_PORT_TOOLBAR: return kPortToolbar;
    case IDR_FULL_SCREEN_BAR: return kFullScreenToolbar;
    default: return {};
    }
}

} // namespace

std::vector<ToolbarButtonResource> ToolbarButtons(int toolbarId)
{
    std::vector<ToolbarButtonResource> buttons;
    int nextImage = 0;
    for (const int command : ToolbarCommands(toolbarId))
        buttons.push_back({command, command == kSep ? -1 : nextImage++});
    return buttons;
}

int ToolbarImageIndex(int toolbarId, int commandId)
{
    for (const ToolbarButtonResource& button : ToolbarButtons(toolbarId))
        if (commandId != kSep && button.commandId == commandId)
            return button.imageIndex;
    return -1;
}

} // namespace tembrel

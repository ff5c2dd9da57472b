#pragma once
// The toolbar resources: buttons in order, each with its command and the index of its image
// in the toolbar's bitmap (the non-separator buttons are numbered 0, 1, 2 ... in order).

#include <span>
#include <vector>

namespace tembrel {

inline constexpr int kToolbarImageWidth = 16;
inline constexpr int kToolbarImageHeight = 15;
inline constexpr int kSeparatorCommand = 0;

struct ToolbarButtonResource {
    int commandId;   // kSeparatorCommand for a separator
    int imageIndex;  // -1 for a separator
};

// The buttons of toolbar `toolbarId`; empty when there is no such toolbar.
std::vector<ToolbarButtonResource> ToolbarButtons(int toolbarId);

// The image index of `commandId`'s button on the toolbar, or -1 when it has none.
int ToolbarImageIndex(int toolbarId, int commandId);

} // namespace tembrel

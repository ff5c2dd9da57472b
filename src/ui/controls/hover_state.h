#pragma once
// Hover looks that follow the pointer where no event tells a widget that the pointer has
// left: a popup that closes while the pointer rests elsewhere sends the button it dropped down
// from no leave event, so the button would keep its raised frame until the pointer moves.
// User-interface thread only.

class QMenu;
class QToolButton;
class QWidget;

namespace tembrel {

// Takes `widget`'s hover look (and the prompt that came with it) away when the pointer is not
// over it. True when it did.
bool LeaveIfPointerOutside(QWidget* widget);

// Each time `menu`, dropped down from `button`, has closed: LeaveIfPointerOutside(button).
void FollowPointerAfterDropDown(QToolButton* button, QMenu* menu);

} // namespace tembrel

/*
 * Holds the application's fixed key-to-command bindings as one compile-time array and returns it
 * from AcceleratorTable when asked for the main frame's resource id; every other id gets an empty
 * span.
 */
#include "res/accelerators.h"

#include "res/command_ids.h"
#include "res/resource_ids.h"

namespace tembrel {
namespace {

// Short aliases keep each table row on one line; kNone marks the function keys that are pressed
// without any modifier.
constexpr Qt::KeyboardModifier kCtrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifier kShift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifier kAlt = Qt::AltModifier;
constexpr Qt::KeyboardModifier kNone = Qt::NoModifier;

// Table 128: the main window's and, through the document template, the port windows'.
constexpr AcceleratorResource kMainAccelerators[] = {
    {QKeyCombination(kCtrl, Qt::Key_N), ID_FILE_NEW},
    {QKeyCombination(kCtrl, Qt::Key_O), ID_FILE_OPEN},
    {QKeyCombination(kCtrl, Qt::Key_S), ID_FILE_SAVE},
    {QKeyCombination(kCtrl, Qt::Key_C), ID_EDIT_COPY},
    {QKeyCombination(kCtrl, Qt::Key_Insert), ID_EDIT_COPY},
    {QKeyCombination(kCtrl, Qt::Key_X), ID_EDIT_CUT},
    {QKeyCombination(kShift, Qt::Key_Delete), ID_EDIT_CUT},
    {QKeyCombination(kCtrl, Qt::Key_V), ID_EDIT_PASTE},
    {QKeyCombination(kShift, Qt::Key_Insert), ID_EDIT_PASTE},
    {QKeyCombination(kCtrl, Qt::Key_Z), ID_EDIT_UNDO},
    {QKeyCombination(kAlt, Qt::Key_Backspace), ID_EDIT_UNDO},
    {QKeyCombination(kNone, Qt::Key_F1), ID_APP_ABOUT},
    {QKeyCombination(kNone, Qt::Key_F2), ID_TRAY_HIDE},
    {QKeyCombination(kNone, Qt::Key_F4), ID_PORT_SETTINGS},
    {QKeyCombination(kNone, Qt::Key_F5), ID_DISPLAY_SETTINGS},
    {QKeyCombination(kNone, Qt::Key_F6), ID_NEXT_PANE},
    {QKeyCombination(kShift, Qt::Key_F6), ID_PREV_PANE},
    {QKeyCombination(kNone, Qt::Key_F8), ID_DISPLAY_PAUSE},
    {QKeyCombination(kNone, Qt::Key_F10), ID_PORT_SEND},
    {QKeyCombination(kNone, Qt::Key_F11), ID_VIEW_FULL_SCREEN},
};

} // namespace

// The returned span views a namespace-scope array, so it stays valid for the whole program and the
// caller never frees it.
std::span<const AcceleratorResource> AcceleratorTable(int tableId)
{
    if (tableId == IDR_MAINFRAME)
        return kMainAccelerators;
    // Every id except IDR_MAINFRAME, unknown ones included, gets a span of size zero rather than
    // an error.
    return {};
}

} // namespace tembrel

/*
 * Removes a stale hover look: when Qt still marks a widget under the mouse while the pointer lies
 * outside it, a synthetic Leave event is sent. Hooks that check onto a tool button's menu hiding.
 */
#include "ui/controls/hover_state.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QToolButton>

namespace tembrel {

bool LeaveIfPointerOutside(QWidget* widget)
{
    if (widget == nullptr || !widget->underMouse())
        return false;
    if (widget->rect().contains(widget->mapFromGlobal(QCursor::pos())))
        return false;
    // Cleared before the Leave is sent, so handlers already see underMouse() as false.
    widget->setAttribute(Qt::WA_UnderMouse, false);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(widget, &leave);
    widget->update();
    return true;
}

void FollowPointerAfterDropDown(QToolButton* button, QMenu* menu)
{
    // QPointer lets the deferred call see a destroyed button as null. The check already returns
    // false for null.
    QObject::connect(menu, &QMenu::aboutToHide, button, [button = QPointer<QToolButton>(button)] {
        // Later: the button is still inside its drop-down handling while the menu hides.
        QTimer::singleShot(0, button, [button] { LeaveIfPointerOutside(button); });
    });
}

} // namespace tembrel

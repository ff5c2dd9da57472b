/*
 * Keeps at most one message box per port for a lost serial line: Lost opens it or rewrites it as a
 * warning, and Restored turns it into information and starts a single-shot timer that closes it
 * after RestoredShownFor. The box is held by a QPointer, so one the user closed reads as null.
 */
#include "ui/port/line_loss_notice.h"

#include "res/resource_access.h"
#include "res/string_table.h"
#include "ui/controls/message_box.h"

#include <QMessageBox>
#include <QWidget>

namespace tembrel {

CLineLossNotice::CLineLossNotice(QWidget* parent) : QObject(parent), parent_(parent)
{
    closer_.setSingleShot(true);
    closer_.setInterval(RestoredShownFor);
    connect(&closer_, &QTimer::timeout, this, [this] {
        if (box_)
            box_->close();
    });
}

void CLineLossNotice::Lost(const QString& port, const QString& reason)
{
    // Stopping the closer first keeps a box that was showing a restoration from closing under a
    // new loss.
    closer_.stop();
    const QString text = port + QLatin1Char('\n') + reason;
    if (box_) {
        box_->setIcon(QMessageBox::Warning);
        box_->setText(text);
    } else {
        box_ = ShowNotice(parent_, text);
    }
}

void CLineLossNotice::Restored(const QString& port)
{
    if (!box_)
        return; // the user closed it: nothing to correct
    box_->setIcon(QMessageBox::Information);
    box_->setText(port + QLatin1Char('\n') + ResourceString(ids::IDS_SERIAL_LINE_RESTORED));
    closer_.start();
}

} // namespace tembrel

/*
 * Shows the program's warning boxes with the application title as caption, and builds message
 * texts from the string table with the system's reason for a failure.
 */
#include "ui/controls/message_box.h"

#include "engine/failure_reason.h"
#include "res/resource_access.h"
#include "res/string_table.h"

#include <QMessageBox>

namespace tembrel {

void ShowMessage(QWidget* parent, const QString& text)
{
    // The box lives on the stack, and exec blocks until it is answered.
    QMessageBox box(QMessageBox::Warning, ResourceString(ids::IDS_APP_TITLE), text, QMessageBox::Ok,
                    parent);
    box.exec();
}

QMessageBox* ShowNotice(QWidget* parent, const QString& text)
{
    auto* box = new QMessageBox(QMessageBox::Warning, ResourceString(ids::IDS_APP_TITLE), text, QMessageBox::Ok,
                                parent);
    // Allocated on the heap and deleted on close, so the returned pointer is valid only until the
    // box is closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
    return box;
}

void ShowMessage(QWidget* parent, int stringId)
{
    ShowMessage(parent, ResourceString(stringId));
}

QString WithSystemReason(const QString& text, const QString& reason)
{
    if (reason.isEmpty())
        return text;
    // The reason goes in parentheses on a new line: "Cannot open\n(Permission denied)".
    return text + QStringLiteral("\n(%1)").arg(reason);
}

QString MessageText(int stringId, int osError)
{
    const QString text = ResourceString(stringId);
    // With errno 0 no reason is looked up, and the text stands alone.
    if (osError == 0)
        return text;
    return WithSystemReason(text, QString::fromStdString(FailureReason(stringId, osError)));
}

} // namespace tembrel

#pragma once
// The program's one kind of message box: warning icon, OK button, caption "tembrel".

#include <QString>

class QMessageBox;
class QWidget;

namespace tembrel {

// Modal; returns when the user has pressed OK.
void ShowMessage(QWidget* parent, const QString& text);
// The same with text `stringId` of the string table.
void ShowMessage(QWidget* parent, int stringId);
// The same box, not modal: returns at once; the box deletes itself when answered.
QMessageBox* ShowNotice(QWidget* parent, const QString& text);

// `text` with the operating system's reason for the failure on a line of its own, so the
// user learns what really went wrong; `text` alone when there is no reason.
QString WithSystemReason(const QString& text, const QString& reason);
// Text `stringId` of the string table with the reason for errno `osError` below it.
QString MessageText(int stringId, int osError);

} // namespace tembrel

#pragma once
// The program's one kind of message box: warning icon, OK button, caption "tembrel".

#include <QString>

class QWidget;

namespace tembrel {

// Modal; returns when the user has pressed OK.
void ShowMessage(QWidget* parent, const QString& text);
// The same with text `stringId` of the string table.
void ShowMessage(QWidget* parent, int stringId);

} // namespace tembrel

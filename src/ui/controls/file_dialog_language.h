#pragma once
// Qt's own file dialog in the program's language. Its list writes sizes and dates in the
// system's locale (English where the desktop's is) and names a folder in words Qt's Chinese
// translation lacks; this lists them in the default locale (see LoadQtTranslations) and with
// the translated word. User-interface thread only.

class QFileDialog;

namespace tembrel {

// Call before the dialog is shown (not for a native dialog).
void ListInProgramLanguage(QFileDialog& dialog);

} // namespace tembrel

#pragma once
// The save dialog of a port's files: Qt's own dialog, the same on every desktop, with one
// name filter per kind of file. A name typed without a suffix gets the suffix of the kind
// chosen in the dialog. User-interface thread only.

#include <QString>

#include <optional>
#include <span>

class QWidget;

namespace tembrel {

struct SaveFileKind {
    QString nameFilter; // e.g. "data 文件 (*.txt)"
    QString suffix;     // without the dot
};

struct SaveFileChoice {
    QString path;
    std::size_t kind = 0; // index into the kinds offered
};

// Asks for a file to write, proposing `proposed`; nothing when the user cancels.
std::optional<SaveFileChoice> AskSaveFileName(QWidget* parent, std::span<const SaveFileKind> kinds,
                                              const QString& proposed);

} // namespace tembrel

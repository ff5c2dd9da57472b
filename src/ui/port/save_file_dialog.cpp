/*
 * Builds a modal Qt save dialog with one name filter per offered kind and keeps its default suffix
 * in step with the chosen filter. It returns the chosen path together with the index of its kind.
 * That index is found by looking the selected filter up in the same list given to the dialog.
 */
#include "ui/port/save_file_dialog.h"

#include "ui/controls/file_dialog_language.h"

#include <QFileDialog>
#include <QStringList>

namespace tembrel {

std::optional<SaveFileChoice> AskSaveFileName(QWidget* parent, std::span<const SaveFileKind> kinds,
                                              const QString& proposed)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    ListInProgramLanguage(dialog);
    QStringList filters;
    for (const SaveFileKind& kind : kinds)
        filters << kind.nameFilter;
    dialog.setNameFilters(filters);
    const auto kindOf = [&](const QString& filter) {
        const qsizetype index = filters.indexOf(filter);
        // A filter not in the list maps to kind 0; with filters {"A", "B"} and "B" selected, the
        // result is 1.
        return index < 0 ? std::size_t{0} : static_cast<std::size_t>(index);
    };
    if (!kinds.empty())
        dialog.setDefaultSuffix(kinds.front().suffix);
    // The suffix follows the kind the user picks, so the dialog's question about replacing
    // a file asks about the file really written.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&](const QString& filter) { dialog.setDefaultSuffix(kinds[kindOf(filter)].suffix); });
    dialog.selectFile(proposed);
    // A cancel, or an accept that yields no file, gives nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return SaveFileChoice{dialog.selectedFiles().constFirst(), kindOf(dialog.selectedNameFilter())};
}

} // namespace tembrel

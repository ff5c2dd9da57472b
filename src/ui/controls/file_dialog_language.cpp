/*
 * Installs a pass-through proxy model on a QFileDialog. When the source is a QFileSystemModel, it
 * rewrites the display text of the size, type and date columns using the default QLocale and a
 * translated folder name. Every other role, column or source model gets QIdentityProxyModel's
 * value unchanged.
 */
#include "ui/controls/file_dialog_language.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>

namespace tembrel {
namespace {

// The file system model's columns.
enum Column { NameColumn, SizeColumn, TypeColumn, DateColumn };

class ProgramLanguageList : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        // Sorting, icons and other roles keep the source's values; only the displayed text
        // changes.
        if (role != Qt::DisplayRole || files == nullptr)
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        switch (index.column()) {
        case SizeColumn:
            // Folders get no size text from here and fall through to the base value.
            if (!files->isDir(source))
                return QLocale().formattedDataSize(files->size(source));
            break;
        case TypeColumn:
            if (files->isDir(source))
                return QCoreApplication::translate("QFileDialog", "Folder");
            break;
        // Files and folders alike get the short locale format.
        case DateColumn: return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
        default: break;
        }
        return QIdentityProxyModel::data(index, role);
    }
};

} // namespace

void ListInProgramLanguage(QFileDialog& dialog)
{
    // The dialog is the proxy's parent, so the proxy is deleted with it.
    dialog.setProxyModel(new ProgramLanguageList(&dialog));
}

} // namespace tembrel

/*
 * Imports and exports the stored messages as a UTF-8 text file. ParseMessageFile and
 * WriteMessageFile handle the format. These functions handle the file itself, the conversion
 * between UTF-8 and the GBK the records hold, and the error messages. Import applies a parsed file
 * to a copy of the current settings and returns it, or shows why and returns nothing. Export
 * writes through QSaveFile, so a failed write leaves an existing file unchanged.
 */
#include "ui/dialogs/message_file_io.h"

#include "engine/message_file.h"
#include "res/resource_access.h"
#include "res/string_table.h"
#include "ui/controls/gbk_text.h"
#include "ui/controls/message_box.h"
#include "ui/port/save_file_dialog.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QSaveFile>


namespace tembrel {
namespace {

// Far beyond four messages and sixteen rules: a larger file is not a message file.
constexpr qint64 kLargestFile = 1 << 20;

// The file is UTF-8; the records hold the display's GBK.
std::optional<std::string> Utf8ToGbk(std::string_view text)
{
    const QString unicode = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    const QByteArray gbk = ToGbk(unicode);
    // A character GBK cannot hold, such as an emoji, does not survive the round trip, so the
    // conversion reports failure rather than storing altered text.
    if (FromGbk(gbk) != unicode)
        return std::nullopt;
    return gbk.toStdString();
}

std::optional<std::string> GbkToUtf8(std::string_view text)
{
    // Always returns a value, so export has no encoding failure.
    return FromGbk(QByteArrayView(text.data(), static_cast<qsizetype>(text.size()))).toUtf8().toStdString();
}

QString FileFilter() { return ResourceString(ids::IDS_FILTER_MESSAGE_FILE); }

} // namespace

std::optional<PortSettings> ImportMessageFile(QWidget* parent, const QString& path, const PortSettings& current)
{
    // Native separators are used only in messages; the file is opened with the path as given.
    const QString shown = QDir::toNativeSeparators(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowMessage(parent, ResourceString(ids::IDS_MESSAGE_FILE_UNREADABLE).arg(shown, file.errorString()));
        return std::nullopt;
    }
    // The size is checked before readAll, so an oversized file is never loaded into memory.
    if (file.size() > kLargestFile) {
        ShowMessage(parent, ids::AFX_IDP_FILE_TOO_LARGE);
        return std::nullopt;
    }
    const QByteArray content = file.readAll();
    const auto parsed = ParseMessageFile(std::string_view(content.constData(), static_cast<std::size_t>(content.size())),
                                         Utf8ToGbk);
    if (const auto* error = std::get_if<MessageFileError>(&parsed)) {
        // The message names the file, the line the parser stopped at and the parser's reason.
        ShowMessage(parent, ResourceString(ids::IDS_MESSAGE_FILE_AT_LINE)
                                .arg(shown)
                                .arg(error->line)
                                .arg(ResourceString(error->stringId)));
        return std::nullopt;
    }
    // ApplyTo works on a copy of `current`, so the caller's settings change only if it takes the
    // returned value.
    PortSettings imported = current;
    std::get<MessageFile>(parsed).ApplyTo(imported);
    return imported;
}

bool ExportMessageFile(QWidget* parent, const QString& path, const PortSettings& settings)
{
    const std::string content = WriteMessageFile(MessageFile::From(settings), GbkToUtf8);
    QSaveFile file(path);
    // The conditions short-circuit in order: open, then write (negative on error), then commit.
    // The message shows the error string of whichever step failed.
    if (!file.open(QIODevice::WriteOnly) || file.write(content.data(), static_cast<qint64>(content.size())) < 0
        || !file.commit()) {
        ShowMessage(parent, ResourceString(ids::IDS_MESSAGE_FILE_UNWRITABLE)
                                .arg(QDir::toNativeSeparators(path), file.errorString()));
        return false;
    }
    return true;
}

std::optional<PortSettings> AskAndImportMessageFile(QWidget* parent, const PortSettings& current)
{
    // An empty path means the user cancelled, and nothing is shown.
    const QString path = QFileDialog::getOpenFileName(parent, QString(), QString(), FileFilter(), nullptr,
                                                      QFileDialog::DontUseNativeDialog);
    if (path.isEmpty())
        return std::nullopt;
    return ImportMessageFile(parent, path, current);
}

void AskAndExportMessageFile(QWidget* parent, const PortSettings& settings)
{
    // A single file kind, with "txt" as its extension.
    const SaveFileKind kinds[] = {{FileFilter(), QStringLiteral("txt")}};
    if (const auto choice = AskSaveFileName(parent, kinds, QString()))
        ExportMessageFile(parent, choice->path, settings);
}

} // namespace tembrel

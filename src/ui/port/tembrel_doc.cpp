/*
 * Writes and reads a port window's files and handles its two save commands. Saving takes the
 * view's bytes and writes them through QSaveFile, so the target is replaced only on commit; a
 * failure is reported in a message box. SaveAs asks for a name and remembers the path only after a
 * successful write, and Save then reuses that path. Reading opens without blocking, refuses
 * anything but a regular file and enforces the size limit. OnCloseDocument lowers the host's port
 * count at most once.
 */
#include "ui/port/tembrel_doc.h"

#include "res/command_ids.h"
#include "res/resource_access.h"
#include "res/string_table.h"
#include "ui/controls/message_box.h"
#include "ui/port/port_host.h"
#include "ui/port/save_file_dialog.h"
#include "ui/port/tembrel_view.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tembrel {
namespace {

// The document template's strings: name, file type, extension.
const QString DocumentName = QStringLiteral("data");
const QString FileFilter = QStringLiteral("data 文件 (*.txt)");
const QString DefaultSuffix = QStringLiteral("txt");

QString WithPath(int stringId, const QString& path)
{
    return ResourceString(stringId).arg(QDir::toNativeSeparators(path));
}

} // namespace

QString WriteDisplayFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        // The message follows the failure: a permission error first, then a folder that does not
        // exist, else a generic write error; each names the path and adds the system's reason.
        int stringId = ids::AFX_IDP_FAILED_IO_ERROR_WRITE;
        if (file.error() == QFileDevice::PermissionsError)
            stringId = ids::AFX_IDP_FAILED_ACCESS_WRITE;
        else if (!QFileInfo(path).absoluteDir().exists())
            stringId = ids::AFX_IDP_FAILED_INVALID_PATH;
        return WithSystemReason(WithPath(stringId, path), file.errorString());
    }
    // A short write or a failed commit leaves any existing file at `path` as it was, because an
    // uncommitted QSaveFile discards its temporary file.
    if (file.write(bytes) != bytes.size() || !file.commit())
        return WithSystemReason(WithPath(ids::AFX_IDP_FAILED_IO_ERROR_WRITE, path), file.errorString());
    return {};
}

std::optional<QByteArray> ReadDisplayFile(const QString& path, QString& error)
{
    // Non-blocking, so that a FIFO or a device cannot hold the window in open(); only a
    // regular file is read.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // A missing path is reported as an invalid path; any other open failure, such as denied
        // access, as a denied read.
        error = errno == ENOENT ? WithPath(ids::AFX_IDP_FAILED_INVALID_PATH, path)
                                : WithPath(ids::AFX_IDP_FAILED_ACCESS_READ, path);
        return std::nullopt;
    }
    struct stat status{};
    const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    QFile file;
    // Once opened, QFile owns `fd` and closes it itself; on either failure the descriptor is
    // closed here instead.
    if (!regular || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        error = WithPath(regular ? ids::AFX_IDP_FAILED_IO_ERROR_READ : ids::IDS_OPEN_NOT_REGULAR_FILE, path);
        return std::nullopt;
    }
    // With the limit of 1048575, a file of 1048576 bytes is refused here, before any read.
    if (file.size() > MaxOpenFileSize) {
        error = ResourceString(ids::AFX_IDP_FILE_TOO_LARGE);
        return std::nullopt;
    }
    // Read one byte past the limit: a file that grew since its size was taken still fails.
    const QByteArray bytes = file.read(MaxOpenFileSize + 1);
    if (bytes.size() > MaxOpenFileSize) {
        error = ResourceString(ids::AFX_IDP_FILE_TOO_LARGE);
        return std::nullopt;
    }
    if (file.error() != QFileDevice::NoError) {
        error = WithPath(ids::AFX_IDP_FAILED_IO_ERROR_READ, path);
        return std::nullopt;
    }
    return bytes;
}

CTembrelDoc::CTembrelDoc(CTembrelView& view, CPortHost& host, QObject* parent)
    : QObject(parent), view_(view), host_(host)
{
}

bool CTembrelDoc::Save()
{
    if (path_.isEmpty())
        return SaveAs();
    return SaveTo(path_);
}

bool CTembrelDoc::SaveAs()
{
    const SaveFileKind kinds[] = {{FileFilter, DefaultSuffix}};
    // Proposes the path of the last save, or the document name for a first save.
    const auto choice = AskSaveFileName(host_.DialogParent(), kinds, path_.isEmpty() ? DocumentName : path_);
    if (!choice)
        return false;
    const QString path = choice->path;
    if (!SaveTo(path))
        return false;
    // `path_` changes only after a successful write, so a failed Save As leaves Save pointing at
    // the earlier file.
    path_ = path;
    return true;
}

bool CTembrelDoc::SaveTo(const QString& path)
{
    const QString error = WriteDisplayFile(path, view_.DisplayBytes());
    if (!error.isEmpty()) {
        ShowMessage(host_.DialogParent(), error);
        return false;
    }
    return true;
}

void CTembrelDoc::OnCloseDocument()
{
    if (closed_)
        return;
    closed_ = true;
    host_.ChangePortCount(-1);
}

bool CTembrelDoc::OnCommand(int id)
{
    switch (id) {
    // Both commands count as handled whatever the save's outcome; SaveTo has already shown any
    // failure.
    case ID_FILE_SAVE: Save(); return true;
    case ID_FILE_SAVE_AS: SaveAs(); return true;
    default: return false;
    }
}

bool CTembrelDoc::OnUpdateCommand(int id, CommandState&)
{
    // Claims the two save commands without changing `state`.
    return id == ID_FILE_SAVE || id == ID_FILE_SAVE_AS;
}

} // namespace tembrel

#pragma once
// The document of a port window: saves the view's text to a file and loads a file into it,
// keeps the main window's port count right when the port closes, and never asks to save.
//
// Files hold the view's bytes (see CTembrelView::DisplayBytes): a file opened and saved
// unedited comes back byte for byte. A save is written to a temporary file and put in place
// only when complete, so a failed or partial write never replaces a good file.

#include "ui/port/command_target.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <optional>

namespace tembrel {

class CPortHost;
class CTembrelView;

// Files larger than this are not opened.
inline constexpr qint64 MaxOpenFileSize = 1048575;

// Writes `bytes` to `path`. An empty string on success, else the message to show, with the
// system's reason.
QString WriteDisplayFile(const QString& path, const QByteArray& bytes);

// Reads a display file. Its bytes on success; otherwise nothing, with `error` set to the
// message to show. Only a regular file is read: a FIFO, a folder or a device is refused
// without waiting on it.
std::optional<QByteArray> ReadDisplayFile(const QString& path, QString& error);

class CTembrelDoc : public QObject, public CCommandTarget {
    Q_OBJECT
public:
    CTembrelDoc(CTembrelView& view, CPortHost& host, QObject* parent);

    // Command 57603: saves to the file of the last save, asking for a name the first time.
    bool Save();
    // Command 57604: always asks for a name. False when cancelled or failed.
    bool SaveAs();
    // Saves to `path` without asking; reports a failure. True when written.
    bool SaveTo(const QString& path);

    // The port window is going: the port count goes down by one (once).
    void OnCloseDocument();

    QString PathName() const { return path_; }

    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, CommandState& state) override;

private:
    CTembrelView& view_;
    CPortHost& host_;
    QString path_;
    bool closed_ = false;
};

} // namespace tembrel

#pragma once
// "导入…" and "导出…" of the message file: the file's stored messages, reply rules and receive
// checks into or out of a port's settings. A file is taken whole or not at all; a malformed
// one gives a message with its line. User-interface thread only.

#include "engine/port_settings.h"

#include <QString>

#include <optional>

class QWidget;

namespace tembrel {

// `current` with the file at `path` applied, or nothing after a message saying why.
std::optional<PortSettings> ImportMessageFile(QWidget* parent, const QString& path, const PortSettings& current);
// Writes the messages and talk settings of `settings` to `path`; false after a message.
bool ExportMessageFile(QWidget* parent, const QString& path, const PortSettings& settings);

// The same, asking for the file first; nothing (false) when the user cancels.
std::optional<PortSettings> AskAndImportMessageFile(QWidget* parent, const PortSettings& current);
void AskAndExportMessageFile(QWidget* parent, const PortSettings& settings);

} // namespace tembrel

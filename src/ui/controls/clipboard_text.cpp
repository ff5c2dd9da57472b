/*
 * Answers whether the clipboard holds text from a cached value. dataChanged clears that value, so
 * the MIME data is read once per change.
 */
#include "ui/controls/clipboard_text.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>

#include <optional>

namespace tembrel {

bool ClipboardHoldsText()
{
    // QPointer turns null when its clipboard is destroyed, so a later clipboard never matches it,
    // even at the same address.
    static QPointer<QClipboard> watched;
    static std::optional<bool> holdsText;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (watched != clipboard) {
        // A new application object has a clipboard of its own.
        watched = clipboard;
        holdsText.reset();
        QObject::connect(clipboard, &QClipboard::dataChanged, clipboard, [] { holdsText.reset(); });
    }
    if (!holdsText) {
        const QMimeData* data = clipboard->mimeData();
        // A clipboard with no MIME data counts as holding no text.
        holdsText = data != nullptr && data->hasText();
    }
    return *holdsText;
}

} // namespace tembrel

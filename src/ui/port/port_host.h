#pragma once
// What a port window needs of the window that hosts it (the main window) and of the
// application: the port count, the serial lines, activation and the end of the window.
// User-interface thread only.

#include "engine/port_settings.h"

#include <QString>

#include <vector>

class QWidget;

namespace tembrel {

class CChildFrame;
class CCommandTarget;

class CPortHost {
public:
    virtual ~CPortHost() = default;

    // This machine's address as dotted text, or empty.
    virtual QString LocalIpText() const = 0;
    // +1 when a port window is created, -1 when its document closes.
    virtual void ChangePortCount(int delta) = 0;

    // The record of serial line `lineIndex` (0 or 1) for the whole run.
    virtual SerialLineSettings& SerialLine(int lineIndex) = 0;
    // A port of the line comes into being or ends; the line is in use while any exists.
    virtual void AcquireSerialLine(int lineIndex) = 0;
    virtual void ReleaseSerialLine(int lineIndex) = 0;

    // Makes `frame` the active port window.
    virtual void ActivatePort(CChildFrame* frame) = 0;
    // Closes `frame`'s window once the current event has been handled: its document closes
    // and the window, its view and its document are destroyed.
    virtual void DestroyPort(CChildFrame* frame) = 0;
    // Command 57600 as the port window forwards it.
    virtual void NewPort() = 0;

    // Where dialogs and message boxes of a port are parented.
    virtual QWidget* DialogParent() = 0;
    // The rest of a port command's route after the port window: main window, application.
    virtual void AppendHostChain(std::vector<CCommandTarget*>& chain) = 0;
    // Shows a status prompt in the host's message pane (empty: the idle text).
    virtual void ShowPrompt(const QString& prompt) = 0;
};

} // namespace tembrel

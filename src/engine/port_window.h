#pragma once
// What a port's engine needs of "the view's window". The desktop view, tembrel-cli and the
// tests each implement it. Thread contracts are part of the interface:

#include "engine/window_messages.h"

#include <chrono>
#include <cstddef>
#include <string_view>

namespace tembrel {

class PortWindow {
public:
    virtual ~PortWindow() = default;

    // Any thread. Asynchronous: queues `message` (UM_RECORD_ARRIVED, UM_SEND_NEXT,
    // UM_PORT_STOPPED, UM_LINE_LOST, UM_LINE_RESTORED) for the user-interface thread and
    // returns at once.
    //
    // UM_LINE_LOST comes once each time a serial port's device vanishes, with the system's
    // reason in PortEngine::lineLostError. The worker goes on, looking for the device and
    // dropping what is queued to send, and posts UM_LINE_RESTORED once the device is open
    // again with the port's settings. So the window must tell the user without waiting for
    // an answer (a box that does not block the worker, a line on stderr) and show the port
    // as disconnected until UM_LINE_RESTORED; or it may close the port instead.
    //
    // UM_CONNECTION_CHANGED comes after every change of a TCP port's connections (the
    // client's state, the server's clients); PortEngine::Connections() tells the state now.
    // Changes may merge: read the whole state each time.
    virtual void PostMessage(int message) = 0;

    // Display pump thread: `count` records with a payload reached the display (one at a time
    // when paced, many at once while every message is shown), as many UM_RECORD_ARRIVED. A
    // window that takes them as one keeps a flood from filling its queue with a message per
    // record.
    virtual void RecordsArrived(std::size_t count)
    {
        for (; count > 0; --count)
            PostMessage(UM_RECORD_ARRIVED);
    }

    // Display pump thread. Returns once the window has taken `text` (the display's bytes) for
    // the end of the port's text, or once it is known that the window is gone: appended, or
    // held, in order, for the window's next frame. A window that holds text holds a bounded
    // amount, and waits for the user-interface thread beyond it, so a flood is shown at the
    // window's pace. Never called on the user-interface thread.
    virtual void AppendText(std::string_view text) = 0;

    // Display pump thread. The same hand-over, to the separated send display.
    virtual void AppendSeparated(std::string_view text) = 0;

    // Worker thread. Shows message `stringId` of the string table (with the reason for
    // `osError`, an errno value, where it is not 0: FailureReason) and returns when the user
    // has answered. Only for failures that end the port: the worker is held meanwhile.
    virtual void ShowMessage(int stringId, int osError) = 0;

    // The port's worker or its recording's writer thread: the running recording has just
    // lost its first message, because a write failed (`writeError`, an errno value) or the
    // disk did not keep up (0). Once per recording; must not block. The window may tell the
    // user here, or show it with the counts.
    virtual void RecordingLosing(int /*writeError*/) {}

    // User-interface thread: timer 1 of the view, which calls PortEngine::OnTimer every
    // `interval` (the call may come on a thread of the timer's own) and keeps its phase;
    // after a stall longer than one interval it goes on without a burst of missed ticks, and
    // tells their number to PortEngine::OnTicksMissed.
    // Once KillTimer has returned, no call comes any more.
    virtual void SetTimer(std::chrono::milliseconds interval) = 0;
    virtual void KillTimer() = 0;
};

} // namespace tembrel

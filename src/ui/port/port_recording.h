#pragma once
// A port's recording as its window runs it: command "记录报文…" asks for a file and its form
// (pcapng or text log) and starts the engine's capture, or ends the capture that runs. The
// status bar shows State(). User-interface thread only; stopping never waits for the disk.

#include "engine/capture_writer.h"
#include "engine/port_counters.h"
#include "ui/port/traffic_panes.h"

#include <QString>

namespace tembrel {

class CPortHost;
class PortEngine;

// The form a file is written in: its suffix when it names one, else the kind chosen.
CaptureFormat RecordingFormat(const QString& path, CaptureFormat chosen);

class CPortRecording {
public:
    CPortRecording(PortEngine& engine, CPortHost& host);

    // The command: asks for a file and starts recording, or stops the recording that runs.
    void Toggle();
    // Records into `path` from now on; a file that cannot be created is reported to the user
    // and changes nothing. True when recording.
    bool Start(const QString& path, CaptureFormat format);
    void Stop();
    bool Running() const;

    RecordingState State() const;

private:
    PortEngine& engine_;
    CPortHost& host_;
    QString path_;      // of the recording that runs, or of the last one
    PortCounts atStart_; // the counters when it started
};

} // namespace tembrel

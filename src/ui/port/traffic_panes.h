#pragma once
// Status-bar panes of a port window: how many messages it received (sent, for a UDP send
// port), how many the display skipped by design ("未显示": sampled out, not lost) and how
// many were really lost ("丢失", red above 0), with every counter (and, on a port that sends
// and receives, the reply times) in their tooltip, and, while the port records to a file, how
// that recording fares. They read the engine's counters at every display frame and repaint
// only when a figure changed, so a flood costs them nothing more than an idle port. A pane
// that needs more room for its figure widens and says so (grew), so that its window can make
// room: no figure is ever cut off. User-interface thread only.

#include "engine/port_counters.h"
#include "engine/port_settings.h"
#include "engine/reply_times.h"
#include "ui/port/display_frames.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QLabel;
class QStatusBar;

namespace tembrel {

// A recording as its pane shows it.
struct RecordingState {
    QString path; // empty: nothing records
    std::uint64_t recorded = 0;
    std::uint64_t lost = 0;
    int writeError = 0; // errno of a failed write
    bool operator==(const RecordingState&) const = default;
};

class CTrafficPanes : public QObject, public DisplayFrameClient {
    Q_OBJECT
public:
    using RecordingSource = std::function<RecordingState()>;

    // Adds the panes at the right end of `bar`; the recording pane, hidden while nothing
    // records, asks `recording` for its state. The reply times are shown on ports that send
    // and receive.
    CTrafficPanes(QStatusBar* bar, PortKind kind, std::shared_ptr<const PortCounters> counters,
                  RecordingSource recording = {}, std::shared_ptr<const ReplyTimes> replyTimes = {});
    ~CTrafficPanes() override;

    QLabel* TrafficPane() const { return traffic_; }
    QLabel* UnshownPane() const { return unshown_; }
    QLabel* LostPane() const { return lost_; }
    QLabel* RecordingPane() const { return recordingPane_; }

    // Reads the figures now rather than at the next frame (after a command changed them).
    void Refresh();

    // DisplayFrameClient: the figures are looked at once per frame.
    void OnDisplayFrame() override { Refresh(); }

signals:
    // A pane widened or appeared: the bar may now need more room than it has.
    void grew();

private:
    void Show(const PortCounts& now);
    void ShowRecording(const RecordingState& now);
    void SetText(QLabel* pane, const QString& text);

    std::shared_ptr<const PortCounters> counters_;
    const RecordingSource recording_;
    const std::shared_ptr<const ReplyTimes> replyTimes_; // null where replies are not timed
    const bool receives_;
    const int trafficId_;
    QLabel* traffic_;
    QLabel* unshown_;
    QLabel* lost_;
    QLabel* recordingPane_;
    PortCounts shown_;
    RecordingState recordingShown_;
};

} // namespace tembrel

#pragma once
// Two status-bar panes of a port window: how many messages it received (sent, for a UDP send
// port) and how many it lost anywhere, with every counter in their tooltip. They read the
// engine's counters a few times a second and repaint only when a figure changed, so a flood
// costs them nothing more than an idle port. User-interface thread only.

#include "engine/port_counters.h"
#include "engine/port_settings.h"

#include <QObject>
#include <QTimer>

#include <memory>

class QLabel;
class QStatusBar;

namespace tembrel {

class CTrafficPanes : public QObject {
public:
    // Adds the panes at the right end of `bar`.
    CTrafficPanes(QStatusBar* bar, PortKind kind, std::shared_ptr<const PortCounters> counters);

    QLabel* TrafficPane() const { return traffic_; }
    QLabel* DroppedPane() const { return dropped_; }

private:
    void Refresh();
    void Show(const PortCounts& now);

    std::shared_ptr<const PortCounters> counters_;
    const int trafficId_;
    QLabel* traffic_;
    QLabel* dropped_;
    PortCounts shown_;
    QTimer timer_;
};

} // namespace tembrel

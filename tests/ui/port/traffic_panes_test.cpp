// The traffic panes on their own: which count a port kind shows, and a figure that outgrows
// the pane's opening width widening it instead of being cut off.
#include "ui/port/port_test_support.h"
#include "ui/port/traffic_panes.h"

#include <QLabel>
#include <QStatusBar>

#include <gtest/gtest.h>

#include <memory>

using namespace tembrel;
using namespace tembrel::test;

namespace {

TEST(TrafficPanes, ShowTheKindsOwnCountAndWidenForLargeFigures)
{
    for (const PortKind kind : {PortKind::UdpReceive, PortKind::UdpSend, PortKind::Serial1}) {
        const bool sends = kind == PortKind::UdpSend;
        SCOPED_TRACE(static_cast<int>(kind));
        QStatusBar bar;
        auto counters = std::make_shared<PortCounters>();
        const CTrafficPanes panes(&bar, kind, counters);
        bar.show();
        EXPECT_EQ(panes.TrafficPane()->text(), sends ? "发出 0" : "收到 0");
        EXPECT_EQ(panes.DroppedPane()->text(), "丢弃 0");

        const int openingWidth = panes.DroppedPane()->width();
        PortCounters::Add(counters->received, 7);
        PortCounters::Add(counters->sent, 3);
        PortCounters::Add(counters->droppedKernel, 4'000'000'000);
        PortCounters::Add(counters->droppedCapture, 5'000'000'000);
        ASSERT_TRUE(ProcessUntil([&] { return panes.DroppedPane()->text() == "丢弃 9000000000"; }));
        EXPECT_EQ(panes.TrafficPane()->text(), sends ? "发出 3" : "收到 7");
        EXPECT_GT(panes.DroppedPane()->width(), openingWidth);
        EXPECT_GE(panes.DroppedPane()->width(), panes.DroppedPane()->sizeHint().width());
        EXPECT_EQ(panes.DroppedPane()->toolTip(),
                  "收到 7\n发出 3\n显示 0\n显示队列丢弃 0\n超长丢弃 0\n内核丢弃 4000000000\n记录 0\n记录丢弃 5000000000");
    }
}

} // namespace

// The traffic panes on their own: which count a port kind shows, what the display skipped
// kept apart from what was lost (red only for a loss), a figure that outgrows the pane's
// opening width widening it instead of being cut off, and what the tooltip tells.
#include "ui/port/port_test_support.h"
#include "ui/port/traffic_panes.h"

#include <QLabel>
#include <QSignalSpy>
#include <QStatusBar>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

using namespace tembrel;
using namespace tembrel::test;

namespace {

// Any difference from the status bar's own text colour counts as the alarm, so a pane drawn in the
// bar's colour reads as normal.
bool ShowsAlarm(const QLabel* pane, const QStatusBar& bar)
{
    return pane->palette().color(QPalette::WindowText) != bar.palette().color(QPalette::WindowText);
}

TEST(TrafficPanes, ShowTheKindsOwnCountAndWidenForLargeFigures)
{
    // Only UdpSend shows the sent count in the traffic pane; UdpReceive and Serial1 show the
    // received count, and only those two also get the check and reply lines in the tooltip.
    for (const PortKind kind : {PortKind::UdpReceive, PortKind::UdpSend, PortKind::Serial1}) {
        const bool sends = kind == PortKind::UdpSend;
        SCOPED_TRACE(static_cast<int>(kind));
        QStatusBar bar;
        auto counters = std::make_shared<PortCounters>();
        const CTrafficPanes panes(&bar, kind, counters);
        // The spy is attached before the bar is shown, so every widening in this pass is counted;
        // exactly one is expected.
        QSignalSpy grew(&panes, &CTrafficPanes::grew);
        bar.show();
        EXPECT_EQ(panes.TrafficPane()->text(), sends ? "发出 0" : "收到 0");
        EXPECT_EQ(panes.UnshownPane()->text(), "未显示 0");
        EXPECT_EQ(panes.LostPane()->text(), "丢失 0");

        // The opening width is read after show() and before any counter grows, as the baseline
        // that the ten-digit figure must exceed.
        const int openingWidth = panes.LostPane()->width();
        PortCounters::Add(counters->received, 7);
        PortCounters::Add(counters->sent, 3);
        // The two drops sum to 9,000,000,000, beyond what 32 bits can hold (4,294,967,295), so the
        // lost figure must be a 64-bit sum of the two.
        PortCounters::Add(counters->droppedKernel, 4'000'000'000);
        PortCounters::Add(counters->droppedCapture, 5'000'000'000);
        // The panes refresh only while events run, not when Add() is called, so the test waits on
        // the lost text.
        ASSERT_TRUE(ProcessUntil([&] { return panes.LostPane()->text() == "丢失 9000000000"; }));
        EXPECT_EQ(panes.TrafficPane()->text(), sends ? "发出 3" : "收到 7");
        EXPECT_GT(panes.LostPane()->width(), openingWidth);
        // A width below the size hint would cut the figure off.
        EXPECT_GE(panes.LostPane()->width(), panes.LostPane()->sizeHint().width());
        EXPECT_EQ(grew.count(), 1) << "the window must learn that a pane widened";
        // The lost line is the sum of the three indented lines under it: 0 + 4000000000 +
        // 5000000000; the unshown line is kept outside that sum.
        const QString counts = "收到 7\n发出 3\n显示 0\n未显示 0（显示只是取样，报文未丢失）\n丢失 9000000000\n"
                               "\u3000超长截断 0\n\u3000内核接收缓冲区溢出 4000000000\n\u3000记录未能写入 5000000000\n记录 0";
        // A port that receives also tells what its checks and replies found.
        EXPECT_EQ(panes.LostPane()->toolTip(),
                  sends ? counts : counts + "\n校验错 0\n序号丢失 0\n序号重复 0\n序号乱序 0\n自动应答 0\n自动应答来不及发出 0");
    }
}

// One row of counters together with the texts the unshown and lost panes must show; name labels
// the test instance.
struct WordsCase {
    const char* name;
    std::uint64_t droppedDisplay, droppedOversize, droppedKernel, droppedCapture;
    const char* unshown;
    const char* lost;
};

class TrafficPaneWords : public ::testing::TestWithParam<WordsCase> {};

// A display that samples loses nothing: only the oversize cuts, the kernel's drops and the
// recording's failures count as lost, and only they turn the lost pane red.
TEST_P(TrafficPaneWords, TellWhatTheDisplaySkippedFromWhatWasLost)
{
    const WordsCase& c = GetParam();
    QStatusBar bar;
    auto counters = std::make_shared<PortCounters>();
    const CTrafficPanes panes(&bar, PortKind::UdpReceive, counters);
    bar.show();
    // Every counter is added before any event runs, so the refresh that shows 5000 received shows
    // the rest as well.
    PortCounters::Add(counters->received, 5000);
    PortCounters::Add(counters->droppedDisplay, c.droppedDisplay);
    PortCounters::Add(counters->droppedOversize, c.droppedOversize);
    PortCounters::Add(counters->droppedKernel, c.droppedKernel);
    PortCounters::Add(counters->droppedCapture, c.droppedCapture);
    ASSERT_TRUE(ProcessUntil([&] { return panes.TrafficPane()->text() == "收到 5000"; }));
    EXPECT_EQ(panes.UnshownPane()->text(), QString::fromUtf8(c.unshown));
    EXPECT_EQ(panes.LostPane()->text(), QString::fromUtf8(c.lost));
    // droppedDisplay is left out: the sampled row has 4990 unshown, yet lost stays 0 and the pane
    // stays in the bar's colour.
    const bool lost = c.droppedOversize + c.droppedKernel + c.droppedCapture != 0;
    EXPECT_EQ(ShowsAlarm(panes.LostPane(), bar), lost);
    EXPECT_FALSE(ShowsAlarm(panes.UnshownPane(), bar));
    EXPECT_FALSE(ShowsAlarm(panes.TrafficPane(), bar));
}

// In every_loss, 2 + 3 + 4 gives lost 9, while the display's 1 appears only as unshown.
INSTANTIATE_TEST_SUITE_P(
    Counts, TrafficPaneWords,
    ::testing::Values(WordsCase{"sampled", 4990, 0, 0, 0, "未显示 4990", "丢失 0"},
                      WordsCase{"oversize", 0, 2, 0, 0, "未显示 0", "丢失 2"},
                      WordsCase{"kernel", 10, 0, 30, 0, "未显示 10", "丢失 30"},
                      WordsCase{"recording", 10, 0, 0, 4, "未显示 10", "丢失 4"},
                      WordsCase{"every_loss", 1, 2, 3, 4, "未显示 1", "丢失 9"}),
    [](const auto& info) { return std::string(info.param.name); });

// A cycle that fell behind says so in the tooltip once it has skipped a send, and only then.
TEST(TrafficPanes, TheTooltipTellsTheSendsACycleSkipped)
{
    QStatusBar bar;
    auto counters = std::make_shared<PortCounters>();
    const CTrafficPanes panes(&bar, PortKind::UdpSend, counters);
    bar.show();
    // The sent count comes first, so the tooltip can be checked without the cycle line while
    // cycleMissed is still zero.
    PortCounters::Add(counters->sent, 5);
    ASSERT_TRUE(ProcessUntil([&] { return panes.TrafficPane()->text() == "发出 5"; }));
    EXPECT_FALSE(panes.TrafficPane()->toolTip().contains("周期漏发")) << "nothing skipped, nothing said";
    // Once cycleMissed is non-zero, its line comes last in the tooltip.
    PortCounters::Add(counters->cycleMissed, 12);
    ASSERT_TRUE(ProcessUntil([&] { return panes.TrafficPane()->toolTip().endsWith("\n周期漏发 12"); }))
        << panes.TrafficPane()->toolTip().toStdString();
    // Both panes carry the same tooltip text.
    EXPECT_EQ(panes.LostPane()->toolTip(), panes.TrafficPane()->toolTip());
}

TEST(TrafficPanes, ThePortsThatTimeRepliesShowTheTalkCountersAndReplyTimes)
{
    QStatusBar bar;
    auto counters = std::make_shared<PortCounters>();
    auto times = std::make_shared<ReplyTimes>();
    const CTrafficPanes panes(&bar, PortKind::Serial1, counters, {}, times);
    // Sorted, the samples are 250, 1500 and 4000 µs: minimum 0.250, median 1.500, and p99 and
    // maximum 4.000, shown in milliseconds with three decimals.
    for (const int us : {1500, 250, 4000})
        times->Add(std::chrono::microseconds(us));
    PortCounters::Add(counters->replies, 3);
    PortCounters::Add(counters->noReply, 2);
    PortCounters::Add(counters->badChecksum, 1);
    PortCounters::Add(counters->seqLost, 4);
    PortCounters::Add(counters->seqDup, 5);
    PortCounters::Add(counters->seqReordered, 6);
    PortCounters::Add(counters->autoReplies, 7);
    PortCounters::Add(counters->autoRepliesDropped, 8);
    // The checksum line shows that a refresh has picked up these counters.
    ASSERT_TRUE(ProcessUntil([&] { return panes.TrafficPane()->toolTip().contains("校验错 1"); }));
    const QStringList lines = panes.TrafficPane()->toolTip().split('\n');
    // The first nine lines are the counts checked in the first test (received through recorded);
    // the check, sequence and auto-reply lines follow, then the reply counts and times.
    const QStringList talk = lines.mid(9);
    EXPECT_EQ(talk, QStringList({"校验错 1", "序号丢失 4", "序号重复 5", "序号乱序 6", "自动应答 7",
                                 "自动应答来不及发出 8", "收到应答 3", "无应答 2",
                                 "应答时间 3 次：最小 0.250 中位 1.500 p99 4.000 最大 4.000 毫秒"}));
}

} // namespace

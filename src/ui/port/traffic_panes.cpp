#include "ui/port/traffic_panes.h"

#include "res/resource_access.h"
#include "res/string_table.h"

#include <QLabel>
#include <QStatusBar>

#include <chrono>
#include <utility>

namespace tembrel {
namespace {

// Often enough to follow a flood by eye, rarely enough to cost nothing.
constexpr std::chrono::milliseconds RefreshInterval{250};

// The figure a pane has room for from the start; a larger one widens it, once per digit.
const QString OpeningFigure = QStringLiteral("000000");

// A sunken pane of fixed size: a new figure repaints the pane alone, with no new layout of
// the status bar.
QLabel* AddPane(QStatusBar* bar, int stringId)
{
    auto* pane = new QLabel(ResourceString(stringId).arg(OpeningFigure), bar);
    pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pane->setFixedSize(pane->sizeHint());
    pane->setAutoFillBackground(true);
    bar->addPermanentWidget(pane);
    return pane;
}

void SetFigure(QLabel* pane, int stringId, std::uint64_t figure)
{
    pane->setText(ResourceString(stringId).arg(figure));
    if (pane->sizeHint().width() > pane->width())
        pane->setFixedWidth(pane->sizeHint().width());
}

QString CountsTip(const PortCounts& c)
{
    QString tip = ResourceString(ids::IDS_PANE_COUNTS_TIP);
    for (const std::uint64_t figure : {c.received, c.sent, c.shown, c.droppedDisplay, c.droppedOversize,
                                       c.droppedKernel, c.captured, c.droppedCapture})
        tip = tip.arg(figure);
    return tip;
}

} // namespace

CTrafficPanes::CTrafficPanes(QStatusBar* bar, PortKind kind, std::shared_ptr<const PortCounters> counters)
    : QObject(bar), counters_(std::move(counters)),
      trafficId_(kind == PortKind::UdpSend ? ids::IDS_PANE_SENT : ids::IDS_PANE_RECEIVED),
      traffic_(AddPane(bar, trafficId_)), dropped_(AddPane(bar, ids::IDS_PANE_DROPPED))
{
    Show(shown_);
    timer_.setInterval(RefreshInterval);
    connect(&timer_, &QTimer::timeout, this, &CTrafficPanes::Refresh);
    timer_.start();
}

void CTrafficPanes::Refresh()
{
    const PortCounts now = counters_->Read();
    if (now != shown_)
        Show(now);
}

void CTrafficPanes::Show(const PortCounts& now)
{
    shown_ = now;
    SetFigure(traffic_, trafficId_, trafficId_ == ids::IDS_PANE_SENT ? now.sent : now.received);
    SetFigure(dropped_, ids::IDS_PANE_DROPPED, now.Dropped());
    const QString tip = CountsTip(now);
    traffic_->setToolTip(tip);
    dropped_->setToolTip(tip);
}

} // namespace tembrel

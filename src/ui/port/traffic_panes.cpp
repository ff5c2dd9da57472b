/*
 * Puts fixed-size figure panes in a status bar and keeps them current from the engine's counters
 * and an optional recording source. At each display frame Refresh reads the counters and the
 * recording state, and it repaints only when they differ from what is shown. Panes only ever
 * widen. SetText grows a pane to its new size hint and emits grew when that pane is visible, and
 * the recording pane emits grew when it first appears. The lost and recording panes turn their
 * text red while anything is lost or a write failed.
 */
#include "ui/port/traffic_panes.h"

#include "engine/port_kind_table.h"
#include "res/resource_access.h"
#include "res/string_table.h"

#include <QColor>
#include <QDir>
#include <QLabel>
#include <QStatusBar>

#include <cstring>

#include <initializer_list>
#include <utility>

namespace tembrel {
namespace {

// The figure a pane has room for from the start; a larger one widens it, once per digit, and
// its window makes room. Small, so that a new port window fits a small main window.
const QString OpeningFigure = QStringLiteral("0");

const QColor AlarmColour(200, 0, 0);

// A sunken pane of fixed size: a new figure repaints the pane alone, with no new layout of
// the status bar.
QLabel* AddPane(QStatusBar* bar, int stringId)
{
    auto* pane = new QLabel(ResourceString(stringId).arg(OpeningFigure), bar);
    pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // The size comes from the text with the opening figure "0", so a later "12" needs room for a
    // second digit and widens the pane.
    pane->setFixedSize(pane->sizeHint());
    pane->setAutoFillBackground(true);
    bar->addPermanentWidget(pane);
    return pane;
}

// What is lost must catch the eye.
void ShowAlarm(QLabel* pane, bool alarm)
{
    // Starts from the parent's palette each time, so clearing the alarm brings back the bar's own
    // text colour instead of leaving the red.
    QPalette palette = pane->parentWidget()->palette();
    if (alarm)
        palette.setColor(QPalette::WindowText, AlarmColour);
    pane->setPalette(palette);
}

QString FiguresText(int stringId, std::initializer_list<std::uint64_t> figures)
{
    QString text = ResourceString(stringId);
    // Each arg fills the lowest remaining place marker, so the figures go in list order: the first
    // into %1, the next into %2, and so on.
    for (const std::uint64_t figure : figures)
        text = text.arg(figure);
    return text;
}

// Three decimals: 1.5 ms shows as "1.500".
QString Milliseconds(double ms) { return QString::number(ms, 'f', 3); }

QString CountsTip(const PortCounts& c, bool receives, const ReplyTimes* replyTimes)
{
    QString tip = FiguresText(ids::IDS_PANE_COUNTS_TIP, {c.received, c.sent, c.shown, c.droppedDisplay, c.Lost(),
                                                         c.droppedOversize, c.droppedKernel, c.droppedCapture,
                                                         c.captured});
    // The missed-cycle line appears only when that count is nonzero, the talk line only on a
    // receiving port, and the reply line only where reply times are given.
    if (c.cycleMissed != 0)
        tip += QLatin1Char('\n') + ResourceString(ids::IDS_PANE_CYCLE_MISSED_TIP).arg(c.cycleMissed);
    if (receives)
        tip += QLatin1Char('\n') + FiguresText(ids::IDS_PANE_TALK_TIP, {c.badChecksum, c.seqLost, c.seqDup,
                                                                       c.seqReordered, c.autoReplies,
                                                                       c.autoRepliesDropped});
    if (replyTimes != nullptr) {
        const ReplyTimeFigures times = replyTimes->Figures();
        tip += QLatin1Char('\n') + ResourceString(ids::IDS_PANE_REPLY_TIP)
                                      .arg(c.replies)
                                      .arg(c.noReply)
                                      .arg(times.count)
                                      .arg(Milliseconds(times.minMs), Milliseconds(times.p50Ms),
                                           Milliseconds(times.p99Ms), Milliseconds(times.maxMs));
    }
    return tip;
}

QString RecordingText(const RecordingState& state)
{
    // A write error outranks losses in the pane text, and losses outrank the plain count.
    if (state.writeError != 0)
        return ResourceString(ids::IDS_PANE_RECORDING_FAILED);
    if (state.lost != 0)
        return ResourceString(ids::IDS_PANE_RECORDING_LOSSES).arg(state.recorded).arg(state.lost);
    return ResourceString(ids::IDS_PANE_RECORDING).arg(state.recorded);
}

QString RecordingTip(const RecordingState& state)
{
    QString tip = ResourceString(ids::IDS_RECORDING_TIP).arg(QDir::toNativeSeparators(state.path));
    if (state.writeError != 0)
        tip += QLatin1Char('\n') + ResourceString(ids::IDS_RECORDING_WRITE_FAILED)
                                      .arg(QString::fromLocal8Bit(std::strerror(state.writeError)));
    return tip;
}

} // namespace

CTrafficPanes::CTrafficPanes(QStatusBar* bar, PortKind kind, std::shared_ptr<const PortCounters> counters,
                             RecordingSource recording, std::shared_ptr<const ReplyTimes> replyTimes)
    : QObject(bar), counters_(std::move(counters)), recording_(std::move(recording)),
      replyTimes_(std::move(replyTimes)), receives_(KindRow(kind).receives),
      trafficId_(KindRow(kind).receives ? ids::IDS_PANE_RECEIVED : ids::IDS_PANE_SENT),
      traffic_(AddPane(bar, trafficId_)), unshown_(AddPane(bar, ids::IDS_PANE_UNSHOWN)),
      lost_(AddPane(bar, ids::IDS_PANE_LOST)), recordingPane_(AddPane(bar, ids::IDS_PANE_RECORDING))
{
    recordingPane_->hide();
    // Fills the panes' texts and tooltip from the initial counts; old and new counts are equal, so
    // the lost pane's colour is left untouched.
    Show(shown_);
    DisplayFrames::Watch(this);
}

CTrafficPanes::~CTrafficPanes() { DisplayFrames::Unwatch(this); }

void CTrafficPanes::Refresh()
{
    const PortCounts now = counters_->Read();
    // Only a changed figure is repainted, so an unchanged frame costs just the read.
    if (now != shown_)
        Show(now);
    if (recording_) {
        const RecordingState state = recording_();
        if (state != recordingShown_)
            ShowRecording(state);
    }
}

// A new text widens the pane when it needs more room, never narrows it.
void CTrafficPanes::SetText(QLabel* pane, const QString& text)
{
    pane->setText(text);
    // Text that fits keeps the current width, so a pane never narrows.
    if (pane->sizeHint().width() <= pane->width())
        return;
    pane->setFixedWidth(pane->sizeHint().width());
    // A hidden pane widens without signalling; the recording pane signals once it is shown.
    if (pane->isVisibleTo(pane->parentWidget()))
        emit grew();
}

void CTrafficPanes::ShowRecording(const RecordingState& now)
{
    recordingShown_ = now;
    // `recordingShown_` already holds the empty state, so an idle recording is not hidden again at
    // every frame.
    if (now.path.isEmpty()) {
        recordingPane_->hide();
        return;
    }
    SetText(recordingPane_, RecordingText(now));
    recordingPane_->setToolTip(RecordingTip(now));
    ShowAlarm(recordingPane_, now.writeError != 0 || now.lost != 0);
    if (recordingPane_->isHidden()) {
        recordingPane_->show();
        emit grew();
    }
}

void CTrafficPanes::Show(const PortCounts& now)
{
    // The palette is set only when the loss count flips between zero and nonzero, not for every
    // new figure.
    if ((now.Lost() != 0) != (shown_.Lost() != 0))
        ShowAlarm(lost_, now.Lost() != 0);
    shown_ = now;
    // A send pane shows the sent count; every other kind shows the received count.
    SetText(traffic_, ResourceString(trafficId_).arg(trafficId_ == ids::IDS_PANE_SENT ? now.sent : now.received));
    SetText(unshown_, ResourceString(ids::IDS_PANE_UNSHOWN).arg(now.droppedDisplay));
    SetText(lost_, ResourceString(ids::IDS_PANE_LOST).arg(now.Lost()));
    const QString tip = CountsTip(now, receives_, replyTimes_.get());
    // All three figure panes share one tooltip.
    for (QLabel* pane : {traffic_, unshown_, lost_})
        pane->setToolTip(tip);
}

} // namespace tembrel

/*
 * Builds a labelled gauge inside a status bar pane and gives it stepping in the manner of the
 * native control. Every setter also shows the bar, and StepIt wraps past the maximum.
 */
#include "ui/port/progress_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>

#include <algorithm>

namespace tembrel {

bool CProgressBar::Create(const QString& label, int sizePercent, int maximum, bool /*smooth: Qt's bars are*/, QWidget* pane)
{
    if (pane == nullptr)
        return false;
    auto* layout = new QHBoxLayout(pane);
    // Gauge a tenth of the pane's height clear of the top and the bottom.
    const int inset = pane->sizeHint().height() / 10;
    layout->setContentsMargins(0, inset, 0, inset);
    const int space = pane->fontMetrics().horizontalAdvance(QLatin1Char(' '));
    layout->setSpacing(2 * space);
    if (!label.isEmpty()) {
        label_ = new QLabel(label, pane);
        layout->addWidget(label_);
    }
    setParent(pane);
    layout->addWidget(this, sizePercent);
    // The stretch takes the rest of the width: with sizePercent 60, the gauge and the stretch
    // share it 60 to 40.
    if (sizePercent < 100)
        layout->addStretch(100 - sizePercent);
    setRange(0, maximum);
    setValue(0);
    setTextVisible(false);
    step_ = 1;
    show();
    return true;
}

void CProgressBar::SetPos(int position)
{
    show();
    setValue(std::clamp(position, minimum(), maximum()));
}

void CProgressBar::SetStep(int step)
{
    show();
    step_ = step;
}

void CProgressBar::StepIt()
{
    show();
    // Widened to long long so the range and the sum cannot overflow int. With range 0..99 (100
    // values), value 95 and step 10, next 105 wraps to 0 + 105 % 100 = 5.
    const long long range = static_cast<long long>(maximum()) - minimum() + 1;
    long long next = static_cast<long long>(value()) + step_;
    if (next > maximum())
        next = minimum() + (next - minimum()) % range;
    // A negative step is held at the minimum rather than wrapping.
    if (next < minimum())
        next = minimum();
    setValue(static_cast<int>(next));
}

void CProgressBar::SetBarColour(const QColor& colour)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Highlight, colour);
    setPalette(palette);
}

QString CProgressBar::Label() const { return label_ != nullptr ? label_->text() : QString(); }

} // namespace tembrel

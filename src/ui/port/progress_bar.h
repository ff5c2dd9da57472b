#pragma once
// The buffer gauge: a progress bar inside a status bar pane, behind a label ("缓存"). It
// moves in steps like the native progress control: StepIt past the maximum starts over from
// the minimum.

#include <QColor>
#include <QProgressBar>
#include <QString>

class QLabel;

namespace tembrel {

class CProgressBar : public QProgressBar {
    Q_OBJECT
public:
    explicit CProgressBar(QWidget* parent = nullptr) : QProgressBar(parent) {}

    // Places the gauge in `pane` (a status bar pane widget with room for a label and the
    // gauge) behind `label`, taking `sizePercent` of the width after the label. False without
    // a pane.
    bool Create(const QString& label, int sizePercent, int maximum, bool smooth, QWidget* pane);

    void SetPos(int position);
    void SetStep(int step);
    void StepIt();
    void SetBarColour(const QColor& colour);

    int Step() const { return step_; }
    QString Label() const;

private:
    QLabel* label_ = nullptr;
    int step_ = 1;
};

} // namespace tembrel

#pragma once
// The box that tells a serial port's user that its device is gone, then that it is back: one
// box per port whatever the number of losses, its text kept current, closing by itself a few
// seconds after the line came back (the user may close it at any time).

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>

class QWidget;

namespace tembrel {

class CLineLossNotice : public QObject {
    Q_OBJECT
public:
    explicit CLineLossNotice(QWidget* parent);

    // `port` names the port and its device; `reason` says what happened.
    void Lost(const QString& port, const QString& reason);
    // The line is open again (`port` with the device it now has): the open box says so.
    void Restored(const QString& port);

    QMessageBox* Box() const { return box_; } // the open box, if any

    // How long the box still shows that the line is back.
    static constexpr std::chrono::seconds RestoredShownFor{4};

private:
    QWidget* parent_;
    QPointer<QMessageBox> box_;
    QTimer closer_;
};

} // namespace tembrel

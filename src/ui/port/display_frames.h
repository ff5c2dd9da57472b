#pragma once
// The window's one clock for what it shows: what reached a display since the last frame goes
// into its widgets at the next frame, figures that change by themselves (the traffic panes,
// the commands' states) are looked at once per frame, and all of it in the same pass, so the
// window repaints once per frame, however many ports show traffic and however fast. Nothing
// else in the window runs a timer of its own. User-interface thread only.

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <vector>

namespace tembrel {

class DisplayFrameClient {
public:
    // The frame has come: bring the widgets up to date.
    virtual void OnDisplayFrame() = 0;

protected:
    ~DisplayFrameClient() = default;
};

class DisplayFrames : public QObject {
public:
    // How often displays are brought up to date at most: ten frames a second read smoothly,
    // and every frame repaints each busy display whole, so the rate is the display's cost.
    static constexpr std::chrono::milliseconds Interval{100};

    // `client` is brought up to date at the next frame (once, however often it asks). The
    // clock is made on first use, a child of the application object.
    static void Request(DisplayFrameClient* client);
    // `client` has nothing due any more (it is going, or it brought itself up to date).
    static void Cancel(DisplayFrameClient* client);
    // `client` is served at every frame until Unwatch: for what changes with no word to the
    // window (counters that threads write). The clock ticks while anyone watches.
    static void Watch(DisplayFrameClient* client);
    static void Unwatch(DisplayFrameClient* client);

private:
    explicit DisplayFrames(QObject* parent);
    static QPointer<DisplayFrames>& Instance();
    static DisplayFrames& Made();
    // `client` leaves `clients`, and the frame being served if it is there.
    void Forget(std::vector<DisplayFrameClient*>& clients, DisplayFrameClient* client);
    void OnFrame();

    QTimer timer_;
    std::vector<DisplayFrameClient*> due_;
    std::vector<DisplayFrameClient*> watching_;
    std::vector<DisplayFrameClient*>* serving_ = nullptr; // the frame being served
};

} // namespace tembrel

#pragma once
// One clock for the displays of every port: what reached a display since the last frame goes
// into its widgets at the next frame, and every display due at that frame is brought up to
// date in the same pass, so the window repaints once per frame, however many ports show
// traffic and however fast. User-interface thread only.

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

private:
    explicit DisplayFrames(QObject* parent);
    static QPointer<DisplayFrames>& Instance();
    void OnFrame();

    QTimer timer_;
    std::vector<DisplayFrameClient*> due_;
    std::vector<DisplayFrameClient*>* serving_ = nullptr; // the frame being served
};

} // namespace tembrel

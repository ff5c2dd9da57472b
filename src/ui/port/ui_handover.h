#pragma once
// Hand-overs from a port's threads to the user-interface thread on behalf of one receiver
// (a port view) that may be destroyed at any time.
//
// Calls are queued on the application object (which outlives every view) and run there only
// while the receiver still exists, checked through a QPointer on the user-interface thread.
// A blocking hand-over returns when the call has run, or at once when the receiver is
// closing: Close() (user-interface thread, before the receiver goes) releases every waiting
// thread, so destroying a receiver never waits for a thread that waits for it.

#include <QObject>
#include <QPointer>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace tembrel {

class UiHandover : public std::enable_shared_from_this<UiHandover> {
public:
    // User-interface thread.
    static std::shared_ptr<UiHandover> For(QObject* receiver);

    // Any thread: queues `call` and returns at once.
    void Post(std::function<void()> call);

    // Any thread but the user-interface thread: queues `call` and waits until it has run or
    // the receiver is closing. True when it ran.
    bool Run(std::function<void()> call);

    // User-interface thread: no call runs any more and no thread waits any longer.
    void Close();

private:
    explicit UiHandover(QObject* receiver) : receiver_(receiver) {}
    void Queue(std::function<void()> call);

    QPointer<QObject> receiver_; // read on the user-interface thread only
    std::mutex lock_;
    std::condition_variable finished_;
    bool closed_ = false;
};

} // namespace tembrel

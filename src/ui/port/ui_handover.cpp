#include "ui/port/ui_handover.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace tembrel {

std::shared_ptr<UiHandover> UiHandover::For(QObject* receiver)
{
    return std::shared_ptr<UiHandover>(new UiHandover(receiver));
}

void UiHandover::Queue(std::function<void()> call)
{
    QCoreApplication* dispatcher = QCoreApplication::instance();
    if (dispatcher == nullptr)
        return;
    QMetaObject::invokeMethod(
        dispatcher,
        [self = shared_from_this(), call = std::move(call)] {
            {
                std::lock_guard guard(self->lock_);
                if (self->closed_)
                    return;
            }
            if (self->receiver_)
                call();
        },
        Qt::QueuedConnection);
}

void UiHandover::Post(std::function<void()> call) { Queue(std::move(call)); }

bool UiHandover::Run(std::function<void()> call)
{
    struct Completion {
        bool done = false;
        bool ran = false;
    };
    auto completion = std::make_shared<Completion>();
    {
        std::lock_guard guard(lock_);
        if (closed_)
            return false;
    }
    // The completion is signalled whether or not the call ran, so a receiver that vanished
    // between queuing and running never leaves the caller waiting.
    struct Signal {
        std::shared_ptr<UiHandover> self;
        std::shared_ptr<Completion> completion;
        bool ran = false;
        ~Signal()
        {
            std::lock_guard guard(self->lock_);
            completion->done = true;
            completion->ran = ran;
            self->finished_.notify_all();
        }
    };
    // Braces, not make_shared: clang 14 does not build aggregates from parentheses.
    auto signal = std::shared_ptr<Signal>(new Signal{shared_from_this(), completion});
    // The queued call holds the only reference: the signal goes out when the call is done.
    Queue([signal = std::move(signal), call = std::move(call)] {
        call();
        signal->ran = true;
    });
    std::unique_lock guard(lock_);
    finished_.wait(guard, [&] { return completion->done || closed_; });
    return completion->ran;
}

void UiHandover::Close()
{
    std::lock_guard guard(lock_);
    closed_ = true;
    finished_.notify_all();
}

} // namespace tembrel

#include "ui/port/display_frames.h"

#include <QCoreApplication>

#include <algorithm>
#include <iterator>

namespace tembrel {

QPointer<DisplayFrames>& DisplayFrames::Instance()
{
    static QPointer<DisplayFrames> instance;
    return instance;
}

DisplayFrames& DisplayFrames::Made()
{
    QPointer<DisplayFrames>& frames = Instance();
    if (frames == nullptr)
        frames = new DisplayFrames(QCoreApplication::instance());
    return *frames;
}

DisplayFrames::DisplayFrames(QObject* parent) : QObject(parent)
{
    timer_.setSingleShot(true);
    timer_.setInterval(Interval);
    connect(&timer_, &QTimer::timeout, this, &DisplayFrames::OnFrame);
}

void DisplayFrames::Request(DisplayFrameClient* client)
{
    DisplayFrames& frames = Made();
    if (std::find(frames.due_.begin(), frames.due_.end(), client) == frames.due_.end())
        frames.due_.push_back(client);
    if (!frames.timer_.isActive())
        frames.timer_.start();
}

void DisplayFrames::Watch(DisplayFrameClient* client)
{
    DisplayFrames& frames = Made();
    if (std::find(frames.watching_.begin(), frames.watching_.end(), client) == frames.watching_.end())
        frames.watching_.push_back(client);
    if (!frames.timer_.isActive())
        frames.timer_.start();
}

void DisplayFrames::Cancel(DisplayFrameClient* client)
{
    if (DisplayFrames* frames = Instance())
        frames->Forget(frames->due_, client);
}

void DisplayFrames::Unwatch(DisplayFrameClient* client)
{
    if (DisplayFrames* frames = Instance())
        frames->Forget(frames->watching_, client);
}

void DisplayFrames::Forget(std::vector<DisplayFrameClient*>& clients, DisplayFrameClient* client)
{
    std::erase(clients, client);
    if (serving_ != nullptr)
        std::replace(serving_->begin(), serving_->end(), client, static_cast<DisplayFrameClient*>(nullptr));
}

void DisplayFrames::OnFrame()
{
    // What is due first (the text), then the watchers, each once. A client may ask for the
    // next frame, or another may go, while this one is served. What a client's delivery makes
    // due (a port's held text given to its view) is shown in this frame too; a client that
    // asks again once served waits for the next.
    std::vector<DisplayFrameClient*> serving;
    serving.swap(due_);
    for (DisplayFrameClient* client : watching_)
        if (std::find(serving.begin(), serving.end(), client) == serving.end())
            serving.push_back(client);
    std::vector<DisplayFrameClient*> served;
    while (!serving.empty()) {
        serving_ = &serving;
        for (DisplayFrameClient* client : serving)
            if (client != nullptr)
                client->OnDisplayFrame();
        serving_ = nullptr;
        std::copy_if(serving.begin(), serving.end(), std::back_inserter(served),
                     [](DisplayFrameClient* client) { return client != nullptr; });
        serving.clear();
        const auto newlyDue = std::stable_partition(due_.begin(), due_.end(), [&](DisplayFrameClient* client) {
            return std::find(served.begin(), served.end(), client) != served.end();
        });
        serving.assign(newlyDue, due_.end());
        due_.erase(newlyDue, due_.end());
    }
    if (!watching_.empty() || !due_.empty())
        timer_.start();
}

} // namespace tembrel

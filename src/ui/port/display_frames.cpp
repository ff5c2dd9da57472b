#include "ui/port/display_frames.h"

#include <QCoreApplication>

#include <algorithm>

namespace tembrel {

QPointer<DisplayFrames>& DisplayFrames::Instance()
{
    static QPointer<DisplayFrames> instance;
    return instance;
}

DisplayFrames::DisplayFrames(QObject* parent) : QObject(parent)
{
    timer_.setSingleShot(true);
    timer_.setInterval(Interval);
    connect(&timer_, &QTimer::timeout, this, &DisplayFrames::OnFrame);
}

void DisplayFrames::Request(DisplayFrameClient* client)
{
    QPointer<DisplayFrames>& frames = Instance();
    if (frames == nullptr)
        frames = new DisplayFrames(QCoreApplication::instance());
    if (std::find(frames->due_.begin(), frames->due_.end(), client) == frames->due_.end())
        frames->due_.push_back(client);
    if (!frames->timer_.isActive())
        frames->timer_.start();
}

void DisplayFrames::Cancel(DisplayFrameClient* client)
{
    DisplayFrames* frames = Instance();
    if (frames == nullptr)
        return;
    std::erase(frames->due_, client);
    if (frames->serving_ != nullptr)
        std::replace(frames->serving_->begin(), frames->serving_->end(), client,
                     static_cast<DisplayFrameClient*>(nullptr));
}

void DisplayFrames::OnFrame()
{
    // A client may ask for the next frame, or another may go, while this one is served.
    std::vector<DisplayFrameClient*> due;
    due.swap(due_);
    serving_ = &due;
    for (DisplayFrameClient* client : due)
        if (client != nullptr)
            client->OnDisplayFrame();
    serving_ = nullptr;
}

} // namespace tembrel

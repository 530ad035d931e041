/*
 * Passes decoded pictures from a streaming thread to a window that lives on the GUI thread.
 * receive() stores each picture in the shared slot and posts a message by id; the message target's
 * handler then asks the window to paint from that slot. With no host there is no window, wakeId_
 * stays 0 and nothing is posted.
 */
#include "stream/graph/video_renderer.h"

#include "stream/graph/video_window.h"


namespace stream::graph {

class VideoRenderer::Input : public InputPin {
public:
    explicit Input(VideoRenderer& owner) : InputPin(owner, "Input"), owner_(owner) {}

    bool checkMediaType(const MediaType& type) const override { return isPictureType(type); }
    Result receive(const SampleRef& sample) override { return owner_.receive(sample); }
    Result endOfStream() override
    {
        owner_.notifyEvent(event::kComplete, 0, 0);
        return kOk;
    }

private:
    VideoRenderer& owner_;
};

VideoRenderer::VideoRenderer(QWidget* host)
    : Filter(kFilterName), input_(std::make_unique<Input>(*this)), slot_(std::make_shared<PictureSlot>())
{
    if (host) {
        window_ = new VideoWindow(slot_, host);
        window_->hide();
        wake_ = std::make_unique<platform::MessageTarget>();
        wake_->setHandler(kMsgPictureArrived, [this](platform::WParam, platform::LParam) {
            if (window_)
                window_->pictureArrived();
            return platform::LParam{0};
        });
        wakeId_ = wake_->id();
    }
}

VideoRenderer::~VideoRenderer()
{
    stop();
    // The message target goes before the window, since its handler uses window_. The QPointer is
    // already null if the host deleted its child first, and deleting null does nothing.
    wake_.reset();
    delete window_.data();
}

Pin* VideoRenderer::pin(int index)
{
    return index == 0 ? input_.get() : nullptr;
}

VideoWindow* VideoRenderer::window() const
{
    return window_.data();
}

Placement VideoRenderer::place(int zoomRate, const CustomRectangles& custom)
{
    // Both stay 0 when the input is unconnected or its format has no readable video info.
    int w = 0, h = 0;
    if (input_->isConnected()) {
        if (const auto info = readVideoInfo(input_->connectionType().format)) {
            w = info->width;
            h = info->height;
        }
    }
    if (!window_)
        return placeVideo(0, 0, w, h, zoomRate, custom);
    window_->place(zoomRate, custom, w, h);
    return window_->placement();
}

void VideoRenderer::setVisible(bool visible)
{
    if (window_)
        window_->setVisible(visible);
}

Result VideoRenderer::receive(const SampleRef& sample)
{
    if (state() == FilterState::Stopped)
        return kWrongState;
    // A sample without a picture is accepted and ignored, not treated as an error.
    if (!sample || (sample->picture.isNull() && !sample->yuv))
        return kOk;
    const int w = sample->yuv ? sample->yuv->width : sample->picture.width();
    const int h = sample->yuv ? sample->yuv->height : sample->picture.height();
    bool sizeChanged = false;
    {
        std::lock_guard lock(sizeLock_);
        if (w != lastWidth_ || h != lastHeight_) {
            lastWidth_ = w;
            lastHeight_ = h;
            sizeChanged = true;
        }
    }
    // Raised after sizeLock_ is released, so that the event code does not run under it. For
    // 720x576 the parameter is 0x024002D0.
    if (sizeChanged)
        notifyEvent(event::kVideoSizeChanged, (h << 16) | (w & 0xFFFF), 0);
    // Posted by id: a message for a renderer that is gone is dropped.
    if (slot_->put(sample->picture, sample->yuv, sample->arrival) && wakeId_ != 0)
        platform::MessageTarget::post(wakeId_, kMsgPictureArrived);
    return kOk;
}

}  // namespace stream::graph

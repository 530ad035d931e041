#pragma once
// The video renderer: its input takes decoded pictures and hands the newest
// to its video window, a child of the control's video host window, which
// paints it on the GUI thread. Without a host it still takes pictures (and
// counts them) but shows nothing.
//
// A picture of a new size raises the video-size event (width in the low 16
// bits of the first parameter, height in the high 16 bits).
//
// Created, placed and destroyed on the GUI thread; receive runs on the
// streaming thread and never touches the window: it posts a message to the
// GUI thread, which has the window paint the new picture.

#include "platform/window/message_target.h"
#include "stream/graph/filter.h"
#include "stream/graph/picture_slot.h"
#include "stream/graph/video_placement.h"

#include <QPointer>

#include <memory>

class QWidget;

namespace stream::graph {

class VideoWindow;

class VideoRenderer : public Filter {
public:
    static constexpr const char* kFilterName = "Video Renderer";

    explicit VideoRenderer(QWidget* host);
    ~VideoRenderer() override;

    int pinCount() const override { return 1; }
    Pin* pin(int index) override;

    VideoWindow* window() const;
    // Places the window over the host with the zoom; the nominal size is the
    // picture size of the connection until a picture arrives.
    Placement place(int zoomRate, const CustomRectangles& custom);
    void setVisible(bool visible);

    std::uint64_t picturesReceived() const { return slot_->received(); }
    PictureSlot::Shown shown() const { return slot_->shown(); }

private:
    class Input;

    Result receive(const SampleRef& sample);

    std::unique_ptr<Input> input_;
    static constexpr unsigned kMsgPictureArrived = platform::kWmApp + 0x103;

    std::shared_ptr<PictureSlot> slot_;
    QPointer<VideoWindow> window_;
    std::unique_ptr<platform::MessageTarget> wake_;
    platform::TargetId wakeId_ = 0;  // 0 without a window
    std::mutex sizeLock_;
    int lastWidth_ = 0;
    int lastHeight_ = 0;
};

}  // namespace stream::graph

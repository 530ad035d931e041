#pragma once
// The video window: a child of the control's video host window that covers
// the host's client area (plus one pixel each way) and paints the newest
// picture at the place the zoom gives (video_placement.h), black around it.
// It follows the host's size. GUI thread only.
//
// A picture that came as 4:2:0 planes and is shown at its own size is
// converted straight into the surface being painted (the window's backing
// store), once, with no picture in between and no blending; a zoomed one is
// converted into a pooled image that the painter scales.

#include "stream/graph/picture_pool.h"
#include "stream/graph/picture_slot.h"
#include "stream/graph/video_placement.h"

#include <QWidget>

#include <memory>

namespace stream::graph {

class VideoWindow : public QWidget {
    Q_OBJECT

public:
    VideoWindow(std::shared_ptr<PictureSlot> slot, QWidget* host);
    ~VideoWindow() override;

    // Sets the zoom and places the window over the host; `nominalWidth` and
    // `nominalHeight` are the picture size used until a picture arrives.
    void place(int zoomRate, const CustomRectangles& custom, int nominalWidth, int nominalHeight);
    // The placement for the current host size and picture.
    Placement placement() const;
    QWidget* host() const { return host_; }

public slots:
    // A new picture waits in the slot (queued from the streaming thread).
    void pictureArrived();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitToHost();
    // Converts the current picture (4:2:0) into `target`, where this window's
    // origin is at `offset`, for the part of `dirty` (window coordinates)
    // that the picture covers, and paints the rest of it black; false
    // (nothing written) when the picture is zoomed or the target is not a
    // 32-bit image at one pixel a pixel.
    bool writeInto(QImage& target, QPoint offset, const QRegion& dirty, const QRect& source,
                   const QRect& destination);
    // The same into whatever `painter` paints on.
    bool writeThrough(QPainter& painter, const QRegion& dirty, const QRect& source, const QRect& destination);
    QImage* ownBackingImage();
    // The current picture as a 32-bit image.
    const QImage* currentImage();

    std::shared_ptr<PictureSlot> slot_;
    QWidget* host_;
    int zoomRate_ = 100;
    CustomRectangles custom_;
    int nominalWidth_ = 0;
    int nominalHeight_ = 0;
    // The picture painted last, kept so that a repaint without a new picture
    // (an expose) paints it again.
    PictureSlot::Picture current_;
    bool inOwnRepaint_ = false;  // painting from pictureArrived
    PicturePool converted_;
    const QImage* convertedImage_ = nullptr;
    std::uint64_t convertedSequence_ = 0;
};

}  // namespace stream::graph

/*
 * Paints the slot's newest picture into a child window by the most direct way the surface allows.
 * paintEvent() takes the picture and tries up to three ways: writing the planes straight into the
 * backing image during its own repaint, writing them into the image behind a painter, and drawing
 * a QImage with the painter. The first two share writeInto(), which refuses before touching a
 * pixel, so the next way can start from scratch.
 */
#include "stream/graph/video_window.h"

#include "stream/graph/yuv_to_rgb.h"

#include <QBackingStore>
#include <QEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

#include <algorithm>

namespace stream::graph {

namespace {

QRect toQRect(const Rect& r)
{
    return {r.x, r.y, r.width, r.height};
}

QSize pictureSize(const PictureSlot::Picture& picture)
{
    if (picture.yuv)
        return {picture.yuv->width, picture.yuv->height};
    return picture.image.size();
}

bool hasPicture(const PictureSlot::Picture& picture)
{
    return picture.yuv || !picture.image.isNull();
}

void fillBlack(QImage& target, const QRect& r)
{
    // bottom() is the last row inside the rectangle, hence the <=. The rectangle must lie within a
    // 32-bit image, as nothing is checked here.
    for (int y = r.top(); y <= r.bottom(); ++y)
        std::fill_n(reinterpret_cast<QRgb*>(target.scanLine(y)) + r.x(), r.width(), 0xFF000000u);
}

}  // namespace

VideoWindow::VideoWindow(std::shared_ptr<PictureSlot> slot, QWidget* host)
    : QWidget(host), slot_(std::move(slot)), host_(host)
{
    setObjectName(QStringLiteral("VideoWindow"));
    // Every pixel is painted here (picture and black border).
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (host_)
        host_->installEventFilter(this);
    fitToHost();
}

VideoWindow::~VideoWindow()
{
    if (host_)
        host_->removeEventFilter(this);
}

void VideoWindow::place(int zoomRate, const CustomRectangles& custom, int nominalWidth, int nominalHeight)
{
    zoomRate_ = zoomRate;
    custom_ = custom;
    nominalWidth_ = nominalWidth;
    nominalHeight_ = nominalHeight;
    fitToHost();
    update();
}

Placement VideoWindow::placement() const
{
    // Without a host the client size is taken from the window itself, which is one pixel larger:
    // 641 wide means a client of 640.
    const int clientWidth = host_ ? host_->width() : width() - 1;
    const int clientHeight = host_ ? host_->height() : height() - 1;
    const bool known = hasPicture(current_);
    const int w = known ? pictureSize(current_).width() : nominalWidth_;
    const int h = known ? pictureSize(current_).height() : nominalHeight_;
    return placeVideo(clientWidth, clientHeight, w, h, zoomRate_, custom_);
}

void VideoWindow::fitToHost()
{
    if (!host_)
        return;
    // Only the window part is used, and that does not depend on the picture, so zeros will do for
    // its size.
    const Rect w = placeVideo(host_->width(), host_->height(), 0, 0, zoomRate_, custom_).window;
    setGeometry(w.x, w.y, w.width, w.height);
}

void VideoWindow::pictureArrived()
{
    // Painted now rather than at the next pass of the event loop: one trip
    // through the loop less per picture, and the picture is on the screen
    // sooner.
    inOwnRepaint_ = true;
    // repaint() calls paintEvent() before it returns, so the flag is up only for that paint. While
    // the window is hidden Qt paints nothing and the picture waits in the slot.
    repaint();
    inOwnRepaint_ = false;
}

bool VideoWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == host_ && event->type() == QEvent::Resize)
        fitToHost();
    return QWidget::eventFilter(watched, event);
}

bool VideoWindow::writeInto(QImage& target, QPoint offset, const QRegion& dirty, const QRect& source,
                            const QRect& destination)
{
    const YuvPicture& picture = *current_.yuv;
    if (source.size() != destination.size() || !QRect(0, 0, picture.width, picture.height).contains(source))
        return false;
    // On a shared image scanLine() would first make a private copy, and the pixels would miss the
    // data that others share.
    if (target.devicePixelRatio() != 1.0 || !target.isDetached())
        return false;
    switch (target.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        break;
    default:
        return false;
    }
    // Cut to the window and the image, so that the raw writes below stay within both.
    const QRegion region = dirty & rect() & target.rect().translated(-offset);
    for (const QRect& r : region) {
        for (const QRect& border : QRegion(r).subtracted(destination))
            fillBlack(target, border.translated(offset));
        const QRect shown = r & destination;
        if (shown.isEmpty())
            continue;
        const QPoint at = shown.topLeft() + offset;
        // Maps the visible piece back into the picture: with destination x 100, source x 0 and a
        // piece starting at 130, reading starts at column 30. A pixel takes 4 bytes in the target
        // row.
        convertToRgb32(picture, source.x() + shown.x() - destination.x(), source.y() + shown.y() - destination.y(),
                       shown.width(), shown.height(), target.scanLine(at.y()) + 4 * at.x(), target.bytesPerLine());
    }
    return true;
}

bool VideoWindow::writeThrough(QPainter& painter, const QRegion& dirty, const QRect& source, const QRect& destination)
{
    QPaintEngine* engine = painter.paintEngine();
    QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image)
        return false;
    const QTransform toDevice = painter.deviceTransform();
    // Only a shift can be followed by direct writing; scaling or rotation is left to the painter.
    if (toDevice.type() > QTransform::TxTranslate)
        return false;
    const QPoint offset(qRound(toDevice.dx()), qRound(toDevice.dy()));
    QRegion region = dirty;
    const QRegion clip = engine->systemClip();
    // The system clip is in device coordinates, so it is moved back into window coordinates before
    // it cuts the region.
    if (!clip.isEmpty())
        region &= clip.translated(-offset);
    return writeInto(*static_cast<QImage*>(device), offset, region, source, destination);
}

QImage* VideoWindow::ownBackingImage()
{
    QBackingStore* store = backingStore();
    QPaintDevice* device = store ? store->paintDevice() : nullptr;
    return device && device->devType() == QInternal::Image ? static_cast<QImage*>(device) : nullptr;
}

const QImage* VideoWindow::currentImage()
{
    if (!current_.yuv)
        return &current_.image;
    // Repaints of the same picture reuse the converted image. After a failed acquire the pointer
    // is null, so the next paint tries again.
    if (convertedImage_ && convertedSequence_ == current_.sequence)
        return convertedImage_;
    const YuvPicture& picture = *current_.yuv;
    QImage* image = converted_.acquire(picture.width, picture.height);
    if (image)
        convertToRgb32(picture, 0, 0, picture.width, picture.height, image->bits(), image->bytesPerLine());
    convertedImage_ = image;
    convertedSequence_ = current_.sequence;
    return image;
}

void VideoWindow::paintEvent(QPaintEvent* event)
{
    PictureSlot::Picture newest = slot_->take();
    if (newest.sequence != 0 && hasPicture(newest))
        current_ = std::move(newest);
    const Placement p = placement();
    const QRect destination = toQRect(p.destination);
    // In a repaint of our own the surface is the backing store's image, which
    // takes the picture without a painter being set up for it.
    if (inOwnRepaint_ && current_.yuv && !destination.isEmpty()) {
        QImage* target = ownBackingImage();
        // The backing store belongs to the top-level window, so this window's origin has to be
        // mapped into it.
        if (target
            && writeInto(*target, mapTo(window(), QPoint(0, 0)), event->region(), toQRect(p.source), destination)) {
            slot_->painted(current_);
            return;
        }
    }
    QPainter painter(this);
    if (!hasPicture(current_) || destination.isEmpty()) {
        // painted() is not called on this path, as no picture reached the surface.
        painter.fillRect(rect(), Qt::black);
        return;
    }
    const QRect source = toQRect(p.source);
    if (current_.yuv && writeThrough(painter, event->region(), source, destination)) {
        slot_->painted(current_);
        return;
    }
    const QImage* image = currentImage();
    if (!image) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    for (const QRect& border : QRegion(rect()).subtracted(QRegion(destination)))
        painter.fillRect(border, Qt::black);
    // At equal size the pixels are copied in Source mode, which skips blending; smoothing matters
    // only when scaling.
    if (source.size() != destination.size())
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    else
        painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(destination, *image, source);
    slot_->painted(current_);
}

}  // namespace stream::graph

#include "stream/graph/video_window.h"

#include <QEvent>
#include <QPainter>
#include <QRegion>

namespace stream::graph {

namespace {

QRect toQRect(const Rect& r)
{
    return {r.x, r.y, r.width, r.height};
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
    const int clientWidth = host_ ? host_->width() : width() - 1;
    const int clientHeight = host_ ? host_->height() : height() - 1;
    const QImage& image = current_.image;
    const int w = image.isNull() ? nominalWidth_ : image.width();
    const int h = image.isNull() ? nominalHeight_ : image.height();
    return placeVideo(clientWidth, clientHeight, w, h, zoomRate_, custom_);
}

void VideoWindow::fitToHost()
{
    if (!host_)
        return;
    const Rect w = placeVideo(host_->width(), host_->height(), 0, 0, zoomRate_, custom_).window;
    setGeometry(w.x, w.y, w.width, w.height);
}

void VideoWindow::pictureArrived()
{
    update();
}

bool VideoWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == host_ && event->type() == QEvent::Resize)
        fitToHost();
    return QWidget::eventFilter(watched, event);
}

void VideoWindow::paintEvent(QPaintEvent*)
{
    PictureSlot::Picture newest = slot_->take();
    if (newest.sequence != 0 && !newest.image.isNull())
        current_ = std::move(newest);
    QPainter painter(this);
    const Placement p = placement();
    const QRect destination = toQRect(p.destination);
    if (current_.image.isNull() || destination.isEmpty()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    for (const QRect& border : QRegion(rect()).subtracted(QRegion(destination)))
        painter.fillRect(border, Qt::black);
    const QRect source = toQRect(p.source);
    if (source.size() != destination.size())
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(destination, current_.image, source);
    slot_->painted(current_);
}

}  // namespace stream::graph

#include "stream/control/video_child_window.h"

#include <QPaintEvent>
#include <QPainter>

namespace stream::control {

VideoChildWindow::VideoChildWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("VideoChildWindow"));
    // Every pixel is painted here, so nothing needs erasing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void VideoChildWindow::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::black);
}

}  // namespace stream::control

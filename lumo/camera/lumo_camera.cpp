/*
 * Keeps one camera's client windows, its current picture and the lock that paces picture delivery,
 * on top of the command channel it inherits. One mutex guards the client list and another guards
 * the frame size together with the canvas; no method here holds both, so they cannot deadlock each
 * other. Getters return copies, which stay usable after the mutex is released.
 */
#include "lumo/camera/lumo_camera.h"

#include <QColor>
#include <QPainter>
#include <QRect>

#include <algorithm>

namespace lumo {

namespace {

QImage blankCanvas(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB888);
    // A new QImage of a given size has undefined pixels, so it must be filled before anything
    // shows it.
    image.fill(QColor(CLumoCamera::kBlankGrey, CLumoCamera::kBlankGrey, CLumoCamera::kBlankGrey));
    return image;
}

}  // namespace

CLumoCamera::CLumoCamera(std::string instanceTag)
    : CameraCommands(ChannelKind::CameraControl, instanceTag),
      pictureLockName_("Packet/" + instanceTag + "/LockJPEGSemaphore"),
      pictureLock_(platform::NamedSemaphore::create(pictureLockName_, 1, 1)),
      canvas_(blankCanvas(kDefaultFrameWidth, kDefaultFrameHeight))
{
}

CLumoCamera::~CLumoCamera()
{
    // Closed here, while this object is whole, so that the closing hook of
    // this class (download shut-down) still runs.
    if (isConnected())
        DisconnectCamera();
}

bool CLumoCamera::AddClient(platform::TargetId client)
{
    if (client == 0)
        return false;
    std::lock_guard lock(clientsMutex_);
    if (std::find(clients_.begin(), clients_.end(), client) != clients_.end())
        return false;
    clients_.push_back(client);
    return true;
}

bool CLumoCamera::RemoveClient(platform::TargetId client)
{
    std::lock_guard lock(clientsMutex_);
    const auto it = std::find(clients_.begin(), clients_.end(), client);
    if (it == clients_.end())
        return false;
    clients_.erase(it);
    return true;
}

std::vector<platform::TargetId> CLumoCamera::clients() const
{
    std::lock_guard lock(clientsMutex_);
    return clients_;
}

bool CLumoCamera::LockPictureSemaphore(int mode)
{
    // A semaphore has no owning thread, so one thread may take it and another release it, as the
    // hand-off needs.
    if (mode == 1)
        return pictureLock_.wait(kPictureLockWait);
    if (mode == 2)
        return pictureLock_.release(1);
    return false;
}

int CLumoCamera::frameWidth() const
{
    std::lock_guard lock(pictureMutex_);
    return frameWidth_;
}

int CLumoCamera::frameHeight() const
{
    std::lock_guard lock(pictureMutex_);
    return frameHeight_;
}

bool CLumoCamera::setFrameSize(int width, int height)
{
    if (width < 1 || height < 1)
        return false;
    // Built before locking, so readers wait only for the assignments. Size and canvas change under
    // one lock and therefore agree for anyone who locks.
    QImage blank = blankCanvas(width, height);
    std::lock_guard lock(pictureMutex_);
    frameWidth_ = width;
    frameHeight_ = height;
    canvas_ = std::move(blank);
    return true;
}

void CLumoCamera::DrawImage(QPainter& painter, const QRect& target) const
{
    std::lock_guard lock(pictureMutex_);
    painter.drawImage(target, canvas_);
}

QImage CLumoCamera::canvas() const
{
    std::lock_guard lock(pictureMutex_);
    // QImage shares its pixels until one side writes, so this copy is cheap.
    return canvas_;
}

}  // namespace lumo

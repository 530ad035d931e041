#include "lumo/picture/lumo_camera.h"

#include "platform/jpeg/jpeg.h"

#include <QColor>
#include <QPainter>
#include <QRect>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace lumo {

namespace {

QImage blankCanvas(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(CLumoCamera::kBlankGrey, CLumoCamera::kBlankGrey, CLumoCamera::kBlankGrey));
    return image;
}

// Where a decoded frame goes in the canvas: frames of the cameras' wide
// formats are shown at the standard sizes (176 wide: columns 6..169 of the
// top 112 rows only).
struct Placement {
    QRect source;
    QSize shown;
};

Placement placementFor(const QSize& frame)
{
    switch (frame.width()) {
    case 176:
        return {QRect(6, 0, frame.width() - 12, 112), QSize(160, 120)};
    case 352:
        return {QRect(QPoint(0, 0), frame), QSize(320, 240)};
    case 704:
        return {QRect(QPoint(0, 0), frame), QSize(640, 480)};
    default:
        return {QRect(QPoint(0, 0), frame), frame};
    }
}

}  // namespace

CLumoCamera::CLumoCamera(std::string instanceTag)
    : CameraCommands(ChannelKind::CameraControl, instanceTag),
      pictureLockName_("Packet/" + instanceTag + "/LockJPEGSemaphore"),
      pictureLock_(platform::NamedSemaphore::create(pictureLockName_, 1, 1)),
      canvas_(blankCanvas(kDefaultFrameWidth, kDefaultFrameHeight))
{
    DownloadHooks hooks;
    hooks.deliverFrame = [this] { DeliverFrame(); };
    hooks.postNotice = [this](int code, std::intptr_t value) { postNotice(code, value); };
    downloader_ = std::make_unique<FrameDownloader>(*this, frameInfo_, std::move(hooks));
}

void CLumoCamera::onOpening()
{
    closing_.store(false);
    CameraCommands::onOpening();
    // No frame of an earlier opening is delivered again or counted.
    frameInfo_.clear();
    downloader_->resetReportedStatus();
}

void CLumoCamera::onClosing()
{
    closing_.store(true);
    downloader_->stopAndWait();
}

void CLumoCamera::postNotice(int code, std::intptr_t value)
{
    // The end of a download also ends the picture stream the control started.
    if (code == kNoticeDownloadEnd)
        streamActive_.store(false);
    for (platform::TargetId client : clients())
        platform::MessageTarget::post(client, kMsgCameraNotice, static_cast<platform::WParam>(code),
                                      static_cast<platform::LParam>(value));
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
    return clients_.add(client);
}

bool CLumoCamera::RemoveClient(platform::TargetId client)
{
    return clients_.remove(client);
}

std::vector<platform::TargetId> CLumoCamera::clients() const
{
    return clients_.snapshot();
}

bool CLumoCamera::LockPictureSemaphore(int mode, std::chrono::milliseconds wait)
{
    if (mode == 1) {
        // Waits in slices so that a closing channel does not sit out the
        // whole wait while no one will take the previous picture any more.
        constexpr std::chrono::milliseconds kSlice{20};
        const auto deadline = std::chrono::steady_clock::now() + wait;
        while (!closing_.load()) {
            if (pictureLock_.wait(std::min(kSlice, wait)))
                return true;
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
        }
        return false;
    }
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
    QImage blank = blankCanvas(width, height);
    std::lock_guard lock(pictureMutex_);
    frameWidth_ = width;
    frameHeight_ = height;
    canvas_ = std::move(blank);
    stamp_ = QImage();
    return true;
}

void CLumoCamera::DrawImage(QPainter& painter, const QRect& target) const
{
    std::lock_guard lock(pictureMutex_);
    const QSize size = canvas_.size();
    const int dx = target.width() - size.width();
    const int dy = target.height() - size.height();
    painter.save();
    painter.setClipRect(target, Qt::IntersectClip);
    QPoint origin = target.topLeft();
    if (std::abs(dx) < 10 && std::abs(dy) < 10) {
        // Nearly the canvas's size: centred, black around it.
        if (dx != 0 || dy != 0)
            painter.fillRect(target, Qt::black);
        origin += QPoint(dx / 2, dy / 2);
    } else {
        // The top-left part that fits, 1 to 1.
        painter.setClipRect(QRect(origin, size), Qt::IntersectClip);
    }
    painter.drawImage(origin, canvas_);
    if (!stamp_.isNull())
        painter.drawImage(origin + stampAt_, stamp_);
    painter.restore();
}

QImage CLumoCamera::canvas() const
{
    std::lock_guard lock(pictureMutex_);
    if (stamp_.isNull())
        return canvas_;
    QImage whole = canvas_.copy();
    QPainter painter(&whole);
    painter.drawImage(stampAt_, stamp_);
    return whole;
}

int CLumoCamera::DecodeJpeg(std::span<const std::uint8_t> file, std::uint8_t* target, std::size_t capacity,
                            int& width, int& height)
{
    if (!target)
        return -1;
    std::lock_guard work(workMutex_);
    if (!workBuffer_)
        workBuffer_ = std::make_unique<std::uint8_t[]>(kDecodeBufferSize);
    int w = 0, h = 0;
    if (!platform::jpeg::decodeToDib(file, workBuffer_.get(), std::min(capacity, kDecodeBufferSize), w, h))
        return -1;
    const std::size_t bytes = platform::jpeg::dibStride(w) * static_cast<std::size_t>(h);
    if (bytes > capacity)
        return -1;
    const FrameInfo* source = frameSource_.load();
    const bool reverse = source && source->reverse != 0;
    std::lock_guard lock(frameMutex_);
    if (reverse)
        platform::jpeg::copyDibTurned(workBuffer_.get(), target, w, h);
    else
        std::memcpy(target, workBuffer_.get(), bytes);
    width = w;
    height = h;
    return 0;
}

void CLumoCamera::decodeDelivered(std::span<const std::uint8_t> file, bool turned)
{
    std::lock_guard work(workMutex_);
    if (!platform::jpeg::decodeToImage(file, workImage_, kDecodeBufferSize, turned))
        return;
    std::lock_guard lock(frameMutex_);
    std::swap(workImage_, decoded_);
    decodedSinceClear_ = true;
}

void CLumoCamera::SetFrameSource(FrameInfo* info)
{
    FrameInfo* source = info ? info : &frameInfo_;
    frameSource_.store(source);
    const std::array<std::uint8_t, 128> tables = source->tables ? *source->tables : settings().quantTables;
    {
        std::lock_guard lock(tablesMutex_);
        quantTables_ = tables;
    }
    std::lock_guard lock(frameMutex_);
    if (!decoded_.isNull()) {
        // New memory: the canvas may still show the old frame's.
        QImage black(decoded_.size(), QImage::Format_RGB32);
        black.fill(Qt::black);
        decoded_ = std::move(black);
    }
    decodedSinceClear_ = false;
}

std::array<std::uint8_t, 128> CLumoCamera::quantTables() const
{
    std::lock_guard lock(tablesMutex_);
    return quantTables_;
}

void CLumoCamera::DeliverFrame(std::chrono::milliseconds lockWait)
{
    FrameInfo* info = frameSource_.load();
    if (!info || info->busy.load() != 0)
        return;
    std::shared_ptr<const Frame> frame = info->frame();
    if (!frame || frame->size() == 0)
        return;
    const std::uint16_t sequence = frame->sequence();
    if (sequence == lastDelivered_.load())
        return;

    ++info->deliveredCount;
    info->delivering = 1;
    // The disconnect waits for the flag: clear it whichever way this ends.
    struct ClearDelivering {
        FrameInfo* info;
        ~ClearDelivering() { info->delivering = 0; }
    } clearDelivering{info};

    // The decoded frame is replaced before the wait: a client that is slow to
    // take the previous frame draws the newest one.
    decodeDelivered(frame->file(), frame->reverse());

    LockPictureSemaphore(1, lockWait);  // goes on after the time-out as well
    {
        std::lock_guard lock(frameMutex_);
        if (frame->size() <= kCurrentPictureSize)
            current_ = std::move(frame);
        else
            ++oversizePictures_;  // the previous picture stays
    }

    for (const platform::TargetId client : clients())
        platform::MessageTarget::post(client, kMsgNewFrame, 0, 0);

    lastDelivered_.store(sequence);
}

void CLumoCamera::UpdateImage()
{
    // Shares the decoded frame's memory: the download thread decodes the
    // next frame elsewhere and never writes an image that is still held.
    QImage frame;
    {
        std::lock_guard lock(frameMutex_);
        if (decoded_.isNull())
            return;
        // A type 20 camera's first frames may not have been decoded yet.
        if (GetCameraType() == 20 && !decodedSinceClear_)
            return;
        frame = decoded_;
        // The time and motion items of the picture's comment go with it.
        pictureTime_ = current_ ? current_->time() : SystemTime{};
        if (current_ && current_->motion())
            motion_ = *current_->motion();
        pictureReverse_ = current_ && current_->reverse();
        overlayFrameWidth_ = frame.width();
    }
    const Placement place = placementFor(frame.size());
    const bool direct = place.shown == frame.size() && place.source == frame.rect();

    // Every canvas but a shared frame is drawn whole, so it may start from
    // the memory of an earlier canvas that nothing else holds.
    auto reusedCanvas = [this](const QSize& size) {
        QImage image = std::move(spareCanvas_);
        if (image.size() != size || image.format() != QImage::Format_RGB32 || !image.isDetached())
            image = QImage(size, QImage::Format_RGB32);
        return image;
    };
    QImage next;
    QImage stamp;
    QPoint stampAt;
    if (direct && !latticeToDraw(frame.width())) {
        next = frame;  // shown as decoded: no copy; a time stamp goes into a patch
        stamp = std::move(spareStamp_);
        if (!drawStampPatch(frame, stamp, stampAt))
            stamp = QImage();
    } else if (direct) {
        next = reusedCanvas(frame.size());
        if (next.isNull())
            return;
        std::memcpy(next.bits(), frame.constBits(), static_cast<std::size_t>(frame.sizeInBytes()));
        QPainter painter(&next);
        drawOverlays(painter);
    } else {
        next = reusedCanvas(place.shown);
        if (next.isNull())
            return;
        QPainter painter(&next);
        painter.drawImage(QRect(QPoint(0, 0), place.shown), frame, place.source);
        drawOverlays(painter);
    }
    {
        std::lock_guard lock(pictureMutex_);
        std::swap(canvas_, next);
        std::swap(stamp_, stamp);
        stampAt_ = stampAt;
        frameWidth_ = place.shown.width();
        frameHeight_ = place.shown.height();
    }
    // The previous canvas is kept only when it holds its memory alone (not
    // when it is a decoded frame the download thread will reuse).
    if (next.isDetached())
        spareCanvas_ = std::move(next);
    if (stamp.isDetached())
        spareStamp_ = std::move(stamp);
}

bool CLumoCamera::drawStampPatch(const QImage& frame, QImage& stamp, QPoint& at)
{
    SystemTime time;
    {
        std::lock_guard lock(frameMutex_);
        time = pictureTime_;
    }
    const TimeStampSettings settings = timeStampSettings();
    const QFont font = timeStampFont_.font();
    const TimeStampLayout layout = layoutTimeStamp(settings, time, font);
    const QRect area = layout.area.intersected(frame.rect());
    if (area.isEmpty())
        return false;
    if (stamp.size() != area.size() || stamp.format() != QImage::Format_RGB32 || !stamp.isDetached())
        stamp = QImage(area.size(), QImage::Format_RGB32);
    if (stamp.isNull())
        return false;
    // The frame's pixels under the stamp, so a transparent stamp shows them.
    const auto rowBytes = static_cast<std::size_t>(area.width()) * 4;
    for (int y = 0; y < area.height(); ++y)
        std::memcpy(stamp.scanLine(y), frame.constScanLine(area.top() + y) + static_cast<std::size_t>(area.left()) * 4,
                    rowBytes);
    QPainter painter(&stamp);
    painter.translate(-area.topLeft());
    DrawTimeStamp(painter, settings, layout, font);
    at = area.topLeft();
    return true;
}

bool CLumoCamera::latticeApplies(int frameWidth) const
{
    // Scaled frames get no lattice: its cells would not fall on the
    // camera's detection blocks.
    const bool scaled = frameWidth == 176 || frameWidth == 352 || frameWidth == 704;
    const int type = GetCameraType();
    return !scaled && (type == 11 || type == 20);
}

bool CLumoCamera::latticeToDraw(int frameWidth) const
{
    return latticeApplies(frameWidth) && latticeSettings().enable;
}

void CLumoCamera::drawOverlays(QPainter& painter)
{
    SystemTime time;
    MotionFields motion;
    int width = 0;
    bool reverse = false;
    {
        std::lock_guard lock(frameMutex_);
        time = pictureTime_;
        motion = motion_;
        width = overlayFrameWidth_;
        reverse = pictureReverse_;
    }
    if (latticeApplies(width)) {
        const QSize picture(painter.device()->width(), painter.device()->height());
        DrawLattice(painter, picture, latticeSettings(), motion, reverse);
    }
    DrawTimeStamp(painter, timeStampSettings(), time, timeStampFont_.font());
}

SystemTime CLumoCamera::pictureTime() const
{
    std::lock_guard lock(frameMutex_);
    return pictureTime_;
}

MotionFields CLumoCamera::motionFields() const
{
    std::lock_guard lock(frameMutex_);
    return motion_;
}

int CLumoCamera::decodedWidth() const
{
    std::lock_guard lock(frameMutex_);
    return decoded_.width();
}

int CLumoCamera::decodedHeight() const
{
    std::lock_guard lock(frameMutex_);
    return decoded_.height();
}

QImage CLumoCamera::decodedImage() const
{
    std::lock_guard lock(frameMutex_);
    return decoded_;
}

std::shared_ptr<const Frame> CLumoCamera::currentFrame() const
{
    std::lock_guard lock(frameMutex_);
    return current_;
}

std::vector<std::uint8_t> CLumoCamera::currentPicture() const
{
    const std::shared_ptr<const Frame> frame = currentFrame();
    if (!frame)
        return {};
    const std::span<const std::uint8_t> file = frame->file();
    return std::vector<std::uint8_t>(file.begin(), file.end());
}

int CLumoCamera::currentPictureWidth() const
{
    const std::shared_ptr<const Frame> frame = currentFrame();
    return frame ? frame->width() : 0;
}

int CLumoCamera::currentPictureHeight() const
{
    const std::shared_ptr<const Frame> frame = currentFrame();
    return frame ? frame->height() : 0;
}

}  // namespace lumo

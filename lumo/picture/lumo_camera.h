#pragma once
// The camera object of the camera control: the command channel and command
// set of one control instance, plus what the live picture needs around it:
// the windows that hear about new frames and status notices (the control's
// message targets), the picture hand-off lock and the current picture.
//
// The picture hand-off lock "Packet/<tag>/LockJPEGSemaphore" (count 1, max 1)
// lets the download thread deliver the next frame only after the GUI thread
// has taken the previous one.
//
// Thread use: the client list and the frame size may be read from any thread;
// the canvas is drawn and replaced on the GUI thread only.
//
// Frame delivery: the download thread (or, for the multicast stream, the GUI
// thread) calls DeliverFrame once a frame is complete in the FrameInfo source.
// It decodes the frame into the decoded picture, takes the picture lock (at
// most kPictureLockWait, going on either way), makes the frame the current
// picture and posts WM_USER+500 (wParam 0, lParam 0) to every client. The
// client's handler calls UpdateImage, which draws the decoded frame into the
// canvas, and then releases the picture lock.
//
// Each frame's bytes are written once: the current picture is the very frame
// the download assembled (shared, never copied), and recording and saving
// take it from currentFrame(). Each frame's pixels are written once as well:
// the decoder writes 32-bit rows straight into an image's memory (turned
// there for an upside-down camera), and a frame shown at its own size becomes
// the canvas without a copy (the two images share the memory; the decoder
// never writes an image that anything else still holds). A time stamp over
// such a frame is drawn into a small patch of the canvas, so the frame's
// pixels stay as decoded.
//
// The decoded frame and the current picture are guarded by one mutex (the
// picture state); the canvas and the frame size by another. No call holds
// both.

#include "lumo/camera/camera_commands.h"
#include "lumo/picture/frame.h"
#include "lumo/picture/frame_download.h"
#include "lumo/picture/frame_info.h"
#include "lumo/picture/jfif.h"
#include "lumo/picture/overlays.h"
#include "platform/sync/named_semaphore.h"
#include "platform/window/message_target.h"
#include "platform/window/target_list.h"

#include <QImage>
#include <QPoint>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

class QPainter;
class QRect;

namespace lumo {

class CLumoCamera : public CameraCommands {
public:
    static constexpr int kDefaultFrameWidth = 320;
    static constexpr int kDefaultFrameHeight = 240;
    static constexpr std::chrono::milliseconds kPictureLockWait{10000};

    explicit CLumoCamera(std::string instanceTag);
    // Closes the channel (which also ends a running download).
    ~CLumoCamera() override;

    // Client windows. AddClient refuses 0 and a target already listed;
    // RemoveClient is false for a target that is not listed.
    bool AddClient(platform::TargetId client);
    bool RemoveClient(platform::TargetId client);
    std::vector<platform::TargetId> clients() const;

    // Mode 1: take the picture lock, waiting at most kPictureLockWait; the
    // caller goes on either way (the result says whether it was taken).
    // Mode 2: release it by one (false when it is already free).
    // Any other mode does nothing and gives false.
    bool LockPictureSemaphore(int mode, std::chrono::milliseconds wait = kPictureLockWait);
    const std::string& pictureLockName() const { return pictureLockName_; }
    int pictureLockCount() const { return pictureLock_.count(); }

    // The size of the current frame; 320 x 240 until a picture sets it.
    int frameWidth() const;
    int frameHeight() const;
    // Sets the frame size; the canvas becomes a grey picture of that size.
    // Sizes below 1 are refused (false).
    bool setFrameSize(int width, int height);

    // Paints the canvas into `target` (GUI thread), never scaled: when the
    // target is within 10 pixels of the canvas in both directions the canvas
    // is centred in it (the target black around it); otherwise the target's
    // top-left corner gets the canvas's top-left part 1 to 1, and target
    // parts beyond the canvas are not drawn.
    void DrawImage(QPainter& painter, const QRect& target) const;
    // The current picture (RGB32, the format it is painted in without
    // conversion), the size of the current frame.
    QImage canvas() const;

    // The colour of a picture that no frame has been drawn into yet.
    static constexpr std::uint8_t kBlankGrey = 192;

    // ---- Decoding and display of frames ----

    static constexpr unsigned kMsgNewFrame = platform::kWmUser + 500;
    // The most bytes a decoded frame may take (4 bytes a pixel); larger
    // pictures are refused as damaged frames are.
    static constexpr std::size_t kDecodeBufferSize = 3145728;
    // The largest JPEG file kept as the current picture (what recording and
    // SaveImage take); a larger frame is shown but leaves the previous one.
    static constexpr std::size_t kCurrentPictureSize = 262144;

    // Decodes one JPEG file into `target` (DIB layout, at most `capacity`
    // bytes). When the frame source's reverse bit is set the picture is
    // turned by 180 degrees. 0 with width and height set on success; -1 when
    // the file does not decode or does not fit, and then target, width and
    // height are unchanged (so the previous frame is drawn again). The
    // target is written under the picture-state mutex, so width and height
    // may refer to this object's decoded size.
    int DecodeJpeg(std::span<const std::uint8_t> file, std::uint8_t* target, std::size_t capacity, int& width,
                   int& height);

    // The FrameInfo DeliverFrame reads (nullptr: the object's own record).
    // Copies the 128 quantisation bytes the record points to (the channel's
    // settings when it points nowhere) and clears the decoded frame (it
    // becomes black; for a camera of type 20 UpdateImage then waits for the
    // next decoded frame). Call it while no download runs.
    void SetFrameSource(FrameInfo* info);
    FrameInfo& frameInfo() { return frameInfo_; }
    FrameInfo* frameSource() const { return frameSource_.load(); }
    std::array<std::uint8_t, 128> quantTables() const;

    // Hands the frame of the frame source to the clients. Does nothing
    // unless the record holds a non-empty frame, is not busy and the frame's
    // sequence differs from the last delivered one. The delivering flag is
    // set for the whole call and always cleared at its end.
    // lockWait: how long the picture lock is waited for (the multicast
    // stream delivers on the GUI thread and does not wait).
    void DeliverFrame(std::chrono::milliseconds lockWait = kPictureLockWait);
    std::uint16_t lastDeliveredSequence() const { return lastDelivered_.load(); }

    // GUI thread: draws the last decoded frame and its overlays into the
    // canvas. Frames 176, 352 and 704 pixels wide are shown at 160x120,
    // 320x240 and 640x480; other frames at their own size. Does nothing
    // before a frame was decoded. A frame that failed to decode leaves the
    // last decoded one, which is drawn again.
    void UpdateImage();

    // The decoded frame (its width and height; 0 before any).
    int decodedWidth() const;
    int decodedHeight() const;
    // The last decoded frame (RGB32), turned for an upside-down camera
    // (null before any).
    QImage decodedImage() const;

    // The current picture: the last delivered frame (null before any), shared
    // as the download assembled it. Holding it keeps its bytes as they are.
    std::shared_ptr<const Frame> currentFrame() const;
    // A copy of the current picture's JPEG file (empty before any).
    std::vector<std::uint8_t> currentPicture() const;
    int currentPictureWidth() const;
    int currentPictureHeight() const;
    // Delivered frames larger than kCurrentPictureSize (not made current).
    std::uint64_t oversizePictures() const { return oversizePictures_.load(); }

    // ---- The live-picture stream ----
    static constexpr unsigned kMsgCameraNotice = platform::kWmUser + 501;

    // The unicast download (frame requests, pages, assembly); it delivers
    // into this object's FrameInfo and posts notices to the clients.
    FrameDownloader& downloader() { return *downloader_; }

    // Set by the control when it starts a picture stream; cleared by
    // StopDownloading and when the download posts its end notice.
    bool streamActive() const { return streamActive_.load(); }
    void setStreamActive(bool active) { streamActive_.store(active); }

    // Posts WM_USER+501 (code, value) to every client that still exists.
    void postNotice(int code, std::intptr_t value);

    // ---- Overlays ----

    // This object's time-stamp font (loaded from the settings file when the
    // object is made).
    TimeStampFont& timeStampFont() { return timeStampFont_; }
    // Read from the current picture's comment by UpdateImage: the picture
    // time, and for camera types 11 and 20 the motion flag and masks (which
    // keep their values when a comment has no motion items).
    SystemTime pictureTime() const;
    MotionFields motionFields() const;

protected:
    // The channel's hooks: a new opening clears the FrameInfo record and
    // reports every status afresh; a closing ends a running download first.
    void onOpening() override;
    void onClosing() override;

private:
    // Overlays drawn over a new frame in the canvas with the picture time:
    // for frames shown at their own size from a camera of type 11 or 20 the
    // motion lattice, then for every frame the time stamp (frames 176, 352
    // and 704 wide get it in the scaled picture). latticeToDraw says whether
    // the lattice goes over a frame of that width.
    void drawOverlays(QPainter& painter);
    bool latticeToDraw(int frameWidth) const;
    bool latticeApplies(int frameWidth) const;
    // The time stamp of a frame shown as decoded: drawn into a copy of the
    // part of `frame` it covers. False (stamp untouched) when it covers none.
    bool drawStampPatch(const QImage& frame, QImage& stamp, QPoint& at);

    // DeliverFrame's decode: into the work image (turned there), which then
    // changes places with the decoded frame, so the frame is not copied.
    void decodeDelivered(std::span<const std::uint8_t> file, bool turned);

    platform::TargetList clients_;

    std::string pictureLockName_;
    platform::NamedSemaphore pictureLock_;

    mutable std::mutex pictureMutex_;
    int frameWidth_ = kDefaultFrameWidth;
    int frameHeight_ = kDefaultFrameHeight;
    // The canvas: canvas_, and over it (when not null) stamp_ at stampAt_.
    QImage canvas_;
    QImage stamp_;
    QPoint stampAt_;
    // GUI thread only: a previous canvas and stamp that nothing else holds,
    // whose memory the next ones reuse.
    QImage spareCanvas_;
    QImage spareStamp_;

    // Picture state: the decoded frame, the current picture.
    mutable std::mutex frameMutex_;
    QImage decoded_;
    bool decodedSinceClear_ = false;  // a frame was decoded since SetFrameSource
    std::shared_ptr<const Frame> current_;

    // Decoding goes through these first (and turns there), so a failed
    // decode leaves the decoded frame or DecodeJpeg's target alone. The work
    // buffer is made on DecodeJpeg's first use.
    std::mutex workMutex_;
    QImage workImage_;
    std::unique_ptr<std::uint8_t[]> workBuffer_;

    // Overlay state (GUI thread; written under frameMutex_ as well).
    TimeStampFont timeStampFont_;
    SystemTime pictureTime_;
    MotionFields motion_;
    bool pictureReverse_ = false;  // of the current picture, for the lattice
    int overlayFrameWidth_ = 0;    // decoded width of the frame being drawn

    FrameInfo frameInfo_;
    std::atomic<FrameInfo*> frameSource_{&frameInfo_};
    std::atomic<bool> streamActive_{false};
    std::atomic<bool> closing_{false};  // the channel is closing: stop waiting for the picture lock
    // Last member: its thread uses everything above and ends before them.
    std::unique_ptr<FrameDownloader> downloader_;
    mutable std::mutex tablesMutex_;
    std::array<std::uint8_t, 128> quantTables_{};
    std::atomic<std::uint16_t> lastDelivered_{0};
    std::atomic<std::uint64_t> oversizePictures_{0};
};

}  // namespace lumo

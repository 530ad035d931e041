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

#include "lumo/camera/camera_commands.h"
#include "platform/sync/named_semaphore.h"
#include "platform/window/message_target.h"

#include <QImage>

#include <chrono>
#include <cstdint>
#include <mutex>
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
    bool LockPictureSemaphore(int mode);
    const std::string& pictureLockName() const { return pictureLockName_; }
    int pictureLockCount() const { return pictureLock_.count(); }

    // The size of the current frame; 320 x 240 until a picture sets it.
    int frameWidth() const;
    int frameHeight() const;
    // Sets the frame size; the canvas becomes a grey picture of that size.
    // Sizes below 1 are refused (false).
    bool setFrameSize(int width, int height);

    // Paints the current picture scaled onto `target` (GUI thread).
    void DrawImage(QPainter& painter, const QRect& target) const;
    // The current picture: 24-bit, the size of the current frame.
    QImage canvas() const;

    // The colour of a picture that no frame has been drawn into yet.
    static constexpr std::uint8_t kBlankGrey = 128;

private:
    mutable std::mutex clientsMutex_;
    std::vector<platform::TargetId> clients_;

    std::string pictureLockName_;
    platform::NamedSemaphore pictureLock_;

    mutable std::mutex pictureMutex_;
    int frameWidth_ = kDefaultFrameWidth;
    int frameHeight_ = kDefaultFrameHeight;
    QImage canvas_;
};

}  // namespace lumo

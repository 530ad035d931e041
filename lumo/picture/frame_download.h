#pragma once
// The live-picture download of one camera object: a thread that asks the
// camera for frame after frame over the command channel, receives each
// frame's pages straight into a frame of its pool (behind room for the
// header), writes the header in front of them, shares the complete frame
// through the FrameInfo record, hands it to the camera object (deliverFrame)
// and reports status changes and the end of the download as notices.
//
// Wire use: each frame request (128, or 129 for camera types 11, 13 and 20)
// is answered by a status reply, then (129 only) a header packet, then the
// page packets, all carrying the request's sequence number. Missing pages are
// asked for again (240; the resent page carries the resend request's
// sequence), and 254 lets the camera release the frame.
//
// Everything a packet says (lengths, counts, page numbers, offsets) is
// checked against the frame and the packet's own size before use: a bad
// packet is a lost page or a dropped frame, never a write out of bounds. The
// download ends only where the cameras' protocol ends it (end statuses,
// lengths out of range, requests unanswered or refused, a missing page that
// does not come again). A frame that cannot be used is dropped and the next
// frame id is asked for: a frame that sends no page, a page count beyond the
// page table, a total length beyond the frame or below the data received, a
// page number outside the page count, a wrong or missing header packet, or a
// page asked for again that keeps coming back as another page.
//
// Thread use: the public operations are called by the camera object's thread
// (GUI); the download runs on its own std::jthread and holds the channel's
// command lock from the frame request until the frame's pages are in.

#include "lumo/camera/camera_commands.h"
#include "lumo/camera/jpeg_comment.h"
#include "lumo/picture/frame.h"
#include "lumo/picture/frame_info.h"
#include "lumo/picture/page_assembly.h"
#include "lumo/picture/page_requests.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace lumo {

// Result codes of the picture download (besides the channel's codes).
enum DownloadCode : int {
    kResendPageGone = -20,     // the camera no longer has a page asked for again
    kStatusEnd4 = -23,         // frame status 4
    kMulticastEnd = -24,       // set only by the multicast stream
    kMpegModeEnd = -25,        // the camera is in MPEG mode
    kStatusEnd7 = -26,         // frame status 7
    kDownloadRunning = -60,
    kNoFrameRateCode = -10,
    kNoFrameBufferForDownload = -101,
};

struct DownloadHooks {
    // The camera object's DeliverFrame; runs on the download thread and reads
    // the FrameInfo record.
    std::function<void()> deliverFrame;
    // A status notice (code, value) for every client window.
    std::function<void(int notice, std::intptr_t value)> postNotice;
};

// The status fields every frame's first page packet carries.
struct FrameStatusFields {
    int width = 0, height = 0;
    int pan = 0, tilt = 0;
    int sampling = 2;  // 1: luminance 2x1, 2: 2x2
    int reverse = 0;
    int panLimit = 0, tiltLimit = 0;
    int motorMoving = 0;
    int qualityIndex = 0;
    int zoom = 0;
    int initialMoving = 0;
};

// Values last reported by a notice that are not kept in PictureStatusMemory
// (motor moving, quality and zoom are kept there).
struct ReportedStatus {
    std::int16_t frameSizeCode = -1;
    std::int16_t reverse = -1;
    std::int16_t pan = 32767, tilt = 32767;
    std::int16_t panLimit = -1, tiltLimit = -1;
    std::int16_t initialMoving = -1;
    std::int16_t motion = 0;
};

class FrameDownloader {
public:
    static constexpr std::size_t kPageDataMax = PagePacket::kDataMax;
    static constexpr std::size_t kPageHeaderLength = PagePacket::kHeaderLength;
    static constexpr int kMaxPages = PageAssembler::kMaxPages;
    static constexpr std::size_t kHeaderBlockMax = 1300;
    // Each frame's storage: room for the longest header (a camera's block of
    // 1300 bytes with the inserted APP0 and comment, or a built header), the
    // scan data, and the end-of-image marker of a built header.
    static constexpr std::size_t kFrameStorage = CommandChannel::kFrameBufferSize;
    static constexpr std::size_t kHeaderRoom = 2048;

    FrameDownloader(CameraCommands& channel, FrameInfo& frameInfo, DownloadHooks hooks);
    ~FrameDownloader();  // stops the download and joins the thread
    FrameDownloader(const FrameDownloader&) = delete;
    FrameDownloader& operator=(const FrameDownloader&) = delete;

    // Stores the code; a code of the frame-rate table sets the frame interval
    // and is sent (scmd_set_jpeg_mode with the current JPEG mode): its result.
    // -200 when the channel is closed, -10 for a code not in the table.
    int SetFrameRateCode(int code);
    // -200 closed, -60 running, -101 no frame buffer, a failed nop's code,
    // else starts the download thread and returns 0.
    int StartFrameDownload();
    // -200 closed; asks a running download to stop (clears the end code when
    // none runs); 0 at once.
    int RequestDownloadStop();
    // -200 closed; with end code 0: 1 running, 0 ended; else waits for the
    // thread to end and returns the end code.
    int PollDownload();
    // What closing the channel does first: stop, poll in 1 ms steps while the
    // download runs, wait while a frame is being delivered.
    void stopAndWait();
    // -200 closed, else stores the frame's reverse bit in FrameInfo: 0.
    int SetFrameReverse(int reverse);

    // Compares the frame status fields with the values last reported and
    // posts a notice for each change.
    void CheckCameraStatus();
    // At every opening of the channel: the first frame reports every status.
    void resetReportedStatus();

    // ---- Frames a camera pushes to its multicast group ----
    // They are put together by the same assembly as the requested frames,
    // on the caller's (GUI) thread, while no download runs.
    enum class PushedPacket {
        Taken,       // a header packet started a frame, or a page was placed
        FrameReady,  // the last page completed the frame: it is in FrameInfo
        Refused,     // out of turn (a page before any header), damaged or not of this frame
        Dropped,     // the frame cannot be put together (a page missing at its end, bad counts)
        Unknown,     // neither a header (251) nor a page packet (252)
    };
    // Readies the assembly for a new pushed stream (camera identity, scale,
    // every status reported afresh).
    void beginPushedStream();
    PushedPacket takePushedPacket(std::span<const std::uint8_t> datagram);

    int endCode() const { return endCode_.load(); }
    bool running() const { return running_.load(); }
    bool transferring() const { return transfer_.load(); }
    int frameInterval() const { return frameInterval_.load(); }
    int frameRateCode() const { return frameRateCode_.load(); }
    int jpegMode() const { return jpegMode_.load(); }
    std::uint32_t frameCounter() const { return frameCounter_.load(); }
    // Frames made by the download's pool so far (a running stream uses the
    // same few frames again).
    std::size_t framesMade() const { return pool_.framesMade(); }

    // The frame status fields of the last frame, and the reported values
    // (read them while no download runs).
    FrameStatusFields& frameStatus() { return status_; }
    const ReportedStatus& reportedStatus() const { return reported_; }

    // The first frame id of a session seed: its two 16-bit halves xor-ed,
    // bits reversed.
    static std::uint16_t firstFrameId(std::uint32_t sessionSeed);
    // The notice value that reports an end code (stopped: on request).
    static int endNoticeValue(int endCode, bool stopped);
    // Frame interval in ms of a frame-rate code; 0 for a code not in the table.
    static int intervalOfCode(int code);

private:
    // Next: go on with the next frame; Drop: this frame is given up (the
    // next frame id is asked for); End: the download ends.
    enum class Cycle { Next, Drop, End, MpegMode };
    class LockHolder;

    void run();
    // Takes the camera's identity, picture scale and tables for a new run of
    // frames, and starts its motion items afresh.
    void beginFrames();
    Cycle frameCycle(std::uint16_t frameId, LockHolder& lock);
    Cycle requestFrame(std::uint16_t frameId, std::uint16_t command, std::vector<std::uint8_t>& reply);
    Cycle receiveHeader();
    Cycle receivePages();
    Cycle resendMissing(std::uint16_t frameId);
    Cycle assemble();
    // Where the camera's header block goes in the frame: so far in front of
    // the scan data that the header ends right at them once completed.
    std::size_t headerBlockStart(std::size_t blockLength) const;
    void takeStatusFields(const PageHeader& header);
    bool stopRequested() const { return stop_.load(); }
    void sleepUnlessStopped(int ms) const;
    void endDownload();
    void notice(int code, std::intptr_t value) const;
    bool ownHeaderCamera() const;

    CameraCommands& channel_;
    FrameInfo& frameInfo_;
    DownloadHooks hooks_;

    std::jthread thread_;
    std::atomic<bool> running_{false};
    std::atomic<bool> stop_{false};
    std::atomic<bool> continuous_{false};
    std::atomic<int> endCode_{0};
    std::atomic<bool> transfer_{false};
    std::atomic<int> frameInterval_{33};
    std::atomic<int> frameRateCode_{0};
    std::atomic<int> jpegMode_{0};
    std::atomic<std::uint32_t> frameCounter_{0};
    std::uint32_t reportedForSeed_ = 0;

    // Per-download values (download thread only).
    int typeCode_ = 0;
    int cameraType_ = 0;
    std::uint8_t scaleCode_ = 0x10;
    double scaleFactor_ = 25.0;
    std::uint16_t lastSequence_ = 0;

    // Per-frame assembly state (download thread only).
    FrameStatusFields status_;
    ReportedStatus reported_;
    FramePool pool_{kFrameStorage};
    std::unique_ptr<Frame> frame_;     // the frame being received (kept for the next cycle when dropped)
    std::size_t headerLength_ = 0;     // the camera's header block, at headerBlockStart(headerLength_)
    std::vector<std::uint8_t> packet_; // each received datagram in turn
    // The frame's pages, put together in frame_ behind kHeaderRoom.
    PageAssembler pages_;
    // Resend and release requests of the frame's pages.
    PageRequester requests_{channel_, lastSequence_};
    // Motion items of a camera of type 11 or 20 as of the last frame.
    MotionFields motionState_;
    // A header packet of a pushed frame came and its last page not yet.
    bool pushedHeader_ = false;
};

}  // namespace lumo

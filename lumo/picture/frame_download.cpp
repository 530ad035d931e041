#include "lumo/picture/frame_download.h"

#include "lumo/picture/jfif.h"
#include "lumo/camera/resend_window.h"
#include "lumo/camera/result_codes.h"
#include "lumo/camera/ticks.h"
#include "lumo/camera/wire.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace lumo {

namespace {

constexpr std::uint16_t kCmdSetJpegModeStream = 3;  // the JPEG mode of a running stream
constexpr std::uint16_t kCmdGetCompData = 128;
constexpr std::uint16_t kCmdGetCompData2 = 129;
constexpr std::uint16_t kHeaderPacketMark = 251;
constexpr std::size_t kFrameRequestSize = 14;

constexpr std::uint16_t kStatusReady = 1;
constexpr std::uint16_t kStatusWaitBit = 0x04;
constexpr int kStatusPollMs = 30;
constexpr int kStatusWaitMs = 1000;
constexpr int kMaxPacingSleepMs = 1000;

// The frame-rate codes the download knows, with their request intervals.
struct RateEntry {
    int code;
    int intervalMs;
};
constexpr RateEntry kRateTable[] = {
    {0, 33}, {1, 66}, {2, 100}, {3, 125}, {4, 142}, {5, 166}, {6, 200}, {8, 250}, {9, 333}, {14, 500}, {29, 1000},
};

// Time of the last frame request of any download in the process: downloads
// of cameras with type code 11 and above share the pacing.
std::atomic<std::uint32_t> g_lastFrameRequest{0};

}  // namespace

// The channel's command lock, released on every path out of a frame cycle.
class FrameDownloader::LockHolder {
public:
    explicit LockHolder(CommandChannel& channel) : channel_(channel) {}
    ~LockHolder() { release(); }
    void acquire()
    {
        if (!held_) {
            channel_.LockPackSemaphore(1);
            held_ = true;
        }
    }
    void release()
    {
        if (held_) {
            held_ = false;
            channel_.LockPackSemaphore(2);
        }
    }

private:
    CommandChannel& channel_;
    bool held_ = false;
};

FrameDownloader::FrameDownloader(CameraCommands& channel, FrameInfo& frameInfo, DownloadHooks hooks)
    : channel_(channel), frameInfo_(frameInfo), hooks_(std::move(hooks))
{
}

FrameDownloader::~FrameDownloader()
{
    stop_.store(true);
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
}

std::uint16_t FrameDownloader::firstFrameId(std::uint32_t sessionSeed)
{
    const std::uint16_t folded = static_cast<std::uint16_t>((sessionSeed >> 16) ^ (sessionSeed & 0xFFFF));
    std::uint16_t reversed = 0;
    for (int bit = 0; bit < 16; ++bit) {
        if (folded & (1u << bit))
            reversed = static_cast<std::uint16_t>(reversed | (1u << (15 - bit)));
    }
    return reversed;
}

int FrameDownloader::endNoticeValue(int endCode, bool stopped)
{
    switch (endCode) {
    case kStatusEnd7: return 7;
    case kMpegModeEnd: return 6;
    case kMulticastEnd: return 5;
    case kStatusEnd4: return 4;
    case kResendPageGone: return 0;
    case kRefused: return 3;
    case kNoReply: return 10;
    case 0: return stopped ? 101 : 100;
    default: return 100;
    }
}

int FrameDownloader::intervalOfCode(int code)
{
    for (const RateEntry& e : kRateTable) {
        if (e.code == code)
            return e.intervalMs;
    }
    return 0;
}

int FrameDownloader::SetFrameRateCode(int code)
{
    if (!channel_.isConnected())
        return kNotConnected;
    frameRateCode_.store(static_cast<std::int16_t>(code));
    const int interval = intervalOfCode(code);
    if (interval == 0)
        return kNoFrameRateCode;
    frameInterval_.store(interval);
    return channel_.scmd_set_jpeg_mode(static_cast<std::uint16_t>(jpegMode_.load()), static_cast<std::uint16_t>(code));
}

int FrameDownloader::StartFrameDownload()
{
    if (!channel_.isConnected())
        return kNotConnected;
    if (running_.load())
        return kDownloadRunning;
    // Frames are received into the download's own pool; an opening that
    // found no memory for its frame buffer streams nothing all the same.
    if (channel_.frameBuffer() == nullptr)
        return kNoFrameBufferForDownload;
    const int nop = channel_.cl_nop();
    if (nop < 0)
        return nop;
    if (thread_.joinable())
        thread_.join();  // the previous download has ended; collect its thread
    if (channel_.sessionSeed() != reportedForSeed_) {
        // A new opening of the channel: report every status of the first frame.
        resetReportedStatus();
        reportedForSeed_ = channel_.sessionSeed();
    }
    endCode_.store(0);
    continuous_.store(true);
    running_.store(true);
    stop_.store(false);
    thread_ = std::jthread([this] { run(); });
    return kOk;
}

int FrameDownloader::RequestDownloadStop()
{
    if (!channel_.isConnected())
        return kNotConnected;
    if (!running_.load())
        endCode_.store(0);
    else
        stop_.store(true);
    return kOk;
}

int FrameDownloader::PollDownload()
{
    if (!channel_.isConnected())
        return kNotConnected;
    if (endCode_.load() == 0)
        return running_.load() ? 1 : 0;
    while (running_.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return endCode_.load();
}

void FrameDownloader::stopAndWait()
{
    if (RequestDownloadStop() == kOk) {
        while (PollDownload() == 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } else {
        stop_.store(true);
        while (running_.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    while (frameInfo_.delivering.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
}

int FrameDownloader::SetFrameReverse(int reverse)
{
    if (!channel_.isConnected())
        return kNotConnected;
    frameInfo_.reverse = reverse;
    return kOk;
}

void FrameDownloader::resetReportedStatus()
{
    reported_ = ReportedStatus{};
    channel_.pictureStatus().resetReported();
}

void FrameDownloader::notice(int code, std::intptr_t value) const
{
    if (hooks_.postNotice)
        hooks_.postNotice(code, value);
}

bool FrameDownloader::ownHeaderCamera() const
{
    return cameraType_ == 11 || cameraType_ == 13 || cameraType_ == 20;
}

void FrameDownloader::sleepUnlessStopped(int ms) const
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!stopRequested() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// --- The download thread ----------------------------------------------------

void FrameDownloader::beginFrames()
{
    const CameraIdentity identity = channel_.identity();
    typeCode_ = identity.typeCode;
    cameraType_ = identity.cameraType;
    scaleCode_ = channel_.jpegScale().code;
    scaleFactor_ = channel_.jpegScale().factor;
    frameInfo_.tables = &channel_.settings().quantTables;
    motionState_ = MotionFields{};
}

void FrameDownloader::run()
{
    beginFrames();
    packet_.reserve(CommandChannel::kReplyBufferSize);

    LockHolder lock(channel_);
    jpegMode_.store(kCmdSetJpegModeStream);
    const int modeResult =
        channel_.scmd_set_jpeg_mode(kCmdSetJpegModeStream, static_cast<std::uint16_t>(frameRateCode_.load()));
    if (modeResult < 0) {
        endCode_.store(modeResult);
    } else {
        std::uint16_t frameId = firstFrameId(channel_.sessionSeed());
        while (true) {
            const Cycle cycle = frameCycle(frameId, lock);
            lock.release();
            if (cycle == Cycle::End)
                break;
            if (cycle == Cycle::MpegMode) {
                notice(kNoticeMpegMode, 0);
                transfer_.store(false);
                endCode_.store(kMpegModeEnd);
                break;
            }
            if (cycle == Cycle::Drop)
                transfer_.store(false);
            if (!continuous_.load() || stopRequested())
                break;
            frameCounter_.fetch_add(1);
            frameId = static_cast<std::uint16_t>(frameId + 1);
        }
    }
    endDownload();
}

void FrameDownloader::endDownload()
{
    frameInfo_.busy.store(0);
    transfer_.store(false);
    const int code = endCode_.load();
    const bool stopped = stopRequested();
    running_.store(false);
    notice(kNoticeDownloadEnd, endNoticeValue(code, stopped));
}

FrameDownloader::Cycle FrameDownloader::frameCycle(std::uint16_t frameId, LockHolder& lock)
{
    // Pacing, shared by every download of the process.
    if (typeCode_ >= 11) {
        // Each request takes its time slot in one atomic step, so two
        // downloads that pace at the same moment never both take the same
        // slot: the second waits for the interval after the first.
        const auto interval = static_cast<std::uint32_t>(frameInterval_.load());
        std::uint32_t last = g_lastFrameRequest.load();
        std::uint32_t now = 0;
        std::int32_t wait = 0;
        do {
            now = tickCount();
            wait = std::min(static_cast<std::int32_t>(interval + last - now), kMaxPacingSleepMs);
        } while (!g_lastFrameRequest.compare_exchange_weak(last, wait > 0 ? now + static_cast<std::uint32_t>(wait) : now));
        if (wait > 0)
            sleepUnlessStopped(wait);
        if (stopRequested())
            return Cycle::Next;  // no new request once a stop is asked for
    }

    // The frame to receive into: the one a dropped frame left, or one of the
    // pool. Its bytes are not cleared: what no page writes is cleared at
    // assembly.
    if (!frame_)
        frame_ = pool_.take();
    if (!frame_)
        return Cycle::End;  // no memory for a frame: nothing can be shown
    pages_.reset(frame_->storage().subspan(kHeaderRoom, kFrameStorage - kHeaderRoom - 2));
    headerLength_ = 0;

    lock.acquire();
    const std::uint16_t command = ownHeaderCamera() ? kCmdGetCompData2 : kCmdGetCompData;
    while (true) {
        frameInfo_.busy.store(1);
        transfer_.store(true);
        const Cycle asked = requestFrame(frameId, command, packet_);
        if (asked != Cycle::Next)
            return asked;
        const std::uint16_t status = *wire::Reply(packet_).u16(6);
        if (ownHeaderCamera() && status == 6)
            return Cycle::MpegMode;
        if (status & kStatusWaitBit)
            sleepUnlessStopped(kStatusWaitMs);
        if (status == 7 || status == 3 || status == 4) {
            endCode_.store(status == 7 ? int{kStatusEnd7} : status == 3 ? int{kRefused} : int{kStatusEnd4});
            return Cycle::End;
        }
        if (stopRequested())
            return Cycle::Next;  // the caller sees the stop flag and ends
        std::this_thread::sleep_for(std::chrono::milliseconds(kStatusPollMs));
        if (status == kStatusReady)
            break;
    }

    if (ownHeaderCamera()) {
        const Cycle header = receiveHeader();
        if (header != Cycle::Next)
            return header;
    }

    Cycle step = receivePages();
    if (step != Cycle::Next)
        return step;
    step = resendMissing(frameId);
    if (step != Cycle::Next)
        return step;

    transfer_.store(false);
    lock.release();
    const int blocked = requests_.scmd_block_data(frameId, packet_);
    if (blocked < 0) {
        endCode_.store(blocked);
        return Cycle::End;
    }

    if (channel_.settings().speedCheck == 1) {
        frameInfo_.deliveredCount.fetch_add(1);
        return Cycle::Next;
    }

    step = assemble();
    if (step != Cycle::Next)
        return step;
    if (!stopRequested() && hooks_.deliverFrame)
        hooks_.deliverFrame();
    if (!stopRequested())
        CheckCameraStatus();
    return Cycle::Next;
}

// The status reply to a frame request. A reply too short to carry the frame
// status is no usable reply (-1), as for every command.
FrameDownloader::Cycle FrameDownloader::requestFrame(std::uint16_t frameId, std::uint16_t command,
                                                     std::vector<std::uint8_t>& reply)
{
    std::vector<std::uint8_t> request = channel_.makeRequest(command, true, kFrameRequestSize);
    wire::putU16(request, 12, frameId);
    ResendWindow(0, 0, 0);
    int result = channel_.sendAndAwait(request, reply, 0);
    lastSequence_ = static_cast<std::uint16_t>(request[0] | (request[1] << 8));
    if (result == kOk && !wire::Reply(reply).u16(6))
        result = kNoReply;
    if (result < 0) {
        endCode_.store(result);
        return Cycle::End;
    }
    return Cycle::Next;
}

std::size_t FrameDownloader::headerBlockStart(std::size_t blockLength) const
{
    // A type-13 block gets the APP0 and comment segments inserted after its
    // SOI; the others stay as long as they are.
    const std::size_t inserted = cameraType_ == 13 ? 22 + kEmptyNameCommentLength : 0;
    return kHeaderRoom - blockLength - inserted;
}

// The camera's own header block (camera types 11, 13, 20), copied straight
// to its place in the frame. A missing or wrong header packet drops the
// frame; a length out of range ends the download.
FrameDownloader::Cycle FrameDownloader::receiveHeader()
{
    const bool got = channel_.cl_rack_ack(packet_) == kOk;
    const wire::Reply packet(packet_);
    if (!got || packet.u16(2).value_or(0) != kHeaderPacketMark || !packet.i16(4))
        return Cycle::Drop;
    const int length = *packet.i16(4);
    if (length < 0 || static_cast<std::size_t>(length) > kHeaderBlockMax)
        return Cycle::End;
    const auto block = packet.span(8, static_cast<std::size_t>(length));
    if (!block)
        return Cycle::Drop;  // the block did not arrive whole
    headerLength_ = static_cast<std::size_t>(length);
    std::copy(block->begin(), block->end(), frame_->storage().begin() +
                                                 static_cast<std::ptrdiff_t>(headerBlockStart(headerLength_)));
    return Cycle::Next;
}

void FrameDownloader::takeStatusFields(const PageHeader& p)
{
    status_.sampling = (p.flags & 0x01) ? 1 : 2;
    status_.reverse = (p.flags & 0x02) ? 1 : 0;
    const bool limitsHidden = typeCode_ == 10 && frameCounter_.load() < 2;
    status_.panLimit = !limitsHidden && (p.flags & 0x04) ? 1 : 0;
    status_.tiltLimit = !limitsHidden && (p.flags & 0x08) ? 1 : 0;
    status_.motorMoving = (p.flags & 0x30) ? 1 : 0;
    status_.initialMoving = (p.flags & 0x40) ? 1 : 0;
    status_.zoom = p.zoom;
    status_.width = p.width;
    status_.height = p.height;
    status_.pan = p.pan;
    status_.tilt = p.tilt;
    status_.qualityIndex = p.qualityScale & 0x0F;
    switch (p.qualityScale & 0xF0) {
    case 0x00: scaleCode_ = 0x00; scaleFactor_ = 50.0; break;
    case 0x10: scaleCode_ = 0x10; scaleFactor_ = 25.0; break;
    case 0x20: scaleCode_ = 0x20; scaleFactor_ = 12.5; break;
    case 0x30: scaleCode_ = 0x30; scaleFactor_ = 6.25; break;
    default: break;  // other codes keep the current scale
    }
}

FrameDownloader::Cycle FrameDownloader::receivePages()
{
    using Outcome = PageAssembler::Outcome;
    int counted = 0;
    while (counted < (pages_.started() ? pages_.pageCount() : kMaxPages)) {
        if (channel_.cl_rack_ack(packet_) != kOk)
            break;
        ++counted;
        const bool wasStarted = pages_.started();
        const Outcome outcome = pages_.accept(packet_);
        if (!wasStarted && outcome != Outcome::Damaged)
            takeStatusFields(*pages_.firstHeader());
        if (!wasStarted && pages_.started())
            counted = std::min(counted, pages_.pageCount());
        switch (outcome) {
        case Outcome::Placed:
        case Outcome::KeptAside:
        case Outcome::Damaged:  // a lost page
        case Outcome::Foreign:  // not a page of this frame
            break;
        case Outcome::Dropped:   // a page number outside the page count
        case Outcome::Overflow:  // beyond the page table or the frame
            return Cycle::Drop;
        case Outcome::BadLength:
            return Cycle::End;
        }
    }
    // The camera said the frame was ready and then sent nothing usable.
    return pages_.started() ? Cycle::Next : Cycle::Drop;
}

FrameDownloader::Cycle FrameDownloader::resendMissing(std::uint16_t frameId)
{
    int endCode = endCode_.load();
    const PageRequester::Resend outcome = requests_.resendMissing(pages_, frameId, packet_, endCode);
    endCode_.store(endCode);
    switch (outcome) {
    case PageRequester::Resend::Done: return Cycle::Next;
    case PageRequester::Resend::Drop: return Cycle::Drop;
    case PageRequester::Resend::End: break;
    }
    return Cycle::End;
}

// Completes the frame in place: the header goes into the room in front of
// the scan data, a built header's frame gets its end-of-image marker, and
// the frame is shared through FrameInfo.
FrameDownloader::Cycle FrameDownloader::assemble()
{
    SetFrameReverse(status_.reverse);
    const std::span<std::uint8_t> storage = frame_->storage();
    const std::size_t total = pages_.totalLength();
    const SystemTime now = localTimeNow();
    pages_.clearGaps();

    std::size_t begin = 0;
    std::size_t size = 0;
    if (ownHeaderCamera()) {
        begin = headerBlockStart(headerLength_);
        std::size_t headerLength = headerLength_;
        const std::span<std::uint8_t> header = storage.subspan(begin, kHeaderRoom - begin);
        if (cameraType_ == 13) {
            headerLength =
                InsertJfifComment(header, headerLength_, status_.reverse, static_cast<std::uint32_t>(total), now);
            if (headerLength == 0) {
                // No SOI to insert behind: the block goes on as it came.
                begin = kHeaderRoom - headerLength_;
                std::memmove(storage.data() + begin, header.data(), headerLength_);
                headerLength = headerLength_;
            }
        } else {
            if (cameraType_ == 11)
                StampJpegComment(header, headerLength_, now);
            // The camera's size item says the length plus 6: recordings
            // carry the exact length.
            RewriteCommentSize(header, headerLength_, headerLength_ + total);
        }
        size = headerLength + total;
    } else {
        const std::size_t headerLength = kBuiltHeaderFixedLength + kEmptyNameCommentLength;
        begin = kHeaderRoom - headerLength;
        const int q = static_cast<int>(status_.qualityIndex * scaleFactor_);
        if (BuildJfifHeader(storage.subspan(begin, headerLength), status_.width, status_.height, status_.sampling, q,
                            status_.reverse, static_cast<std::uint32_t>(total), now) != headerLength)
            return Cycle::Drop;  // cannot happen: the comment always has that length
        storage[kHeaderRoom + total] = 0xFF;
        storage[kHeaderRoom + total + 1] = 0xD9;
        size = headerLength + total + 2;
    }
    frame_->setFile(begin, size);
    frame_->setFacts({status_.width, status_.height, status_.reverse != 0, lastSequence_});
    const bool motionCamera = cameraType_ == 11 || cameraType_ == 20;
    frame_->readComment(motionCamera ? &motionState_ : nullptr);

    frameInfo_.publish(pool_.share(std::move(frame_)));
    frameInfo_.busy.store(0);
    return Cycle::Next;
}

// --- Status notices ---------------------------------------------------------

void FrameDownloader::CheckCameraStatus()
{
    const CameraIdentity identity = channel_.identity();
    PictureStatusMemory& memory = channel_.pictureStatus();
    const FrameStatusFields& s = status_;

    int sizeCode = -1;
    if ((s.width == 640 || s.width == 704) && s.height == 480)
        sizeCode = 0;
    else if ((s.width == 320 || s.width == 352) && s.height == 240)
        sizeCode = 1;
    else if ((s.width == 160 && s.height == 120) || (s.width == 176 && s.height == 112))
        sizeCode = 2;
    if (sizeCode >= 0 && sizeCode != reported_.frameSizeCode) {
        reported_.frameSizeCode = static_cast<std::int16_t>(sizeCode);
        notice(kNoticeFrameSize, sizeCode);
    }

    if (s.qualityIndex >= 0 && s.qualityIndex <= 8 && s.qualityIndex != memory.quality.load()) {
        memory.quality.store(static_cast<std::int16_t>(s.qualityIndex));
        notice(kNoticeQuality, s.qualityIndex);
    }

    if ((s.reverse == 0 || s.reverse == 1) && s.reverse != reported_.reverse) {
        reported_.reverse = static_cast<std::int16_t>(s.reverse);
        notice(kNoticeUpsideDown, s.reverse);
    }

    if (s.motorMoving == 1 && memory.motorMoving.load() != 1) {
        memory.motorMoving.store(1);
        notice(kNoticeMotorMoving, 1);
    }

    if (s.pan != reported_.pan || s.tilt != reported_.tilt) {
        reported_.pan = static_cast<std::int16_t>(s.pan);
        reported_.tilt = static_cast<std::int16_t>(s.tilt);
        const std::uint32_t packed = (static_cast<std::uint32_t>(static_cast<std::uint16_t>(s.pan)) << 16) |
                                     static_cast<std::uint16_t>(s.tilt);
        notice(kNoticePanTilt, static_cast<std::int32_t>(packed));
        if (identity.typeCode == 10) {
            frameCounter_.store(0);
            status_.panLimit = 0;
            status_.tiltLimit = 0;
        }
    }

    if (s.motorMoving == 0 && memory.motorMoving.load() != 0) {
        memory.motorMoving.store(0);
        notice(kNoticeMotorMoving, 0);
    }

    if (s.panLimit != reported_.panLimit) {
        reported_.panLimit = static_cast<std::int16_t>(s.panLimit);
        notice(kNoticePanLimit, s.panLimit);
    }
    if (s.tiltLimit != reported_.tiltLimit) {
        reported_.tiltLimit = static_cast<std::int16_t>(s.tiltLimit);
        notice(kNoticeTiltLimit, s.tiltLimit);
    }

    if (s.zoom != memory.zoom.load()) {
        memory.zoom.store(static_cast<std::int16_t>(s.zoom));
        const int value = identity.cameraType == 3 && s.zoom != 0 ? (s.zoom - 6) * 100 / 228 : s.zoom;
        notice(kNoticeZoom, value);
    }

    if (s.initialMoving != reported_.initialMoving) {
        reported_.initialMoving = static_cast<std::int16_t>(s.initialMoving);
        notice(kNoticeInitialMoving, s.initialMoving);
    }

    if (identity.cameraType == 11 || identity.cameraType == 20) {
        // The motion flag as of the frame just shared (a comment without the
        // item keeps the flag of the frames before).
        const std::shared_ptr<const Frame> frame = frameInfo_.frame();
        const int motion = frame && frame->motion() && frame->motion()->motionFlag != 0 ? 1 : 0;
        if (motion != reported_.motion) {
            reported_.motion = static_cast<std::int16_t>(motion);
            notice(kNoticeMotion, motion);
        }
    }
}

}  // namespace lumo

/*
 * Runs a stream session: it reads ASF bytes into a packet ring, parses the header and packets,
 * queues samples, and feeds a cast and a capture file. OpenSession() comes first, then
 * ReceiveStart() reads the header, after which Pump() moves data in and the take calls move
 * samples out. fillAbs_, parseAbs_ and captureAbs_ count bytes since the reception began; a count
 * modulo the ring size is its place in the ring. lock_ guards the shared state, while opening the
 * source, starting and stopping reception and answering the trigger run without it.
 */
#include "stream/asf/rtsp_wrapper.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <thread>

namespace stream::asf {

namespace {

constexpr std::size_t kIndexFirstSize = 8192;
// About twelve days of one-second entries: the table's bound, so that a
// time jump in the stream cannot make it take unbounded memory.
constexpr std::size_t kMaxIndexEntries = std::size_t{1} << 20;
constexpr std::uint32_t kAudioStartAfterLastMs = 64;

}  // namespace

// Members are initialised in the order the class declares them, so options_ must stay declared
// before caster_, which is built from it.
CRtspWrapper::CRtspWrapper(std::unique_ptr<AsfStreamSource> source, SessionOptions options)
    : source_(std::move(source)), options_(std::move(options)), caster_(options_.cast)
{
}

CRtspWrapper::~CRtspWrapper()
{
    if (opened_)
        close();
}

bool CRtspWrapper::OpenSession(const SessionEndpoints& endpoints)
{
    // Opening again closes the old session first, which also finishes a running capture.
    if (opened_)
        close();
    {
        std::lock_guard guard(lock_);
        if (!ring_)
            ring_.reset(new (std::nothrow) std::uint8_t[kPacketRingSize]);
        if (!ring_ || !video_.allocate() || !audio_.allocate()) {
            ring_.reset();
            video_.release();
            audio_.release();
            source_->setResultCode(kErrorMemory);
            return false;
        }
    }
    // Each step that fails gives back what the earlier ones took: the buffers here, and the
    // prepared cast as well when the source does not open. In that last case no session code is
    // set, so the source's own code stands.
    if (caster_.PrepareCast() != 0) {
        std::lock_guard guard(lock_);
        ring_.reset();
        video_.release();
        audio_.release();
        source_->setResultCode(kErrorCastObjects);
        return false;
    }
    opened_ = source_->open(endpoints);
    if (!opened_) {
        caster_.ReleaseCast();
        std::lock_guard guard(lock_);
        ring_.reset();
        video_.release();
        audio_.release();
    }
    return opened_;
}

bool CRtspWrapper::close()
{
    {
        std::lock_guard guard(lock_);
        // The capture is finished before the reception stops and before header_ is cleared, and
        // any failure to finish it is not reported by close().
        stopCapture(true, nullptr);
    }
    if (receiving_)
        source_->stopReceive();
    std::lock_guard guard(lock_);
    caster_.ReleaseCast();
    receiving_ = false;
    resetReceiveState();
    header_ = AsfHeaderInfo{};
    index_ = {};
    ring_.reset();
    video_.release();
    audio_.release();
    cast_ = nullptr;
    opened_ = false;
    return source_->close();
}

void CRtspWrapper::resetReceiveState()
{
    video_.reset();
    audio_.reset();
    // The counters return to zero together, so the next stream's header begins at ring position 0.
    // ReceiveStart() relies on this when it parses the header in place.
    fillAbs_ = parseAbs_ = captureAbs_ = 0;
    lastAudioMs_ = kNoAudioTime;
    // No object number equals -1, so the first video payload counts as a new object.
    lastVideoObject_ = -1;
    noted_ = false;
    notedVideoStart_ = notedAudioStart_ = 0;
}

std::size_t CRtspWrapper::readStore(std::size_t wanted)
{
    // The unparsed bytes never pass 716799, so a packet is never read over
    // before it is parsed; unwritten capture bytes behind the parse position
    // may be, and the capture then gives them up.
    const std::size_t unparsed = static_cast<std::size_t>(fillAbs_ - parseAbs_);
    const std::size_t room = kPacketRingSize - 1 - unparsed;
    std::size_t toRead = std::min(wanted, room);
    std::size_t got = 0;
    while (toRead > 0) {
        // A read is cut at the ring's end and goes on at its start. A result shorter than the
        // chunk means the source has no more for now, and the loop ends.
        const std::size_t at = static_cast<std::size_t>(fillAbs_ % kPacketRingSize);
        const std::size_t chunk = std::min(toRead, kPacketRingSize - at);
        const std::size_t n = source_->read(std::span<std::uint8_t>(ring_.get() + at, chunk));
        fillAbs_ += n;
        got += n;
        toRead -= n;
        if (n < chunk)
            break;
    }
    // Bytes older than one ring length behind fillAbs_ are overwritten. captureAbs_ moves on in
    // whole packets to stay on a packet boundary, so losing a single byte gives up one full
    // packet. Outside a capture the noted key frame's first packet is then gone, and a capture
    // must wait for another.
    if (fillAbs_ - captureAbs_ > kPacketRingSize) {
        const std::uint64_t lost = fillAbs_ - kPacketRingSize - captureAbs_;
        captureAbs_ += (lost + kPacketSize - 1) / kPacketSize * kPacketSize;
        if (!capturing_)
            noted_ = false;
    }
    return got;
}

bool CRtspWrapper::readHeaderBytes(std::uint64_t untilAbs)
{
    // The header is parsed in place as one contiguous block, so it has to fit in the ring without
    // wrapping.
    if (untilAbs > kPacketRingSize - 1)
        return false;
    // Each call sets its own deadline, so the preamble and the rest of the header may each wait
    // for the full limit.
    const auto deadline = std::chrono::steady_clock::now() + options_.headerWaitLimit;
    while (fillAbs_ < untilAbs) {
        // Only an empty read checks the deadline or pauses; while bytes arrive the loop goes
        // straight on.
        if (readStore(kHeaderReadSize) > 0)
            continue;
        if (!source_->receiving() || std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(options_.headerReadPause);
    }
    return true;
}

bool CRtspWrapper::ReceiveStart(AsfStreamInfo* audio, AsfStreamInfo* video, std::uint32_t* totalPackets)
{
    if (!opened_) {
        source_->setResultCode(kErrorNotOpened);
        return false;
    }
    // A restart stops the running reception first, which finishes its capture and ends the cast's
    // writing.
    if (receiving_)
        ReceiveStop();
    {
        std::lock_guard guard(lock_);
        resetReceiveState();
        header_ = AsfHeaderInfo{};
        totalParsed_ = 0;
    }
    if (!source_->startReceive()) {
        source_->stopReceive();
        return false;
    }
    // The result code is set last because stopReceive() on RtspLinkSource drops a code set before
    // it.
    auto fail = [&] {
        source_->stopReceive();
        std::lock_guard guard(lock_);
        header_ = AsfHeaderInfo{};
        resetReceiveState();
        source_->setResultCode(kErrorHeaderNotReceived);
        return false;
    };
    // Pump does nothing until the receiving flag is set, so the header is
    // read here without the lock.
    if (!readHeaderBytes(kHeaderPreambleSize))
        return fail();
    const auto headerSize = headerObjectSize(std::span<const std::uint8_t>(ring_.get(), kHeaderPreambleSize));
    if (!headerSize || !readHeaderBytes(*headerSize + kDataObjectHeaderSize))
        return fail();
    // Parsing goes into a local, so header_ changes only when both parts are valid, and then under
    // the lock.
    AsfHeaderInfo info;
    std::uint32_t packets = 0;
    if (!parseHeaderObject(std::span<const std::uint8_t>(ring_.get(), *headerSize), info) ||
        !parseDataObjectHeader(std::span<const std::uint8_t>(ring_.get() + *headerSize, kDataObjectHeaderSize), info,
                               packets))
        return fail();
    {
        std::lock_guard guard(lock_);
        header_ = std::move(info);
        // Reads may have gone past the header. fillAbs_ is left as it is, so those extra bytes
        // count as the start of the first packet.
        parseAbs_ = captureAbs_ = *headerSize + kDataObjectHeaderSize;
        // Set only after header_ and the positions are ready, because Pump() starts parsing once
        // it sees this flag.
        receiving_ = true;
        // A cast requested before the reception can start only now, since it needs the stream's
        // header. Its result does not change the outcome of ReceiveStart().
        if (caster_.requested())
            startCastLocked();
    }
    if (audio != nullptr)
        *audio = header_.audioStream == kNoStream ? AsfStreamInfo{}
                                                  : header_.streams[static_cast<std::size_t>(header_.audioStream)];
    if (video != nullptr)
        *video = header_.videoStream == kNoStream ? AsfStreamInfo{}
                                                  : header_.streams[static_cast<std::size_t>(header_.videoStream)];
    if (totalPackets != nullptr)
        *totalPackets = packets;
    return true;
}

bool CRtspWrapper::ReceiveStop()
{
    if (!opened_) {
        source_->setResultCode(kErrorNotOpened);
        return false;
    }
    const bool stopped = source_->stopReceive();
    std::lock_guard guard(lock_);
    // This must come before header_ is emptied, because the head of the finished file is built
    // from it.
    stopCapture(true, nullptr);
    caster_.EndCastWriting();
    receiving_ = false;
    header_ = AsfHeaderInfo{};
    // Resetting the queues discards samples that were not taken yet.
    resetReceiveState();
    return stopped;
}

std::uint32_t CRtspWrapper::presentation(std::uint32_t raw) const
{
    const std::uint64_t preroll = header_.prerollMs();
    // With a preroll of 3000, a raw time of 5000 becomes 2000. A raw time of 1000 is kept as it
    // is, since subtracting would wrap.
    return raw >= preroll ? static_cast<std::uint32_t>(raw - preroll) : raw;
}

std::uint32_t CRtspWrapper::audioStartFor(std::int64_t audioBefore) const
{
    // Audio found earlier in the same packet gives the start. Otherwise it is estimated from the
    // last audio time: 2000 gives 2064.
    if (audioBefore != kNoAudioTime)
        return static_cast<std::uint32_t>(audioBefore);
    if (header_.audioStream != kNoStream && lastAudioMs_ != kNoAudioTime)
        return static_cast<std::uint32_t>(lastAudioMs_ + kAudioStartAfterLastMs);
    return UINT32_MAX;  // no audio yet: the video start alone counts
}

void CRtspWrapper::copyPacket(std::uint64_t at)
{
    // The packet may wrap round the ring's end, so it is copied into packet_ in two parts. The
    // copy gives the parser contiguous bytes and lets capturePacket() rewrite times without
    // touching the ring.
    const std::size_t from = static_cast<std::size_t>(at % kPacketRingSize);
    const std::size_t first = std::min(kPacketSize, kPacketRingSize - from);
    std::copy_n(ring_.get() + from, first, packet_.begin());
    std::copy_n(ring_.get(), kPacketSize - first, packet_.begin() + static_cast<std::ptrdiff_t>(first));
}

void CRtspWrapper::parsePacket()
{
    const std::uint64_t packetAbs = parseAbs_;
    copyPacket(packetAbs);
    // A packet that cannot be parsed is left out of the queues and the capture. Pump() still steps
    // over its full size, so the following packets stay aligned.
    if (parseDataPacket(packet_, view_) != PacketParse::Ok)
        return;
    for (std::size_t i = 0; i < view_.payloadCount; ++i)
        if (!header_.hasStream(view_.payloads[i].stream))
            return;  // a stream the header does not declare: the whole packet is skipped
    std::int64_t audioBefore = kNoAudioTime;
    for (std::size_t i = 0; i < view_.payloadCount; ++i) {
        const PayloadView& p = view_.payloads[i];
        const SamplePayload payload{p.objectNumber, p.offset, p.objectSize, presentation(p.presentationMs), p.keyFrame,
                                 std::span<const std::uint8_t>(packet_.data() + p.dataAt, p.length)};
        if (p.stream == header_.videoStream) {
            // Only the first payload of a frame counts as new, so the later packets of a long key
            // frame do not move the noted start.
            const bool newObject = static_cast<std::int64_t>(p.objectNumber) != lastVideoObject_;
            lastVideoObject_ = p.objectNumber;
            const auto added = video_.add(payload, lastAudioMs_);
            if (added.intervalChanged) {
                caster_.setFrameInterval(video_.averagedIntervalMs());
                if (cast_ != nullptr)
                    cast_->setFrameInterval(video_.averagedIntervalMs());
            }
            if (p.keyFrame && newObject && !capturing_) {
                // A capture begun now starts with this packet.
                captureAbs_ = packetAbs;
                noted_ = true;
                notedVideoStart_ = payload.presentationMs;
                notedAudioStart_ = audioStartFor(audioBefore);
            }
        } else if (p.stream == header_.audioStream) {
            audio_.add(payload, lastAudioMs_);
            // Updated after each audio payload in packet order, so a video payload is compared
            // with the audio that came before it.
            lastAudioMs_ = payload.presentationMs;
            if (audioBefore == kNoAudioTime)
                audioBefore = payload.presentationMs;
        }
    }
    // The file gets the packet after the queues have, because capturePacket() rewrites the times
    // inside packet_.
    if (capturing_)
        capturePacket(view_);
}

std::uint32_t CRtspWrapper::Pump(std::uint32_t& audioReady, std::uint32_t& videoReady)
{
    std::lock_guard guard(lock_);
    std::uint32_t parsed = 0;
    if (receiving_) {
        // Each pass tops up the ring and parses one packet; the loop ends when less than a whole
        // packet remains after a read. A part of a packet waits in the ring for the next call.
        for (;;) {
            readStore(kPumpReadSize);
            if (fillAbs_ - parseAbs_ < kPacketSize)
                break;
            parsePacket();
            parseAbs_ += kPacketSize;
            // The packet has been through the capture by now, so its bytes may be overwritten.
            // Without a capture the position stays at the latest key frame.
            if (capturing_)
                captureAbs_ = parseAbs_;
            ++parsed;
        }
    }
    totalParsed_ += parsed;
    audioReady = static_cast<std::uint32_t>(audio_.ready());
    videoReady = static_cast<std::uint32_t>(video_.ready());
    return parsed;
}

std::uint32_t CRtspWrapper::take(bool video, std::span<std::uint8_t> destination, AsfSample& sample, bool partial)
{
    std::lock_guard guard(lock_);
    SampleQueue& queue = video ? video_ : audio_;
    bool took = false;
    const std::uint32_t size = queue.take(destination, sample, partial, took);
    // took separates an empty queue from a damaged sample, since both give size 0. A damaged
    // sample still reaches the cast, with its times and no bytes.
    if (!took)
        return size;
    const int stream = video ? header_.videoStream : header_.audioStream;
    // The size cannot exceed the destination, because the queue marks a sample that does not fit
    // as damaged and returns 0.
    caster_.WriteCastSample(stream, {sample.presentationMs, sample.endMs, sample.keyFrame}, destination.first(size),
                            video);
    if (cast_ != nullptr)
        cast_->writeSample(stream, sample, destination.first(size), video);
    return size;
}

std::uint32_t CRtspWrapper::TakeVideoSample(std::span<std::uint8_t> destination, AsfSample& sample, bool partial)
{
    return take(true, destination, sample, partial);
}

std::uint32_t CRtspWrapper::TakeAudioSample(std::span<std::uint8_t> destination, AsfSample& sample, bool partial)
{
    return take(false, destination, sample, partial);
}

// --- capture ---------------------------------------------------------------

int CRtspWrapper::BeginCapture(const std::string& path)
{
    std::lock_guard guard(lock_);
    if (!opened_)
        return -1;
    // A capture that is already running makes this fail in the same way as a file that cannot be
    // created, and the running one is not touched.
    const bool created = !capturing_ && (options_.openCaptureFile ? options_.openCaptureFile(file_, path)
                                                                  : file_.create(path));
    if (!created) {
        source_->setResultCode(kErrorCaptureFile);
        return -2;
    }
    // The head can be written only at the end, when the totals are known, so zeros hold its place.
    // Before a reception the header is unknown and a fixed room is used; finishCaptureLocked()
    // checks that it was enough.
    room_ = receiving_ ? captureHeaderRoom(header_) : kCaptureHeaderRoom;
    const std::vector<std::uint8_t> zeros(room_, 0);
    index_.clear();
    try {
        index_.reserve(kIndexFirstSize);
    } catch (const std::bad_alloc&) {
        file_.close();
        source_->setResultCode(kErrorMemory);
        return -2;
    }
    if (!file_.append(zeros)) {
        file_.close();
        source_->setResultCode(kErrorCaptureFile);
        return -2;
    }
    capturing_ = true;
    packetsWritten_ = 0;
    captureVideoObject_ = -1;
    lastWrittenVideoMs_ = -1;
    lastWrittenMs_ = -1;
    latestKey_ = KeyEntry{};
    maxPacketCount_ = 0;
    captureStarted_ = receiving_ && noted_;
    if (captureStarted_) {
        videoStart_ = notedVideoStart_;
        audioStart_ = notedAudioStart_;
        // The file begins with the latest key frame's packet.
        PacketView view;
        // Replays the packets from the noted key frame up to the parse position; if that lies
        // three packets back, three packets go through capturePacket(). The loop also tests
        // capturing_ because a failed write ends the capture from within. lock_ keeps Pump() from
        // moving the ring meanwhile.
        for (std::uint64_t at = captureAbs_; at < parseAbs_ && capturing_; at += kPacketSize) {
            copyPacket(at);
            if (parseDataPacket(packet_, view) == PacketParse::Ok)
                capturePacket(view);
        }
        captureAbs_ = parseAbs_;
    }
    return 0;
}

void CRtspWrapper::capturePacket(const PacketView& view)
{
    for (std::size_t i = 0; i < view.payloadCount; ++i)
        if (!header_.hasStream(view.payloads[i].stream))
            return;
    if (!captureStarted_) {
        // Begun before any key frame: the file starts at the first packet
        // where one begins (or, without a video stream, at the first audio).
        std::int64_t audioBefore = kNoAudioTime;
        for (std::size_t i = 0; i < view.payloadCount && !captureStarted_; ++i) {
            const PayloadView& p = view.payloads[i];
            const std::uint32_t t = presentation(p.presentationMs);
            if (p.stream == header_.audioStream && audioBefore == kNoAudioTime)
                audioBefore = t;
            // The object number remembered from skipped packets keeps the remainder of a key frame
            // from passing as its beginning.
            const bool keyStart = p.stream == header_.videoStream && p.keyFrame &&
                                  static_cast<std::int64_t>(p.objectNumber) != captureVideoObject_;
            const bool audioStart = header_.videoStream == kNoStream && p.stream == header_.audioStream;
            if (keyStart || audioStart) {
                // captureVideoObject_ is not updated here, so the loop below still sees this key
                // frame as new and indexes it.
                captureStarted_ = true;
                videoStart_ = t;
                audioStart_ = audioStart ? t : audioStartFor(audioBefore);
            }
        }
        if (!captureStarted_) {
            for (std::size_t i = 0; i < view.payloadCount; ++i)
                if (view.payloads[i].stream == header_.videoStream)
                    captureVideoObject_ = view.payloads[i].objectNumber;
            return;
        }
    }
    // The earlier start becomes the file's zero point. With video at 5000, audio at 4980 and a
    // preroll of 3000, the key frame's raw time of 8000 becomes 3020 in the file.
    const std::uint32_t base = std::min(videoStart_, audioStart_);
    bool countedForKey = false;
    for (std::size_t i = 0; i < view.payloadCount; ++i) {
        const PayloadView& p = view.payloads[i];
        // The index and the duration use the file's own times: the packet's
        // times as rewritten below, preroll included.
        const std::uint32_t fileTime = p.presentationMs - std::min(base, p.presentationMs);
        lastWrittenMs_ = std::max<std::int64_t>(lastWrittenMs_, fileTime);
        if (p.stream != header_.videoStream)
            continue;
        lastWrittenVideoMs_ = std::max<std::int64_t>(lastWrittenVideoMs_, fileTime);
        const bool newObject = static_cast<std::int64_t>(p.objectNumber) != captureVideoObject_;
        captureVideoObject_ = p.objectNumber;
        if (p.keyFrame && newObject) {
            // This runs before the packet is written, so packetsWritten_ is still this packet's
            // number, counted from 0. It can end the capture when memory runs out, hence the test
            // that follows.
            indexKeyFrame(fileTime, p.objectNumber);
            if (!capturing_)
                return;
            // Several payloads of one key frame in the same packet count once; a key frame spread
            // over three packets ends with a count of 3.
            countedForKey = true;
        } else if (latestKey_.valid && p.objectNumber == latestKey_.objectNumber && !countedForKey) {
            // The key frame goes on in this packet.
            if (latestKey_.entry.packetCount < UINT16_MAX)
                ++latestKey_.entry.packetCount;
            countedForKey = true;
        }
    }
    // The view must describe what packet_ holds now, since the times are rewritten in that buffer
    // at the view's payloads.
    rebaseTimes(packet_, view, base);
    if (!file_.append(packet_)) {
        captureWriteFailed();
        return;
    }
    ++packetsWritten_;
}

bool CRtspWrapper::fillIndexThrough(std::uint64_t fileTimeMs)
{
    // Entry i is the latest key frame at or before i seconds of the file's
    // time (the first key frame for the seconds before it).
    if (!latestKey_.valid)
        return true;
    // With entries one second apart, a time of 3020 ms needs four entries, for seconds 0 to 3.
    const std::uint64_t wanted = fileTimeMs / kIndexIntervalMs + 1;
    if (wanted <= index_.size())
        return true;
    if (wanted > kMaxIndexEntries)
        return false;
    try {
        // Only the missing entries are added, as copies of the latest key frame's entry. They are
        // filled in when the next key frame arrives or the capture ends, so the packet count is
        // complete by then.
        index_.insert(index_.end(), static_cast<std::size_t>(wanted) - index_.size(), latestKey_.entry);
    } catch (const std::bad_alloc&) {
        return false;
    }
    maxPacketCount_ = std::max<std::uint32_t>(maxPacketCount_, latestKey_.entry.packetCount);
    return true;
}

void CRtspWrapper::indexKeyFrame(std::uint32_t fileTime, std::uint32_t objectNumber)
{
    // The old key frame is used up to the millisecond before the new one. With a new one at 2000,
    // filling through 1999 covers seconds 0 and 1 and leaves second 2 to the new frame. A time of
    // 0 has nothing before it, and subtracting would wrap.
    if (fileTime > 0 && !fillIndexThrough(fileTime - 1)) {
        source_->setResultCode(kErrorMemory);
        stopCapture(false, nullptr);
        return;
    }
    latestKey_.valid = true;
    latestKey_.entry = IndexEntry{packetsWritten_, 1};
    latestKey_.objectNumber = objectNumber;
}

void CRtspWrapper::captureWriteFailed()
{
    // The cause is read before stopCapture() closes the file. The capture ends without its head or
    // index, and the notice is posted once the state is cleared.
    const int notice = file_.lastErrno() == ENOSPC ? kNoticeCaptureDiskFull : kNoticeCaptureWriteFailed;
    stopCapture(false, nullptr);
    source_->postNotice(notice);
}

void CRtspWrapper::stopCapture(bool finish, int* result)
{
    // Without a running capture the result is left untouched, so FinishCapture() returns its
    // initial 0.
    if (!capturing_)
        return;
    const int r = finish ? finishCaptureLocked() : (file_.close(), 0);
    if (result != nullptr)
        *result = r;
    capturing_ = false;
    captureStarted_ = false;
    index_.clear();
}

int CRtspWrapper::finishCaptureLocked()
{
    // The seconds from the last key frame to the last video written are still missing from the
    // index, and are filled in here.
    if (lastWrittenVideoMs_ >= 0 && !fillIndexThrough(static_cast<std::uint64_t>(lastWrittenVideoMs_))) {
        file_.close();
        source_->setResultCode(kErrorMemory);
        return -1;
    }
    // The play time runs to the last index entry (its time includes the
    // preroll); without an index, to the last time written.
    const std::uint64_t durationMs =
        index_.empty() ? static_cast<std::uint64_t>(std::max<std::int64_t>(lastWrittenMs_, 0))
                       : (index_.size() - 1) * std::uint64_t{kIndexIntervalMs};
    // A capture begun before the reception reserved its room without knowing the header. If the
    // real head needs more, writing it would run over the first packets, so the file is closed
    // without it and -1 is returned.
    bool ok = captureHeaderRoom(header_) <= room_;
    if (ok) {
        const auto index = buildSimpleIndex(index_, maxPacketCount_);
        // The file consists of the reserved room, the packets and the index, so five packets give
        // the room plus five packet sizes plus the index size.
        const std::uint64_t fileSize = room_ + std::uint64_t{packetsWritten_} * kPacketSize + index.size();
        const auto head =
            buildCaptureHeader(header_, HeaderForm::Finished, room_, packetsWritten_, durationMs, fileSize);
        // The head replaces the zeros at the front and the index follows the last packet, so
        // append() must go on at the file's end after writeAt().
        ok = file_.writeAt(0, head) && file_.append(index);
    }
    // close() is the first operand, so the file is closed even when an earlier step failed.
    return file_.close() && ok ? 0 : -1;
}

int CRtspWrapper::FinishCapture()
{
    std::lock_guard guard(lock_);
    int result = 0;
    stopCapture(true, &result);
    return result;
}

// --- state -----------------------------------------------------------------

int CRtspWrapper::GetLossRate(long& totalLost) const
{
    totalLost = 0;
    return source_->lossRate(totalLost);
}

unsigned CRtspWrapper::GetState() const
{
    std::lock_guard guard(lock_);
    return (opened_ ? kStateOpened : 0) | (receiving_ ? kStateReceiving : 0) | (capturing_ ? kStateCapturing : 0) |
           (caster_.running() ? kStateCasting : 0);
}

int CRtspWrapper::LastError() const { return source_->resultCode(); }

std::vector<std::uint8_t> CRtspWrapper::LiveHeader() const
{
    std::lock_guard guard(lock_);
    if (!receiving_)
        return {};
    return buildCaptureHeader(header_, HeaderForm::Live, captureHeaderRoom(header_), 0, 0, 0);
}

std::uint32_t CRtspWrapper::defaultVideoDurationMs() const
{
    std::lock_guard guard(lock_);
    return video_.defaultDurationMs();
}

void CRtspWrapper::setCastSink(AsfCastSink* sink)
{
    // The sink is held as a plain pointer and not owned, so it must stay valid until it is
    // replaced or close() clears it. The lock makes the change fall between two samples.
    std::lock_guard guard(lock_);
    cast_ = sink;
}

}  // namespace stream::asf

namespace stream::asf {

// --- cast ------------------------------------------------------------------

int CRtspWrapper::startCastLocked()
{
    // The caller must hold lock_, because the header and the video queue are read here.
    if (!receiving_ || !caster_.requested())
        return stream::cast::kCastNotReady;
    const auto live = buildCaptureHeader(header_, HeaderForm::Live, captureHeaderRoom(header_), 0, 0, 0);
    stream::cast::CastStreamFacts facts;
    facts.liveHeader = live;
    // The cast is told 0 when there is no video stream, in place of kNoStream.
    facts.videoStream = header_.videoStream == kNoStream ? 0 : header_.videoStream;
    facts.width = static_cast<int>(header_.encodedWidth);
    facts.height = static_cast<int>(header_.encodedHeight);
    // This is 0 until eleven good frame gaps have been averaged; later values reach the cast from
    // parsePacket().
    facts.frameIntervalMs = video_.averagedIntervalMs();
    return caster_.StartCast(facts);
}

int CRtspWrapper::RequestCast(int port, int maxClients)
{
    std::lock_guard guard(lock_);
    if (!opened_)
        return stream::cast::kCastSessionNotOpened;
    const int requested = caster_.RequestCast(port, maxClients);
    if (requested == stream::cast::kCastNotPrepared)
        source_->setResultCode(kErrorCastObjects);
    // Before the reception a successful request is only kept, and ReceiveStart() starts the cast
    // once the header is there.
    if (requested != 0 || !receiving_)
        return requested;
    return startCastLocked();
}

int CRtspWrapper::StartCast()
{
    std::lock_guard guard(lock_);
    return startCastLocked();
}

// The pause, finish, clip and port calls do not take lock_, so they can reach caster_ while
// another thread is in Pump() or a take call.
void CRtspWrapper::SetCastPause(bool on) { caster_.SetCastPause(on); }

int CRtspWrapper::FinishCast()
{
    caster_.FinishCast();
    return 0;
}

int CRtspWrapper::AddPauseClip(int width, int height, int rateCode, std::span<const std::uint8_t> clip)
{
    return caster_.AddPauseClip(width, height, rateCode, clip);
}

int CRtspWrapper::GetCastPort() const { return caster_.GetCastPort(); }

bool CRtspWrapper::SendCaptureTriggerReply(int code)
{
    {
        std::lock_guard guard(lock_);
        // A session that is not open gets false without the source being asked.
        if (!opened_)
            return false;
    }
    // The answer waits for the server's reply; the lock stays free meanwhile
    // so that the streaming threads go on taking samples. The source lives
    // as long as the session.
    return source_->sendTriggerReply(code);
}

}  // namespace stream::asf

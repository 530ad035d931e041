/*
 * Packs delivered samples into packets for the cast server, with pause-clip frames, silence or
 * zeros put in their place while paused. Preparing, requesting and starting must succeed in that
 * order, as each step checks what the one before set up; until then samples are ignored. Finished
 * packets come back through the packetizer's callback and go to the server. One mutex guards the
 * whole state, and the private helpers rely on their caller holding it.
 */
#include "stream/cast/stream_caster.h"

#include "stream/asf/asf_packetizer.h"

#include <new>

namespace stream::cast {

namespace {

constexpr std::uint64_t kTimeUnitsPerMs = 10000;  // the writer's 100-nanosecond units

}  // namespace

StreamCaster::StreamCaster(CastServerOptions options) : options_(options) {}

StreamCaster::~StreamCaster() { ReleaseCast(); }

int StreamCaster::PrepareCast()
{
    std::lock_guard lock(mutex_);
    if (server_)
        return 0;
    // With nothrow, a failed allocation of the object gives a null pointer and so the result -1.
    server_.reset(new (std::nothrow) CastServer(options_));
    return server_ ? 0 : -1;
}

int StreamCaster::RequestCast(int port, int maxClients)
{
    std::lock_guard lock(mutex_);
    if (!server_)
        return kCastNotPrepared;
    // This also clears the old request, so a failed call leaves the cast unrequested even if an
    // earlier one had succeeded.
    finishLocked();
    // The range is tested before the narrowing: 65536 would become 0 and open a free port instead.
    if (port < 0 || port > 65535 || server_->open(static_cast<std::uint16_t>(port), maxClients) != 0)
        return kCastPortFailed;
    requested_ = true;
    return 0;
}

int StreamCaster::StartCast(const CastStreamFacts& stream)
{
    std::lock_guard lock(mutex_);
    if (!requested_ || !server_)
        return kCastNotReady;
    const auto setup = asf::packetizerSetupFromHeader(stream.liveHeader);
    if (!setup) {
        finishLocked();
        return kCastStartFailed;
    }
    try {
        // The callback holds a bare this, which is sound because this object owns the packetizer.
        packetizer_ = std::make_unique<asf::AsfPacketizer>(
            *setup, stream.videoStream,
            [this](std::span<const std::uint8_t> packet, bool startsHere) { sendPacket(packet, startsHere); });
    } catch (const std::bad_alloc&) {
        finishLocked();
        return kCastStartFailed;
    }
    server_->setHeader(stream.liveHeader);
    width_ = stream.width;
    height_ = stream.height;
    frameIntervalMs_ = stream.frameIntervalMs;
    clips_.clearChoice();
    // While the interval is 0 nothing is chosen; WriteCastSample tries again during a pause.
    clips_.choose(width_, height_, static_cast<int>(frameIntervalMs_));
    running_ = true;
    return 0;
}

void StreamCaster::sendPacket(std::span<const std::uint8_t> packet, bool startsHere)
{
    // Takes no lock: the methods that drive the packetizer already hold mutex_, which is not
    // recursive.
    server_->writePacket(packet, startsHere);
}

void StreamCaster::SetCastPause(bool on)
{
    std::lock_guard lock(mutex_);
    // Resuming works without a running cast too, as a pause can outlast EndCastWriting.
    if (!on)
        paused_ = false;
    else if (running_)
        paused_ = true;
}

// Needs mutex_ held. The server object survives its close, so RequestCast can open it again;
// unlike EndCastWriting, this drops the request and the pause.
void StreamCaster::finishLocked()
{
    if (server_)
        server_->close();
    packetizer_.reset();
    running_ = false;
    requested_ = false;
    paused_ = false;
}

void StreamCaster::FinishCast()
{
    std::lock_guard lock(mutex_);
    finishLocked();
}

void StreamCaster::EndCastWriting()
{
    std::lock_guard lock(mutex_);
    if (!running_)
        return;
    // The flush must come before endStream, so that the last packet is queued when the server
    // starts closing its clients.
    packetizer_->flush();
    server_->endStream();
    packetizer_.reset();
    // The pause outlives the reception: the cast that starts with the next
    // one (a reconnect) stays paused until SetCastPause(false).
    running_ = false;
}

int StreamCaster::AddPauseClip(int width, int height, int rateCode, std::span<const std::uint8_t> clip)
{
    std::lock_guard lock(mutex_);
    return clips_.add(width, height, rateCode, clip) >= 0 ? 0 : -1;
}

void StreamCaster::setFrameInterval(std::uint32_t ms)
{
    std::lock_guard lock(mutex_);
    // Counts for the next choice only; a clip already chosen stays.
    frameIntervalMs_ = ms;
}

void StreamCaster::WriteCastSample(int streamNumber, const CastSample& sample, std::span<const std::uint8_t> bytes,
                                   bool video)
{
    std::lock_guard lock(mutex_);
    if (!running_)
        return;
    // Widened to 64 bits before multiplying, as 32 bits would overflow after about 429 seconds.
    // 1500 ms becomes 15000000 units.
    asf::PacketizerSample out{streamNumber, std::uint64_t{sample.presentationMs} * kTimeUnitsPerMs, sample.keyFrame,
                              bytes};
    if (paused_ && video) {
        // Retried at each paused video sample until a clip fits, since the interval or the clips
        // may have come later.
        if (clips_.chosen() < 0)
            clips_.choose(width_, height_, static_cast<int>(frameIntervalMs_));
        if (const auto frame = clips_.nextFrame()) {
            out.bytes = frame->bytes;
            // The live flag describes the picture being replaced, so the clip's own first frame
            // decides. Time and stream number stay those of the live sample.
            out.cleanPoint = frame->first;
        } else {
            // Keeps the live sample's size and key-frame flag; only the content changes.
            zeros_.assign(bytes.size(), 0);
            out.bytes = zeros_;
        }
    } else if (paused_) {
        if (bytes.size() == silenceBlock().size()) {
            out.bytes = silenceBlock();
        } else {
            zeros_.assign(bytes.size(), 0);
            out.bytes = zeros_;
        }
    }
    packetizer_->add(out);
}

int StreamCaster::GetCastPort() const
{
    std::lock_guard lock(mutex_);
    return server_ ? server_->port() : 0;
}

void StreamCaster::ReleaseCast()
{
    std::lock_guard lock(mutex_);
    // Drops the packetizer before the server goes, because its callback dereferences server_.
    finishLocked();
    server_.reset();
    clips_.clear();
    zeros_ = {};
    width_ = height_ = 0;
    frameIntervalMs_ = 0;
}

bool StreamCaster::prepared() const
{
    std::lock_guard lock(mutex_);
    return server_ != nullptr;
}

bool StreamCaster::requested() const
{
    std::lock_guard lock(mutex_);
    return requested_;
}

bool StreamCaster::running() const
{
    std::lock_guard lock(mutex_);
    return running_;
}

bool StreamCaster::paused() const
{
    std::lock_guard lock(mutex_);
    return paused_;
}

int StreamCaster::chosenClip() const
{
    std::lock_guard lock(mutex_);
    return clips_.chosen();
}

std::size_t StreamCaster::clientCount() const
{
    std::lock_guard lock(mutex_);
    // ReleaseCast may reset the pointer from another thread, so it is tested and used under one
    // lock.
    return server_ ? server_->clientCount() : 0;
}

CastServerCounts StreamCaster::counts() const
{
    std::lock_guard lock(mutex_);
    return server_ ? server_->counts() : CastServerCounts{};
}

}  // namespace stream::cast

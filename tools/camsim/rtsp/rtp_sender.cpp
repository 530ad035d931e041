/*
 * Streams GOVs from GovEncoder as RTP datagrams, one per GOV, on a thread that start() creates and
 * stop() joins. The socket comes from bind(), which has to succeed before start(), and it stays
 * open between streams. Callers and the thread share the counters, the kept GOVs, the pending
 * faults and the error text under mutex_. The thread takes the faults once per GOV, encodes, waits
 * until the GOV is due and then sends it.
 */
#include "tools/camsim/rtsp/rtp_sender.h"

#include <algorithm>
#include <memory>

namespace camsim {

namespace {

// What a short datagram keeps of its GOV: less than the configuration header.
constexpr std::size_t kShortDatagramGovBytes = 20;
// The other sender of the foreign-address fault.
constexpr const char* kForeignAddress = "127.0.0.2";

void putU16(Bytes& out, std::size_t at, std::uint16_t value)
{
    out[at] = static_cast<std::uint8_t>(value >> 8);
    out[at + 1] = static_cast<std::uint8_t>(value);
}

void putU32(Bytes& out, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

}  // namespace

RtpSender::RtpSender(RtpSenderOptions options) : options_(std::move(options)) {}

RtpSender::~RtpSender()
{
    stop();
}

bool RtpSender::bind()
{
    if (socket_.valid())
        return true;
    const auto address = parseIPv4(options_.bindAddress);
    std::string error;
    if (!address || !isLoopback(*address)) {
        error = "not a loopback address: " + options_.bindAddress;
    } else {
        socket_ = UdpSocket::bind(Endpoint{*address, 0}, &error);
        if (socket_.valid())
            return true;
    }
    std::lock_guard lock(mutex_);
    error_ = error;
    return false;
}

std::uint16_t RtpSender::localPort() const
{
    return socket_.valid() ? socket_.local().port : 0;
}

bool RtpSender::start(Endpoint to)
{
    // The old thread has to be gone before its counters are cleared below. A running stream
    // therefore ends even when the checks make this call return false.
    stop();
    if (!socket_.valid() || !isLoopback(to.address) || to.port == 0) {
        std::lock_guard lock(mutex_);
        error_ = socket_.valid() ? "the destination is not on loopback" : "not bound";
        return false;
    }
    {
        // Pending faults are not cleared here, so a fault set before start() applies to the first
        // GOV.
        std::lock_guard lock(mutex_);
        sent_ = 0;
        oversize_ = 0;
        kept_.clear();
        error_.clear();
    }
    thread_ = std::jthread([this, to](std::stop_token stop) { run(stop, to); });
    return true;
}

void RtpSender::stop()
{
    // The wait in run() watches the same stop token, so the join need not wait for the next GOV to
    // fall due. thread_ is not covered by mutex_, so calls of start() and stop() must not overlap.
    if (thread_.joinable()) {
        thread_.request_stop();
        thread_.join();
    }
}

bool RtpSender::running() const
{
    return thread_.joinable();
}

void RtpSender::run(std::stop_token stop, Endpoint to)
{
    auto encoder = std::make_unique<GovEncoder>(options_.format);
    StreamFormat format = encoder->format();
    auto govPeriod = framePeriod(format.rateMode) * format.govFrames;
    std::uint16_t sequence = options_.firstSequence;
    auto due = std::chrono::steady_clock::now() + govPeriod;
    UdpSocket foreign;
    while (!stop.stop_requested()) {
        bool silent = false;
        bool cutShort = false;
        bool fromForeign = false;
        {
            std::lock_guard lock(mutex_);
            // The new encoder counts its frames from 0, so the time stamps start over while the
            // sequence number runs on.
            if (switchTo_) {
                encoder = std::make_unique<GovEncoder>(*switchTo_);
                format = encoder->format();
                govPeriod = framePeriod(format.rateMode) * format.govFrames;
                switchTo_.reset();
            }
            silent = silent_;
            // Silence leaves the fault counts alone, so they are used up only once the stream is
            // audible again.
            if (!silent && shortDatagrams_ > 0) {
                --shortDatagrams_;
                cutShort = true;
            }
            if (!silent && foreignDatagrams_ > 0) {
                --foreignDatagrams_;
                fromForeign = true;
            }
        }
        // Read before nextGov(), which moves the frame number on to the following GOV.
        const std::uint32_t firstFrame = encoder->nextFrame();
        const std::optional<Bytes> gov = encoder->nextGov();
        if (!gov) {
            std::lock_guard lock(mutex_);
            error_ = encoder->error();
            return;
        }
        {
            // The GOV leaves once its last picture has been filmed.
            std::unique_lock lock(mutex_);
            // The predicate is always false, so a notification cannot release the GOV early; only
            // the due time or a stop ends the wait.
            changed_.wait_until(lock, stop, due, [] { return false; });
            if (stop.stop_requested())
                return;
        }
        // Adding to the due time instead of the current time keeps delays from piling up.
        due += govPeriod;
        if (silent)
            continue;
        // At most 65507 - 12 = 65495 bytes of GOV fit. Silent and oversize GOVs use no sequence
        // number, so only the time stamp shows the gap.
        if (kRtpHeaderLength + gov->size() > kMaxDatagram) {
            std::lock_guard lock(mutex_);
            ++oversize_;
            continue;
        }
        Bytes datagram(kRtpHeaderLength);
        datagram[0] = 0x80;
        datagram[1] = static_cast<std::uint8_t>(0x80 | kRtpPayloadType);
        putU16(datagram, 2, sequence++);
        putU32(datagram, 4, firstFrame * rtpTicksPerFrame(format.rateMode));
        putU32(datagram, 8, options_.ssrc);
        // A short datagram is 12 + 20 = 32 bytes long.
        const std::size_t carried = cutShort ? std::min<std::size_t>(gov->size(), kShortDatagramGovBytes) : gov->size();
        datagram.insert(datagram.end(), gov->begin(), gov->begin() + static_cast<std::ptrdiff_t>(carried));
        // Bound at first need and kept for the rest of the stream; a failed bind is tried again at
        // the next foreign datagram.
        if (fromForeign && !foreign.valid())
            foreign = UdpSocket::bind(Endpoint{*parseIPv4(kForeignAddress), 0}, nullptr);
        const bool sent = fromForeign ? foreign.valid() && foreign.sendTo(datagram, to) : socket_.sendTo(datagram, to);
        std::lock_guard lock(mutex_);
        if (sent && !cutShort && !fromForeign) {
            ++sent_;
            if (kept_.size() < options_.keptGovs)
                kept_.push_back(*gov);
        }
        changed_.notify_all();
    }
}

void RtpSender::setSilent(bool silent)
{
    std::lock_guard lock(mutex_);
    silent_ = silent;
}

void RtpSender::switchFormat(const StreamFormat& format)
{
    std::lock_guard lock(mutex_);
    switchTo_ = format;
}

// The count replaces what is left of an earlier one, and 0 ends the fault.
void RtpSender::sendShortDatagrams(int count)
{
    std::lock_guard lock(mutex_);
    shortDatagrams_ = count;
}

void RtpSender::sendFromForeignAddress(int count)
{
    std::lock_guard lock(mutex_);
    foreignDatagrams_ = count;
}

std::uint64_t RtpSender::datagramsSent() const
{
    std::lock_guard lock(mutex_);
    return sent_;
}

std::uint64_t RtpSender::oversizeGovs() const
{
    std::lock_guard lock(mutex_);
    return oversize_;
}

std::vector<Bytes> RtpSender::sentGovs() const
{
    std::lock_guard lock(mutex_);
    return kept_;
}

bool RtpSender::waitForDatagrams(std::uint64_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return sent_ >= count; });
}

std::string RtpSender::lastError() const
{
    std::lock_guard lock(mutex_);
    return error_;
}

}  // namespace camsim

/*
 * Streams a freshly written ASF stream to the client on each PLAY, by handing the RTP sender a
 * byte source that blocks until each packet is due. The mutex serialises the hooks, and the stop
 * helpers expect it to be held already. The media object and its current source share one cancel
 * flag, which ends a waiting read. Stopping goes in a fixed order: pause timer, cancel flag,
 * sender.
 */
#include "tools/camsim/streamserver/stream_server_asf_media.h"

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <thread>

namespace camsim::streamserver {

namespace {

using Clock = std::chrono::steady_clock;

// The stream's bytes as the sender asks for them: the header whole, then
// every 1400-byte packet once its send time has come.
class PacedAsfSource final : public RtpByteSource {
public:
    // Copies the bytes and send times, because the stream passed in is a local of onPlay and ends
    // before the sending does. A speed of zero or less counts as 1.
    PacedAsfSource(const asf::Stream& stream, double speed, std::shared_ptr<std::atomic<bool>> cancel)
        : bytes_(stream.bytes()), header_(stream.header.size()), sendTimes_(stream.sendTimesMs),
          speed_(speed > 0 ? speed : 1.0), cancel_(std::move(cancel))
    {
    }

    // Returns at most the rest of the header or of one packet, so bytes that are not yet due never
    // go out with earlier ones. With a 5000-byte header and 1400-byte packets, position 6400 lies
    // in packet 1 and the read ends at 7800 at the latest. 0 means the end, a cancel or an empty
    // span.
    std::size_t read(std::span<std::uint8_t> out) override
    {
        if (at_ >= bytes_.size() || out.empty() || cancel_->load())
            return 0;
        std::size_t end = bytes_.size();
        if (at_ < header_) {
            end = header_;
        } else {
            const std::size_t packet = (at_ - header_) / asf::kPacketSize;
            end = std::min(bytes_.size(), header_ + (packet + 1) * asf::kPacketSize);
            if (packet < sendTimes_.size() && !waitFor(packet))
                return 0;
        }
        const std::size_t n = std::min(out.size(), end - at_);
        std::memcpy(out.data(), bytes_.data() + at_, n);
        at_ += n;
        return n;
    }

private:
    // Waits for the packet's send time in short steps, so that a stop is
    // not held up; false when cancelled.
    bool waitFor(std::size_t packet)
    {
        // The clock starts at the first data packet, not at construction, so time spent on the
        // header does not make packets late.
        if (!started_)
            started_ = Clock::now();
        // Times count from the first packet's, so a preroll adds no delay: send times 3000 and
        // 3100 at speed 2 put the second packet 50 ms after the first.
        const double offsetMs = (sendTimes_[packet] - sendTimes_.front()) / speed_;
        const auto due = *started_ + std::chrono::microseconds(static_cast<std::int64_t>(offsetMs * 1000));
        while (Clock::now() < due) {
            if (cancel_->load())
                return false;
            std::this_thread::sleep_for(std::min<Clock::duration>(due - Clock::now(), std::chrono::milliseconds(20)));
        }
        return !cancel_->load();
    }

    const std::vector<std::uint8_t> bytes_;
    const std::size_t header_;
    const std::vector<std::uint32_t> sendTimes_;
    const double speed_;
    const std::shared_ptr<std::atomic<bool>> cancel_;
    std::size_t at_ = 0;
    std::optional<Clock::time_point> started_;
};

}  // namespace

StreamServerAsfMedia::StreamServerAsfMedia(AsfMediaOptions options) : options_(std::move(options)) {}

StreamServerAsfMedia::~StreamServerAsfMedia()
{
    std::lock_guard lock(mutex_);
    stopSending();
}

// The caller may hold mutex_ during the join, because the timer's thread never locks it.
void StreamServerAsfMedia::stopPauseTimer()
{
    if (pauseTimer_.joinable()) {
        pauseTimer_.request_stop();
        pauseTimer_.join();
    }
}

// The timer goes first so that it cannot pause a sender that is stopped or restarted. The flag is
// set before sender_.stop(), since a read may still be waiting for a send time.
void StreamServerAsfMedia::stopSending()
{
    stopPauseTimer();
    if (cancel_)
        cancel_->store(true);
    sender_.stop();
    cancel_.reset();
}

// A PLAY after a PAUSE does not resume: the old stream is stopped and a new one starts from its
// beginning. If writing the stream fails, the error is kept and the PLAY is not counted.
void StreamServerAsfMedia::onPlay(const std::string& clientAddress, std::uint16_t clientRtpPort, std::uint32_t)
{
    std::lock_guard lock(mutex_);
    stopSending();
    std::string error;
    auto stream = asf::writeStream(options_.stream, error);
    if (!stream) {
        error_ = error;
        return;
    }
    ++streams_;
    RtpSendSetup setup = options_.send;
    in_addr address{};
    if (::inet_pton(AF_INET, clientAddress.c_str(), &address) == 1)
        setup.clientAddress = ntohl(address.s_addr);
    setup.clientPort = clientRtpPort;
    setup.payloadLimit = asf::kPacketSize;
    if (streams_ == 1)
        setup.plan.faults.insert(setup.plan.faults.end(), options_.firstPlayFaults.begin(),
                                 options_.firstPlayFaults.end());
    // With silentPlays at 2, the first and second streams send nothing and the third is the first
    // to send.
    if (streams_ <= options_.silentPlays)
        setup.plan.nothingAfterPlay = true;
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    if (!sender_.start(setup, std::make_unique<PacedAsfSource>(*stream, options_.speed, cancel_)))
        error_ = "the RTP sender did not start";
}

void StreamServerAsfMedia::onPause(std::uint32_t)
{
    std::lock_guard lock(mutex_);
    stopPauseTimer();
    if (options_.pauseLag.count() <= 0) {
        sender_.pause();
        return;
    }
    // The predicate is always false, so the wait ends only when the lag is over or a stop is
    // requested, and only the former pauses the sender. Capturing this is sound because the
    // destructor joins the thread.
    pauseTimer_ = std::jthread([this, lag = options_.pauseLag](std::stop_token stop) {
        std::mutex m;
        std::condition_variable_any cv;
        std::unique_lock wait(m);
        cv.wait_for(wait, stop, lag, [] { return false; });
        if (!stop.stop_requested())
            sender_.pause();
    });
}

// The stream count is kept, so a PLAY after this does not get the first-play faults again.
void StreamServerAsfMedia::onTeardown(std::uint32_t)
{
    std::lock_guard lock(mutex_);
    stopSending();
}

int StreamServerAsfMedia::streamsMade() const
{
    std::lock_guard lock(mutex_);
    return streams_;
}

std::string StreamServerAsfMedia::lastError() const
{
    std::lock_guard lock(mutex_);
    return error_;
}

}  // namespace camsim::streamserver

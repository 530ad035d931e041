// The stream session on arbitrary stream-store bytes: the header read of
// ReceiveStart, then Pump and the takes in steps, with a capture written to
// /dev/null. No read past any buffer, samples never larger than the
// largest the queues hold, and ready counts that the takes bear out.
//
// Input: one control byte (bits 0-5: store bytes released per step in
// units of 256, plus 1; bit 6: take with the partial flag; bit 7: capture),
// then the store's bytes.

#include "stream/asf/rtsp_wrapper.h"

#include <fcntl.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "fuzz_check.h"

namespace {

using namespace stream::asf;

// Runs a whole stream session over an in-memory source that hands out the fuzz input. The session
// owns the source, while the harness keeps a plain pointer to it to set how much each round may
// read and to see when the input has run out. Control goes from open through the header read to
// rounds of Pump and takes, then to stop and close. A header that cannot be read ends the run
// early, with its error code checked.
class StoreBytes : public AsfStreamSource {
public:
    StoreBytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    // Unlimited at first, so the header read in ReceiveStart is not cut short; each later round
    // overwrites it, so an unused allowance does not carry over.
    std::size_t budget = SIZE_MAX;

    bool open(const SessionEndpoints&) override { return true; }
    bool close() override { return true; }
    bool startReceive() override { return true; }
    bool stopReceive() override { return true; }
    std::size_t read(std::span<std::uint8_t> destination) override
    {
        // Gives 0 both when the round's budget is spent and when the input has run out;
        // receiving() tells the two apart, since it stays true while bytes remain.
        const std::size_t n = std::min({destination.size(), size_ - served_, budget});
        if (n > 0)
            std::memcpy(destination.data(), data_ + served_, n);
        served_ += n;
        budget -= n;
        return n;
    }
    bool receiving() const override { return served_ < size_; }
    int lossRate(long& totalLost) const override
    {
        totalLost = 0;
        return 0;
    }
    int resultCode() const override { return code_; }
    void setResultCode(int code) override { code_ = code; }
    void postNotice(int) override {}
    bool exhausted() const { return served_ == size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t served_ = 0;
    int code_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::uint8_t control = data[0];
    // For example, control 0xC1 gives (1 + 1) * 256 = 512 bytes per round, with partial takes and
    // capture both on.
    const std::size_t step = (static_cast<std::size_t>(control & 0x3F) + 1) * 256;
    const bool partial = (control & 0x40) != 0;
    const bool capture = (control & 0x80) != 0;

    auto owned = std::make_unique<StoreBytes>(data + 1, size - 1);
    // Taken before the move below empties `owned`; it may be used only while the session lives.
    StoreBytes* store = owned.get();
    SessionOptions options;
    options.headerWaitLimit = std::chrono::milliseconds(0);
    options.headerReadPause = std::chrono::milliseconds(0);
    options.openCaptureFile = [](CaptureFile& file, const std::string&) {
        const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        file.adopt(fd);
        return fd >= 0;
    };
    CRtspWrapper session(std::move(owned), options);
    check(session.OpenSession({}));
    AsfStreamInfo audio, video;
    std::uint32_t packets = 0;
    if (!session.ReceiveStart(&audio, &video, &packets)) {
        check(session.LastError() == kErrorHeaderNotReceived);
        return 0;
    }
    const AsfHeaderInfo& info = session.headerInfo();
    check(info.videoStream == kNoStream || info.streams[static_cast<std::size_t>(info.videoStream)].type == StreamType::Video);
    check(info.audioStream == kNoStream || info.streams[static_cast<std::size_t>(info.audioStream)].type == StreamType::Audio);
    if (capture)
        check(session.BeginCapture("unused") == 0);

    static std::uint8_t buffer[kMaxSampleSize];
    // Exhaustion is tested only between rounds, so the round that reads the last bytes still takes
    // its ready samples. The cap ends the run if the session stops reading.
    for (int round = 0; round < 1000 && !store->exhausted(); ++round) {
        store->budget = step;
        std::uint32_t audioReady = 0, videoReady = 0;
        session.Pump(audioReady, videoReady);
        check(audioReady < kQueueEntries && videoReady < kQueueEntries);
        AsfSample sample;
        for (std::uint32_t i = 0; i < videoReady; ++i) {
            const std::uint32_t n = session.TakeVideoSample(buffer, sample, false);
            // A damaged sample must return 0 bytes, and an undamaged one exactly its recorded
            // size.
            check(n <= kMaxSampleSize && (n == 0 || !sample.damaged));
            check(sample.damaged || n == sample.size);
        }
        for (std::uint32_t i = 0; i < audioReady; ++i)
            check(session.TakeAudioSample(buffer, sample, false) <= kMaxSampleSize);
        if (partial) {
            // These takes do not depend on the ready counts, so they may also meet an empty queue.
            session.TakeVideoSample(buffer, sample, true);
            session.TakeAudioSample(buffer, sample, true);
        }
    }
    if (capture)
        session.FinishCapture();
    // Stopping must lead back to the opened state before the session is closed.
    check(session.ReceiveStop());
    check(session.GetState() == kStateOpened);
    session.close();
    return 0;
}

#pragma once
// What the decoding graph's stream-server road needs of the source that
// feeds it: a session that it opens and closes, starts and stops, whose two
// media format blocks configure the outputs, whose samples it takes into
// its own buffers, and which captures, casts and reports its packet loss.
// The graph knows no protocol: the ASF stream loader implements this over
// the stream session; tests implement it with scripted samples.
//
// Results are the loader's codes: 0 success; 100 memory; 201 capture file
// not created; 203 neither video nor audio; 210 session not opened; 211
// reception not started; 233 cast request failed; 234 cast finish failed;
// 299 other capture failure.
//
// Threads: open, close, start, stop, capture, cast and the trigger reply
// run on the control's thread; prepare and the takes on the graph's
// streaming threads.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace stream::graph {

namespace source_result {
constexpr int kOk = 0;
constexpr int kMemory = 100;
constexpr int kCaptureFile = 201;
constexpr int kNoStreams = 203;
constexpr int kOpenFailed = 210;
constexpr int kStartFailed = 211;
constexpr int kCastRequestFailed = 233;
constexpr int kCastFinishFailed = 234;
constexpr int kCaptureFailed = 299;
}  // namespace source_result

struct ServerEndpoints {
    std::string serverAddress;
    std::uint64_t notifyWindow = 0;
    unsigned notifyMessage = 0;
    int serverPort = 0;
    int localRtspPort = 0;
    int localRtpPort = 0;
};

// Which output waits for samples.
enum class SourcePin : int { Audio = 1, Video = 2 };

struct SourceSample {
    std::uint32_t size = 0;  // bytes written into the destination; 0: none
    std::uint32_t startMs = 0;
    std::uint32_t endMs = 0;
    bool keyFrame = false;
};

struct ReadyCounts {
    std::uint32_t video = 0;
    std::uint32_t audio = 0;
};

class StreamServerSource {
public:
    virtual ~StreamServerSource() = default;

    virtual int OpenRTP(const ServerEndpoints& endpoints) = 0;
    virtual int CloseRTP() = 0;
    virtual int StartRTP() = 0;
    // The result of stopping the reception: 0 done, 1 not started, else the
    // failure.
    virtual int StopRTP() = 0;
    virtual bool opened() const = 0;
    virtual bool started() const = 0;

    // The two format blocks: a video-info block (48 bytes, a bitmap header,
    // the decoder configuration) and a wave format; empty when absent.
    virtual std::span<const std::uint8_t> GetVideoFormat() const = 0;
    virtual std::span<const std::uint8_t> GetAudioFormat() const = 0;

    // Waits until the output's kind has a sample ready: 0, or -1 after the
    // time-out. `stillRunning` is asked between polls; false (or a stop)
    // gives up with 0 and no samples ready.
    virtual int PrepareBuffer(SourcePin pin, const std::function<bool()>& stillRunning) = 0;
    // Parses what has arrived; the counts of ready samples.
    virtual ReadyCounts Pump() = 0;
    virtual ReadyCounts ready() const = 0;
    // The next sample into `destination` (never more than its size).
    virtual SourceSample GetVideoSample(std::span<std::uint8_t> destination) = 0;
    virtual SourceSample GetAudioSample(std::span<std::uint8_t> destination) = 0;

    // Begins a capture into `path`, or finishes it without one.
    virtual int Capture(const std::optional<std::string>& path) = 0;
    virtual int Cast(int maxClients, int httpPort) = 0;
    virtual int PauseCast(bool on) = 0;
    // The loss rate (percent); `totalLost` the packets lost in all.
    virtual int GetLossRate(long& totalLost) = 0;
    virtual int AddPauseClip(int width, int height, int rateCode, std::span<const std::uint8_t> clip) = 0;
    virtual void CleanUp() = 0;

    // Answers the server's capture trigger with `code`: true when the server
    // accepted the answer; false without a session.
    virtual bool SendCaptureTriggerReply(int /*code*/) { return false; }
    // The HTTP port the cast listens on; 0 when no cast is set up.
    virtual int GetCastPort() const { return 0; }
};

}  // namespace stream::graph

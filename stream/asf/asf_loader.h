#pragma once
// CAsfLoader: the bridge between the decoding graph's stream-server road
// and the stream session. It opens and closes the session, starts and stops
// the reception, builds the two media format blocks from the stream's
// header, hands samples to the graph's outputs one by one, and switches
// capture, cast and cast pause. Every step writes its line into the graph's
// debug log (levels: 0 errors, results and "###" lines; 100 entry and exit;
// 200 inner steps; 300 close steps).
//
// Threads: open, close, start, stop, capture, cast and the trigger reply on
// the control's thread; PrepareBuffer and the sample takes on the graph's
// streaming threads. The stop flag ends a waiting PrepareBuffer within one
// poll.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "stream/asf/asf_loader_session.h"
#include "stream/graph/graph_log.h"
#include "stream/graph/stream_server_source.h"

namespace stream::asf {

inline constexpr int kLoaderModeClosed = 0;
inline constexpr int kLoaderModeNetwork = 2;

struct LoaderOptions {
    LoaderSessionFactory makeSession;  // empty: CRtspWrapper over the stream link
    // The clock and the pause of PrepareBuffer (tests inject their own).
    std::function<std::chrono::steady_clock::time_point()> now;
    std::function<void(std::chrono::milliseconds)> sleep;
    std::chrono::milliseconds prepareTimeout{3000};
    std::chrono::milliseconds preparePoll{10};
};

class CAsfLoader final : public graph::StreamServerSource {
public:
    explicit CAsfLoader(graph::LogSink log = {}, LoaderOptions options = {});
    ~CAsfLoader() override;
    CAsfLoader(const CAsfLoader&) = delete;
    CAsfLoader& operator=(const CAsfLoader&) = delete;

    int OpenRTP(const graph::ServerEndpoints& endpoints) override;
    int CloseRTP() override;
    int StartRTP() override;
    int StopRTP() override;
    bool opened() const override;
    bool started() const override { return started_; }

    std::span<const std::uint8_t> GetVideoFormat() const override { return videoFormat_; }
    std::span<const std::uint8_t> GetAudioFormat() const override { return audioFormat_; }

    int PrepareBuffer(graph::SourcePin pin, const std::function<bool()>& stillRunning) override;
    graph::ReadyCounts Pump() override;
    graph::ReadyCounts ready() const override;
    graph::SourceSample GetVideoSample(std::span<std::uint8_t> destination) override;
    graph::SourceSample GetAudioSample(std::span<std::uint8_t> destination) override;

    int Capture(const std::optional<std::string>& path) override;
    int Cast(int maxClients, int httpPort) override;
    int PauseCast(bool on) override;
    int GetLossRate(long& totalLost) override;
    int AddPauseClip(int width, int height, int rateCode, std::span<const std::uint8_t> clip) override;
    void CleanUp() override;
    bool SendCaptureTriggerReply(int code) override;
    int GetCastPort() const override;

    // The stream summaries of the last start, and what the data object
    // announced.
    const AsfStreamInfo& audioInfo() const { return audioInfo_; }
    const AsfStreamInfo& videoInfo() const { return videoInfo_; }
    bool videoPresent() const { return videoPresent_; }
    bool audioPresent() const { return audioPresent_; }
    int mode() const { return mode_; }
    std::uint32_t totalPackets() const { return totalPackets_; }
    std::uint32_t packetsParsed() const { return packetsParsed_; }

private:
    void log(int level, const char* format, ...) const __attribute__((format(printf, 3, 4)));
    graph::SourceSample take(bool video, std::span<std::uint8_t> destination);
    // Lets the session parse what has arrived and records the counts.
    struct PumpPass;
    PumpPass pumpAndCount();

    const graph::LogSink sink_;
    LoaderOptions options_;
    // Guards the session pointer against the streaming threads while it is
    // made or deleted.
    mutable std::mutex sessionLock_;
    std::unique_ptr<AsfLoaderSession> session_;
    int mode_ = kLoaderModeClosed;
    bool videoPresent_ = false;
    bool audioPresent_ = false;
    std::atomic<bool> stop_{false};
    std::uint32_t totalPackets_ = 0;
    std::atomic<std::uint32_t> packetsParsed_{0};
    std::atomic<std::uint32_t> audioReady_{0};
    std::atomic<std::uint32_t> videoReady_{0};
    std::vector<std::uint8_t> videoFormat_;
    std::vector<std::uint8_t> audioFormat_;
    AsfStreamInfo audioInfo_;
    AsfStreamInfo videoInfo_;
    std::atomic<bool> started_{false};
};

}  // namespace stream::asf

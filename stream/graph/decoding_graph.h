#pragma once
// The streaming control's decoding graph: a push source whose video output
// takes MPEG-4 video object planes, the MPEG-4 decoder, the sample grabber
// (which keeps the last picture for snapshots) and the video renderer, whose
// window is a child of the control's video host window.
//
// The camera road: the control picks one of the six camera formats
// (configureCameraFormat, graph mode 1 to 6) and pushes the planes of every
// group of pictures (pushVideoSample); the first push runs the graph. The
// video output hands the planes on at the mode's pacing interval; the queue
// holds at most 61 and a full queue drops planes up to the next intra plane.
//
// The graph knows no protocol: it is given planes and a format. The stream
// server's road runs a session through the source its creator hands it
// (setServerSource: the ASF stream loader, or a test's): OpenRTPSock opens
// the session, StartRTP plays it (the source's formats configure the
// outputs, the graph waits for two ready frames, then runs), EndRTP stops
// it, Destroy closes it. On that road both outputs draw their samples from
// the sample callback (server_sample_callback.h) instead of the video
// queue; the audio goes through the G.726 decoder to the audio renderer,
// whose played position is then the graph clock. Without a sound device
// the audio output is not rendered ("audio missing", mute disabled) and the
// graph runs on a free-running monotonic clock.
//
// Results: 0 success; failures of the filter layer as their result codes
// (the failing one is kept as lastError); the graph's own codes below.
// Media events reach the GUI thread as the mediaEvent signal.
//
// Thread use: GUI thread only (the graph's own threads never call out except
// through the log sink and the queued event signal).

#include "platform/window/message_target.h"
#include "stream/graph/audio_sink.h"
#include "stream/graph/camera_formats.h"
#include "stream/graph/filter_graph.h"
#include "stream/graph/graph_log.h"
#include "stream/graph/graph_statistics.h"
#include "stream/graph/sample_grabber.h"
#include "stream/graph/server_sample_callback.h"
#include "stream/graph/stream_server_source.h"
#include "stream/graph/video_output_stream.h"
#include "stream/graph/video_placement.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

class QWidget;

namespace stream::graph {

class AudioRenderer;
class G726Decoder;
class Mpeg4Decoder;
class PushSource;
class VideoRenderer;
class VideoWindow;

// The graph's own result codes.
// How the stream server's road is set up; the defaults are the real ones.
struct ServerRoadOptions {
    // The audio renderer's sinks; empty: the sound device (none: no audio).
    AudioSinkFactory audioSinks;
    // Replaces the graph clock (milliseconds since the run), for tests that
    // need a clock running late.
    std::function<std::int64_t()> clock;
    std::chrono::milliseconds readyFramesTimeout{5000};
    ServerSampleCallback::Limits limits;
};

namespace graph_result {
constexpr int kOk = 0;
constexpr int kOutOfMemory = 100;
constexpr int kSessionNotStarted = 211;
constexpr int kReceiveStopFailed = 232;
constexpr int kFilterCallFailed = 300;
constexpr int kSessionExists = 301;
constexpr int kNotOpened = 303;
}  // namespace graph_result

class DecodingGraph : public QObject {
    Q_OBJECT

public:
    static constexpr int kDefaultZoomRate = 100;

    explicit DecodingGraph(LogSink log = {}, QObject* parent = nullptr);
    ~DecodingGraph() override;

    // Releases everything, keeps the host window and the start wait, builds:
    // 0, or kFilterCallFailed when the build fails.
    int initialise(QWidget* videoHost, int startWaitMs);
    // Builds the graph (nothing when it is built): 0 or the failure.
    Result build();
    // Selects the camera format: a new mode rebuilds the graph; the same mode
    // reconnects the video output. Either way the graph stops first (it runs
    // again with the next push) and planes still queued are dropped.
    Result configureCameraFormat(int mode);
    // Queues a copy of one plane: 1 queued, 0 dropped (or no graph).
    // `queueCount` gets the number queued before this one. The first push
    // after a build, a configuration or a stop runs the graph.
    int pushVideoSample(std::span<const std::uint8_t> plane, int* queueCount = nullptr);
    // Waits until the planes pushed so far have all gone through the
    // decoder, so that the grabber holds the picture of the last one: true;
    // false without a graph, or when no plane went on for `stall`.
    bool waitForPushedPlanes(std::chrono::milliseconds stall);
    // Stops the graph, hides and drops the video window and every filter.
    // With clearServerFormats also forgets the mute state, the zoom (back to
    // 100) and the stream server's formats.
    void release(bool clearServerFormats);

    Result run();
    Result pause();
    Result stop();
    FilterState state() const;

    // Places the video window over the host with the zoom: 0, or
    // kFilterCallFailed without a built graph or window.
    int placeVideoWindow();
    // Sets the zoom rate (percent, kFitToWindow or kCustom) and places the
    // window: 0, or kFilterCallFailed for another value or no window (the
    // rate is kept when it is valid).
    int setZoomRate(int rate);
    int zoomRate() const { return zoomRate_; }
    void setCustomRectangles(const CustomRectangles& custom) { custom_ = custom; }

    // Mute: 1, or 0 when the volume could not be set. Without audio nothing
    // happens (1).
    int mute(bool on);
    bool muted() const { return muted_; }
    bool audioMissing() const { return audioMissing_; }

    // Fills `out`; false when no graph is built.
    bool statistics(GraphStatistics& out) const;
    // The last picture as a 24-bit bitmap (snapshots); false before one.
    bool currentPicture(Dib24& out) const;
    QImage lastPicture() const;

    bool built() const { return built_; }
    bool runningFlag() const { return running_; }
    int graphMode() const { return graphMode_; }
    int configuredMode() const { return configuredMode_; }
    int startWait() const { return startWaitMs_; }
    Result lastError() const { return lastError_; }
    // A short English text for lastError() ("Unknown error" for a code the
    // graph does not produce).
    std::string lastErrorText() const;
    // When the video output's last fill started and ended (on the stream
    // server's road: the call for the next sample); nullopt before any, or
    // without a graph.
    VideoFillTimes videoFillTimes() const;
    VideoWindow* videoWindow() const;
    SampleGrabber* grabber() const { return grabber_.get(); }

    // Seams for the stream server's road.
    void addFilterFactory(FilterGraph::FilterFactory factory);
    void setServerFormats(std::optional<MediaType> video, std::optional<MediaType> audio);
    // Every picture the grabber passes on, kept across rebuilds (the stream
    // server's Play rebuilds the graph).
    void setPictureCallback(SampleGrabber::Callback callback);
    FilterGraph* filterGraph() const { return graph_.get(); }
    PushSource* source() const { return source_.get(); }

    // --- the stream server's road -------------------------------------------
    // The graph owns the source from here on.
    void setServerSource(std::unique_ptr<StreamServerSource> source);
    StreamServerSource* serverSource() const { return server_.get(); }
    void setServerRoadOptions(ServerRoadOptions options);

    // 0; kSessionExists when the source already has a session the graph did
    // not open (the graph is destroyed); else the source's code (likewise).
    // Negative local ports are passed as 0.
    int OpenRTPSock(const ServerEndpoints& endpoints);
    // 0, kNotOpened, or the result of Play (a failing Play ends the session's
    // run): kSessionNotStarted, kOutOfMemory, kFilterCallFailed.
    int StartRTP();
    // 0, kFilterCallFailed (stop failed) or kReceiveStopFailed.
    int EndRTP();
    void Destroy();
    int Capture(const std::optional<std::string>& path);
    // kNotOpened without a session; a failed start with clients is tried
    // once more with no port (a free one).
    int Cast(int maxClients, int httpPort);
    int PauseCast(bool on);
    int GetLossRate(long& totalLost);
    int AddPauseClip(int width, int height, int rateCode, std::span<const std::uint8_t> clip);
    // 0 none; 1 audio time-out, 2 video time-out, 3 audio sync error.
    int reconnectRequest() const;
    // 0 none, 1 built, 3 running the stream server's road.
    int serverState() const { return serverState_.load(); }
    bool sessionOpen() const { return sessionOpen_; }
    // The graph clock: milliseconds since the run (-1 when not running).
    std::int64_t mediaTimeMs() const;
    // Milliseconds of stream shown: the end of the last audio sample handed
    // on when the road runs with audio (a stream with audio and a renderer
    // for it), else of the last video sample; 0 unless in state 3.
    std::int64_t streamTimeMs() const;
    // Answers the server's capture trigger (notices 1 and 2) with `code`:
    // true when the server accepted it; false without a source or an open
    // session.
    bool SendCaptureTriggerReply(int code);
    // The HTTP port the session's cast listens on; 0 without one.
    int castPort() const;

signals:
    void mediaEvent(long code, long param1, long param2);

private:
    void makeServerCallback();
    void rebuildForServer();
    static constexpr unsigned kMsgMediaEvents = platform::kWmApp + 0x102;

    Result fail(Result r);
    Result reconnectVideo();
    // Connects `output` with `type` to the input it had; renders it anew
    // when that fails or it had none.
    Result reconnectOrRender(OutputPin& output, const MediaType& type);
    void postEvent(const MediaEvent& event);
    void emitEvents();
    std::shared_ptr<Mpeg4Decoder> madeDecoder() const;
    std::shared_ptr<AudioRenderer> madeAudioRenderer() const;
    int play();
    void attachServerOutputs();
    Result reconnectAudio();
    std::shared_ptr<VideoRenderer> madeRenderer() const;

    const GraphLog log_;
    // Events on their way from the event thread to the GUI thread.
    platform::MessageTarget eventTarget_;
    const platform::TargetId eventTargetId_;
    std::mutex eventsLock_;
    std::deque<MediaEvent> events_;
    QPointer<QWidget> host_;
    int startWaitMs_ = 0;
    int graphMode_ = 1;
    int configuredMode_ = 1;
    bool running_ = false;
    bool built_ = false;
    bool audioMissing_ = false;
    bool muted_ = false;
    int zoomRate_ = kDefaultZoomRate;
    CustomRectangles custom_;
    std::optional<MediaType> serverVideo_;
    std::optional<MediaType> serverAudio_;
    std::vector<FilterGraph::FilterFactory> extraFactories_;
    SampleGrabber::Callback pictureCallback_;
    Result lastError_ = kOk;
    std::uint32_t tickBase_ = 0;
    Clock::time_point runStart_{};

    std::unique_ptr<FilterGraph> graph_;
    std::shared_ptr<PushSource> source_;
    std::shared_ptr<SampleGrabber> grabber_;
    struct MadeFilters {
        std::weak_ptr<Mpeg4Decoder> decoder;
        std::weak_ptr<VideoRenderer> renderer;
        std::weak_ptr<G726Decoder> audioDecoder;
        std::weak_ptr<AudioRenderer> audioRenderer;
    };
    std::shared_ptr<MadeFilters> made_;

    std::unique_ptr<StreamServerSource> server_;
    ServerRoadOptions roadOptions_;
    std::atomic<int> serverState_{0};
    bool sessionOpen_ = false;
    std::unique_ptr<ServerSampleCallback> callback_;
    std::atomic<bool> clockRunning_{false};
    std::atomic<bool> audioClock_{false};  // the audio renderer's position is the clock
};

}  // namespace stream::graph

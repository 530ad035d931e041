// The decoding graph's stream server road: the session through the source
// the graph owns, Play with its waits, and the outputs fed by the sample
// callback.

#include "stream/graph/audio_renderer.h"
#include "stream/graph/decoding_graph.h"
#include "stream/graph/push_source.h"
#include "stream/graph/video_renderer.h"

#include <QWidget>

#include <thread>

namespace stream::graph {

namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;

constexpr int kStateNone = 0;
constexpr int kStateBuilt = 1;
constexpr int kStateRunning = 3;
constexpr milliseconds kReadyPoll{1};
constexpr milliseconds kEndedVideoWait{10};
constexpr milliseconds kSkipWait{1};

unsigned hex(Result r)
{
    return static_cast<unsigned>(r);
}

int elapsedMs(Clock::time_point since)
{
    return static_cast<int>(duration_cast<milliseconds>(Clock::now() - since).count());
}

}  // namespace

// Destroy() comes first, while server_ is still the old source, so that the session is closed
// through the object that opened it. The callback is made after the swap because it refers to
// *server_. A null source is allowed: it leaves the graph without a callback.
void DecodingGraph::setServerSource(std::unique_ptr<StreamServerSource> source)
{
    Destroy();
    server_ = std::move(source);
    makeServerCallback();
    rebuildForServer();
}

// The limits are handed to the callback when it is constructed, so changed options call for a new
// callback.
void DecodingGraph::setServerRoadOptions(ServerRoadOptions options)
{
    roadOptions_ = std::move(options);
    makeServerCallback();
    rebuildForServer();
}

// The callback keeps a reference to *server_ and must therefore be made anew whenever server_
// changes. The two lambdas are evaluated when called, so it sees the current media time and
// running state, not those of its creation.
void DecodingGraph::makeServerCallback()
{
    callback_.reset();
    if (server_)
        callback_ = std::make_unique<ServerSampleCallback>(
            *server_, log_, [this] { return mediaTimeMs(); }, [this] { return serverState_ == kStateRunning; },
            roadOptions_.limits);
}

// The audio decoder and renderer join the graph only with a stream server:
// a graph built before it came (as the control builds it at creation) is
// built again, so that the audio output renders (and mute is there) from
// the start, not only after a session rebuilt the graph.
void DecodingGraph::rebuildForServer()
{
    if (!built_)
        return;
    release(false);
    build();
}

// Gives -1 while the clock stands still. Otherwise a clock from the options goes first, then the
// audio renderer's played position, then the time since runStart_: a run begun 2500 ms ago reads
// 2500. That last step also serves when audioClock_ is set but no renderer exists.
std::int64_t DecodingGraph::mediaTimeMs() const
{
    if (!clockRunning_)
        return -1;
    if (roadOptions_.clock)
        return roadOptions_.clock();
    if (audioClock_)
        if (auto renderer = madeAudioRenderer())
            return renderer->playedMs();
    return duration_cast<milliseconds>(Clock::now() - runStart_).count();
}

// Unlike mediaTimeMs(), this is a position in the stream: the end time of the last sample of the
// kind that leads the clock, and 0 unless the graph runs.
std::int64_t DecodingGraph::streamTimeMs() const
{
    if (serverState_ != kStateRunning || !callback_)
        return 0;
    // Without a renderer for it (no sound device) no audio is handed on, so
    // the pictures tell the time.
    const int kind = audioClock_ ? ServerSampleCallback::kAudio : ServerSampleCallback::kVideo;
    return callback_->lastTimes(kind).end;
}

bool DecodingGraph::SendCaptureTriggerReply(int code)
{
    if (!server_ || !sessionOpen_)
        return false;
    return server_->SendCaptureTriggerReply(code);
}

int DecodingGraph::castPort() const
{
    return server_ && sessionOpen_ ? server_->GetCastPort() : 0;
}

int DecodingGraph::reconnectRequest() const
{
    return callback_ ? callback_->reconnectRequest() : reconnect::kNone;
}

// Repeating the call on an open session answers OK and ignores the new endpoints. A source that is
// open without sessionOpen_ being set is torn down and reported as kSessionExists. A failed open
// ends in Destroy() too, so that nothing half open stays behind.
int DecodingGraph::OpenRTPSock(const ServerEndpoints& endpoints)
{
    log_.write(kLogStep, "CAsfBase::OpenRTPSock() {");
    int result = graph_result::kOk;
    if (!server_) {
        result = source_result::kOpenFailed;
    } else if (sessionOpen_) {
        result = graph_result::kOk;
    } else if (server_->opened()) {
        Destroy();
        result = graph_result::kSessionExists;
    } else {
        ServerEndpoints e = endpoints;
        // Negative local ports are raised to 0 in the copy, so -1 is passed on as 0 and 5000 stays
        // 5000.
        e.localRtspPort = std::max(0, e.localRtspPort);
        e.localRtpPort = std::max(0, e.localRtpPort);
        result = server_->OpenRTP(e);
        if (result == source_result::kOk)
            sessionOpen_ = true;
        else
            Destroy();
    }
    log_.write(kLogStep, "} CAsfBase::OpenRTPSock() %d", result);
    return result;
}

// Needs a session from OpenRTPSock(). A second call while receiving and running changes nothing
// and answers OK.
int DecodingGraph::StartRTP()
{
    if (!server_ || !sessionOpen_) {
        log_.write(kLogResult, "CAsfBase::StartRTP() ASFB_ERR_NOTOPENED");
        return graph_result::kNotOpened;
    }
    if (server_->started() && serverState_ == kStateRunning) {
        log_.write(kLogResult, "CAsfBase::StartRTP() ASFB_OK");
        return graph_result::kOk;
    }
    const int r = play();
    if (r != graph_result::kOk) {
        // play() does not reset the state on entry, so an early failure can find it still running
        // from before; EndRTP() then stops the graph as well. In the built state EndRTP() would
        // return at once, hence the direct StopRTP().
        if (serverState_ == kStateRunning)
            EndRTP();
        else if (server_->started())
            server_->StopRTP();
    }
    return r;
}

// Stops the graph before touching the connection, since FilterGraph::render() answers kNotStopped
// in any other state. The outcome stays in audioMissing_, which later keeps play() from choosing
// the audio clock.
Result DecodingGraph::reconnectAudio()
{
    graph_->stop();
    running_ = false;
    AudioOutputStream& audio = source_->audio();
    audio.setOfferedType(serverAudio_);
    const MediaType type = audio.mediaType(0).value_or(defaultAudioType());
    const Result r = reconnectOrRender(audio, type);
    audioMissing_ = failed(r);
    return r;
}

// Makes the outputs pull their samples from the callback. The lambdas hold a plain pointer to it,
// so the callback has to outlive them; Destroy() takes them off again. It must run after the graph
// was built, because it sets them on the pins of the present source_.
void DecodingGraph::attachServerOutputs()
{
    ServerSampleCallback* callback = callback_.get();
    source_->video().setPhaseObserver([callback](auto getBuffer, auto fill, auto deliver) {
        callback->notePushTimes(ServerSampleCallback::kVideo, getBuffer, fill, deliver);
    });
    source_->audio().setPhaseObserver([callback](auto getBuffer, auto fill, auto deliver) {
        callback->notePushTimes(ServerSampleCallback::kAudio, getBuffer, fill, deliver);
    });
    // An empty format block means that the stream lacks this kind; its supplier is then cleared,
    // so none from an earlier session stays on the pin.
    const bool video = !server_->GetVideoFormat().empty();
    const bool audio = !server_->GetAudioFormat().empty();
    if (video)
        source_->video().setSupplier([callback](MediaSample& sample, const VideoOutputStream::Wait& wait) {
            switch (callback->take(ServerSampleCallback::kVideo, sample, wait)) {
            case ServerSampleCallback::Outcome::Sample:
                break;
            case ServerSampleCallback::Outcome::Skip:
                // The short wait keeps repeated skips from becoming a busy loop. The answer is
                // still kOk, so a skip does not count as an error or an end.
                wait(Clock::now() + kSkipWait);
                break;
            case ServerSampleCallback::Outcome::End:
                // The video output lives on with empty samples until the graph
                // stops; the reconnect request tells the control.
                wait(Clock::now() + kEndedVideoWait);
                break;
            }
            return kOk;
        });
    else
        source_->video().setSupplier({});
    if (!audio) {
        source_->audio().setSupplier({});
        return;
    }
    // Shared through a pointer because std::function may copy the lambda, and all copies must see
    // the same last end. Each attach makes a fresh one, so a new session is not compared with the
    // end of the old one.
    struct AudioState {
        bool any = false;
        std::int64_t lastEnd = 0;
    };
    auto state = std::make_shared<AudioState>();
    const GraphLog log = log_;
    source_->audio().setSupplier(
        [callback, state, log](MediaSample& sample, const AudioOutputStream::Wait& wait) -> Result {
            switch (callback->take(ServerSampleCallback::kAudio, sample, wait)) {
            case ServerSampleCallback::Outcome::End:
                log.write(kLogResult, "Audio stream END");
                // Audio really ends here: an empty sample with zero times and kFalse, whereas the
                // video supplier goes on answering kOk.
                sample.setLength(0);
                sample.startTime = sample.endTime = 0;
                return kFalse;
            case ServerSampleCallback::Outcome::Skip:
                wait(Clock::now() + kSkipWait);
                return kOk;
            case ServerSampleCallback::Outcome::Sample:
                break;
            }
            // A sample must start exactly where the last one ended. After an end of 400, a start
            // of 400 passes unmarked and a start of 460 is marked as a discontinuity. The first
            // sample has nothing to compare with, and skips leave lastEnd as it is.
            if (state->any && sample.startTime != state->lastEnd) {
                sample.discontinuity = true;
                log.write(kLogResult, "!!! Audio Discontinuity. last end:%ld cur st:%ld",
                          static_cast<long>(state->lastEnd), static_cast<long>(sample.startTime));
            }
            state->any = true;
            state->lastEnd = sample.endTime;
            sample.syncPoint = true;
            return kOk;
        });
}

// Runs in a fixed order: start receiving, read the formats, build or reconnect, attach the
// outputs, wait for frames, choose the clock, run. Needs server_ and callback_, which it uses
// unchecked. Some failures leave receiving on; StartRTP() cleans up after them.
int DecodingGraph::play()
{
    log_.write(kLogStep, "CAsfBase::Play() {");
    const auto began = Clock::now();
    callback_->reset();
    if (server_->StartRTP() != source_result::kOk) {
        log_.write(kLogResult, "] CAsfBase::Play() StartRTP error");
        return graph_result::kSessionNotStarted;
    }

    const auto videoBlock = server_->GetVideoFormat();
    const auto audioBlock = server_->GetAudioFormat();
    std::optional<MediaType> video;
    std::optional<MediaType> audio;
    if (!videoBlock.empty()) {
        MediaType t;
        t.major = MajorType::Video;
        t.subtype = Subtype::Mpeg4Video;
        t.formatType = FormatType::VideoInfo;
        t.temporalCompression = true;
        t.format.assign(videoBlock.begin(), videoBlock.end());
        video = std::move(t);
    }
    if (!audioBlock.empty())
        audio = audioTypeFromWaveFormat(audioBlock);

    // With video the whole graph is built anew, and a failure ends the session. With audio alone a
    // built graph is kept and just its audio output is reconnected; a failure there is logged and
    // stored in lastError_, but play goes on.
    if (video) {
        serverVideo_ = video;
        serverAudio_ = audio;
        release(false);
        const Result r = build();
        if (failed(r)) {
            log_.write(kLogResult, "] CAsfBase::Play() Quillon pin Render error 0x%08X", hex(r));
            Destroy();
            return graph_result::kFilterCallFailed;
        }
    } else {
        if (!built_ && failed(build())) {
            Destroy();
            return graph_result::kFilterCallFailed;
        }
        if (audio) {
            serverAudio_ = audio;
            const Result r = reconnectAudio();
            if (failed(r)) {
                log_.write(kLogResult, "] CAsfBase::Play() Audio pin Render error 0x%08X", hex(r));
                lastError_ = r;
                // Without a sound device the graph runs without audio.
            }
        }
    }
    serverState_ = kStateBuilt;
    attachServerOutputs();
    log_.write(kLogResult, "CAsfBase::Play() ReConnect OK %d ms", elapsedMs(began));

    if (host_)
        placeVideoWindow();
    // The renderer may have been made with the graph just now, so the mute setting is applied
    // again.
    if (muted_)
        if (auto renderer = madeAudioRenderer())
            renderer->setMuted(true);
    graph_->stop();
    running_ = false;

    // The time already spent since `began` counts toward the start wait. With startWaitMs_ at 500
    // and 120 ms gone, it sleeps 380 ms; with 700 ms gone the rest is -200 and the sleep is 1 ms.
    const auto startWait = milliseconds(startWaitMs_) - duration_cast<milliseconds>(Clock::now() - began);
    std::this_thread::sleep_for(std::max(startWait, milliseconds(1)));
    const bool videoPresent = !videoBlock.empty();
    const auto waitFrom = Clock::now();
    ReadyCounts ready;
    // Pumps the source until two frames are ready. If the stream has video, only video frames
    // count: V:0 A:5 keeps waiting, V:2 A:0 goes on. Without video the sum decides. The count is
    // tested before the timeout, so frames found by the last poll still win.
    for (;;) {
        ready = server_->Pump();
        if ((videoPresent ? ready.video : ready.video + ready.audio) >= 2)
            break;
        if (Clock::now() - waitFrom > roadOptions_.readyFramesTimeout) {
            log_.write(kLogResult, "] CAsfBase::Play() GetReadyFrames TIMEOUT !!!");
            server_->StopRTP();
            return graph_result::kSessionNotStarted;
        }
        std::this_thread::sleep_for(kReadyPoll);
    }
    log_.write(kLogResult, "CAsfBase::Play() Wait end. Ready V:%d A:%d", static_cast<int>(ready.video),
               static_cast<int>(ready.audio));

    // The graph clock: the audio renderer's played position when audio
    // plays, else the free-running clock from the run.
    // Only a renderer that gets the stream's audio can keep the time.
    audioClock_ = !audioMissing_ && !audioBlock.empty() && madeAudioRenderer() != nullptr;
    log_.write(kLogResult, "SetSyncSource %08x", audioClock_ ? 1u : 0u);
    // Both flags are set before run(), since the outputs may ask for samples as soon as their
    // threads start, and the callback reads the state and the media time through them. A failed
    // run takes both back.
    serverState_ = kStateRunning;
    clockRunning_ = true;
    const Result r = run();
    if (failed(r)) {
        log_.write(kLogResult, "] CAsfBase::Play() IMediaControl::Run error 0x%08X", hex(r));
        serverState_ = kStateBuilt;
        clockRunning_ = false;
        return graph_result::kFilterCallFailed;
    }
    log_.write(kLogStep, "} CAsfBase::Play() 0");
    return graph_result::kOk;
}

// Leaves the running state first, so that the callback's running test already fails while
// receiving and the graph are being stopped. Later steps go on after an error; a failed graph stop
// replaces an earlier receive error in the result. In other states it does nothing and answers OK.
int DecodingGraph::EndRTP()
{
    const int state = serverState_.load();
    if (state != 2 && state != kStateRunning)
        return graph_result::kOk;
    serverState_ = kStateBuilt;
    int result = graph_result::kOk;
    const int stopped = server_ ? server_->StopRTP() : 0;
    // Both 0 and 1 count as a successful stop.
    if (stopped != 0 && stopped != 1) {
        log_.write(kLogResult, "} CAsfBase::EndRTP() ReceiveStop error!!!");
        result = graph_result::kReceiveStopFailed;
    }
    log_.write(kLogStep, "CAsfBase::EndRTP() IMediaControl::Stop");
    if (graph_) {
        const Result r = graph_->stop();
        if (failed(r)) {
            lastError_ = r;
            result = graph_result::kFilterCallFailed;
        }
    }
    running_ = false;
    clockRunning_ = false;
    if (callback_)
        callback_->reset();
    if (auto renderer = madeRenderer())
        renderer->setVisible(false);
    if (source_) {
        // The casts give both pointers one type, which the braced list needs. Begin and end of the
        // flush are sent as a pair, so that no connected pin is left flushing.
        for (OutputPin* out : {static_cast<OutputPin*>(&source_->video()), static_cast<OutputPin*>(&source_->audio())}) {
            if (out->isConnected()) {
                out->deliverBeginFlush();
                out->deliverEndFlush();
            }
        }
    }
    return result;
}

// Ends the session but keeps the graph, which is why the final state depends on built_. EndRTP()
// stops the graph before the suppliers are taken off, and the source is cleaned up after nothing
// pulls from it any more.
void DecodingGraph::Destroy()
{
    if (!server_)
        return;
    EndRTP();
    if (source_) {
        source_->video().setSupplier({});
        source_->audio().setSupplier({});
        source_->video().setPhaseObserver({});
        source_->audio().setPhaseObserver({});
    }
    server_->CleanUp();
    serverVideo_.reset();
    serverAudio_.reset();
    sessionOpen_ = false;
    serverState_ = built_ ? kStateBuilt : kStateNone;
}

// Without a source this answers OK, as PauseCast() and AddPauseClip() do, while Cast() reports
// kNotOpened.
int DecodingGraph::Capture(const std::optional<std::string>& path)
{
    return server_ ? server_->Capture(path) : graph_result::kOk;
}

// If the wanted port fails, a request with clients is tried once more with port 0: Cast(4, 8080)
// becomes Cast(4, 0). castPort() then tells the port. With maxClients at 0 or below there is no
// second try.
int DecodingGraph::Cast(int maxClients, int httpPort)
{
    if (!server_ || !sessionOpen_)
        return graph_result::kNotOpened;
    int r = server_->Cast(maxClients, httpPort);
    if (r != source_result::kOk && maxClients > 0)
        r = server_->Cast(maxClients, 0);
    return r;
}

int DecodingGraph::PauseCast(bool on)
{
    return server_ ? server_->PauseCast(on) : graph_result::kOk;
}

int DecodingGraph::GetLossRate(long& totalLost)
{
    // Set first, so that the caller gets a defined value even without a source.
    totalLost = 0;
    return server_ ? server_->GetLossRate(totalLost) : 0;
}

int DecodingGraph::AddPauseClip(int width, int height, int rateCode, std::span<const std::uint8_t> clip)
{
    return server_ ? server_->AddPauseClip(width, height, rateCode, clip) : graph_result::kOk;
}

}  // namespace stream::graph

/*
 * Builds, runs and tears down a filter graph that decodes pushed video planes, and a stream
 * server's audio when one is set, into a window and a snapshot grabber. build adds the grabber and
 * the source, registers the factories from which the graph makes decoders and renderers, then
 * renders both outputs. configureCameraFormat rebuilds or reconnects, pushVideoSample starts the
 * graph if needed and queues planes, and release undoes the build. Filters made by the factories
 * are held only weakly here, through a record the factories share. built_ tells whether the graph
 * can be used, running_ whether a push must start it.
 */
#include "stream/graph/decoding_graph.h"

#include "lumo/camera/ticks.h"
#include "stream/graph/audio_renderer.h"
#include "stream/graph/g726_decoder.h"
#include "stream/graph/mpeg4_decoder.h"
#include "stream/graph/push_source.h"
#include "stream/graph/video_renderer.h"
#include "stream/graph/video_window.h"

#include <QWidget>

namespace stream::graph {

namespace {

// The %08X in the log formats expects an unsigned argument.
unsigned hex(Result r)
{
    return static_cast<unsigned>(r);
}

struct ResultText {
    Result code;
    const char* text;
};

// The codes the filter layer gives the graph.
constexpr ResultText kResultTexts[] = {
    {kOk, "No error"},
    {kNotImplemented, "Not implemented"},
    {kPointer, "Invalid pointer"},
    {kFail, "Unspecified failure"},
    {kUnexpected, "Unexpected failure"},
    {kOutOfMemory, "Not enough memory"},
    {kInvalidArgument, "Invalid argument"},
    {kEnumOutOfSync, "The filter's pins changed while they were listed"},
    {kAlreadyConnected, "The pin is already connected"},
    {kNoAcceptableTypes, "The pins have no media type in common"},
    {kInvalidDirection, "The pins cannot connect in that direction"},
    {kNotConnected, "The pin is not connected"},
    {kNoAllocator, "No buffer allocator is available"},
    {kNotCommitted, "The buffer allocator is not committed"},
    {kNoClock, "The graph has no clock"},
    {kNotFound, "Not found"},
    {kCannotRender, "No filter can take this output"},
    {kNotStopped, "The graph must be stopped first"},
    {kWrongState, "The graph is in the wrong state for this"},
    {kTypeNotAccepted, "The media type is not accepted"},
    {kCantCue, "A live source cannot show pictures while paused"},
};

}  // namespace

std::string DecodingGraph::lastErrorText() const
{
    for (const ResultText& entry : kResultTexts)
        if (entry.code == lastError_)
            return entry.text;
    return "Unknown error";
}

VideoFillTimes DecodingGraph::videoFillTimes() const
{
    return source_ ? source_->video().fillTimes() : VideoFillTimes{};
}

DecodingGraph::DecodingGraph(LogSink log, QObject* parent)
    : QObject(parent), log_(std::move(log)), eventTargetId_(eventTarget_.id())
{
    // postEvent needs only the stored id; the handler then drains the queue on the thread that
    // serves the target.
    eventTarget_.setHandler(kMsgMediaEvents, [this](platform::WParam, platform::LParam) {
        emitEvents();
        return platform::LParam{0};
    });
}

DecodingGraph::~DecodingGraph()
{
    Destroy();
    release(true);
}

// Success passes through without clearing lastError_, so an earlier failure stays readable after
// later calls succeed.
Result DecodingGraph::fail(Result r)
{
    if (failed(r))
        lastError_ = r;
    return r;
}

int DecodingGraph::initialise(QWidget* videoHost, int startWaitMs)
{
    // Clearing built_ here makes the build below do its work instead of returning early. The host
    // is set before that build because the renderer factory captures its pointer there.
    release(true);
    host_ = videoHost;
    startWaitMs_ = startWaitMs;
    return failed(build()) ? graph_result::kFilterCallFailed : graph_result::kOk;
}

void DecodingGraph::postEvent(const MediaEvent& e)
{
    // Runs on the event thread; the signal is emitted on the GUI thread.
    bool first = false;
    {
        std::lock_guard lock(eventsLock_);
        // A message is posted only when the queue goes from empty to filled, since one message
        // drains it all: three events queued before the GUI thread gets to them cost one post.
        // Testing and adding under the same lock means an event that arrives just after a drain
        // finds the queue empty and posts anew.
        first = events_.empty();
        events_.push_back(e);
    }
    if (first)
        platform::MessageTarget::post(eventTargetId_, kMsgMediaEvents);
}

void DecodingGraph::emitEvents()
{
    for (;;) {
        MediaEvent e;
        {
            std::lock_guard lock(eventsLock_);
            if (events_.empty())
                return;
            e = events_.front();
            events_.pop_front();
        }
        // Emitted with the lock released, so a slot may take its time or call back into the graph
        // without holding up the event thread.
        emit mediaEvent(e.code, e.param1, e.param2);
    }
}

Result DecodingGraph::build()
{
    if (built_)
        return kOk;
    log_.write(kLogStep, "CAsfBase::Build()");
    graph_ = std::make_unique<FilterGraph>(log_, [this](const MediaEvent& e) { postEvent(e); });

    grabber_ = std::make_shared<SampleGrabber>();
    // The grabber is new with each build, so the stored callback is handed to it again.
    if (pictureCallback_)
        grabber_->setCallback(pictureCallback_);
    Result r = graph_->addFilter(grabber_, SampleGrabber::kFilterName);
    if (succeeded(r)) {
        source_ = std::make_shared<PushSource>(log_);
        r = graph_->addFilter(source_, PushSource::kFilterName);
    }
    if (failed(r)) {
        log_.write(kLogResult, "CAsfBase::Build() AddFilter error 0x%08X", hex(r));
        // Releasing with false keeps the mute state, the zoom and the server formats for the next
        // attempt, and it leaves built_ false so that build can be called again.
        release(false);
        return fail(r);
    }

    // The decoder and the renderer are chosen by the graph when it renders
    // the outputs; the stream server's road may add its own filters.
    // The factories note what they made, so that the graph object can reach
    // the decoder's and the renderer's counters and the video window.
    GraphLog log = log_;
    // Each build gets a fresh record of weak pointers. The factories share its ownership, so it
    // outlives made_ if they do, and a pointer in it yields null once its filter is gone.
    made_ = std::make_shared<MadeFilters>();
    graph_->addFactory([log, made = made_](const MediaType& type) -> std::shared_ptr<Filter> {
        if (!Mpeg4Decoder::accepts(type))
            return nullptr;
        auto decoder = std::make_shared<Mpeg4Decoder>(log);
        made->decoder = decoder;
        return decoder;
    });
    QWidget* host = host_.data();
    graph_->addFactory([host, made = made_](const MediaType& type) -> std::shared_ptr<Filter> {
        // Takes decoded pictures only; an encoded video type is left to the decoder factories.
        if (!isPictureType(type))
            return nullptr;
        auto renderer = std::make_shared<VideoRenderer>(host);
        made->renderer = renderer;
        return renderer;
    });
    if (server_) {
        // The stream server's audio: the G.726 decoder, then the renderer on
        // a sink of the sound device (none: the audio output stays
        // unrendered and the graph runs without audio).
        graph_->addFactory([log, made = made_](const MediaType& type) -> std::shared_ptr<Filter> {
            if (!G726Decoder::accepts(type))
                return nullptr;
            auto decoder = std::make_shared<G726Decoder>(log);
            made->audioDecoder = decoder;
            return decoder;
        });
        // An empty option means the sound device; tests can supply their own sinks.
        AudioSinkFactory sinks = roadOptions_.audioSinks ? roadOptions_.audioSinks : soundDeviceSinks();
        graph_->addFactory([sinks, made = made_](const MediaType& type) -> std::shared_ptr<Filter> {
            if (type.major != MajorType::Audio || type.subtype != Subtype::Pcm16)
                return nullptr;
            auto sink = sinks();
            // Declining here makes the audio output's render fail, unless another factory takes
            // the type, and that failure is what sets audioMissing_ below.
            if (!sink)
                return nullptr;
            auto renderer = std::make_shared<AudioRenderer>(std::move(sink));
            made->audioRenderer = renderer;
            return renderer;
        });
    }
    // Added after the built-in factories, and again on every build, because the graph they were
    // given to before is gone.
    for (const auto& factory : extraFactories_)
        graph_->addFactory(factory);

    graph_->stop();
    running_ = false;

    VideoOutputStream& video = source_->video();
    // Mode and offered types must be set before the render calls, which choose decoders by the
    // type each output offers.
    video.setGraphMode(graphMode_);
    video.setOfferedType(serverVideo_);
    source_->audio().setOfferedType(serverAudio_);
    r = graph_->render(video);
    // Video is required: without it the whole build is undone. An audio failure further down is
    // only noted, and the build still succeeds.
    if (failed(r)) {
        log_.write(kLogResult, "CAsfBase::Build() Render(%s pin) error 0x%08X", "Video", hex(r));
        release(false);
        return fail(r);
    }
    log_.write(kLogResult, "CAsfBase::Build() %s pin ReceiveCanBlock = %s", "Video",
               video.receiver()->receiveCanBlock() ? "YES" : "NO");
    r = graph_->render(source_->audio());
    audioMissing_ = failed(r);
    if (audioMissing_)
        log_.write(kLogResult, "CAsfBase::Build() Render(%s pin) error 0x%08X", "Audio", hex(r));
    else
        log_.write(kLogResult, "CAsfBase::Build() %s pin ReceiveCanBlock = %s", "Audio",
                   source_->audio().receiver()->receiveCanBlock() ? "YES" : "NO");

    built_ = true;
    if (host_)
        placeVideoWindow();
    // The window stays hidden until run shows it, so no empty picture area appears over the host
    // before the stream starts.
    if (auto renderer = madeRenderer())
        renderer->setVisible(false);
    log_.write(kLogResult, "CAsfBase::Build() 0x%08X", hex(kOk));
    return kOk;
}

// Null before a build, when the factory made no decoder, or once the graph has let it go. The two
// getters below follow the same rule, so callers test the result each time.
std::shared_ptr<Mpeg4Decoder> DecodingGraph::madeDecoder() const
{
    return made_ ? made_->decoder.lock() : nullptr;
}

std::shared_ptr<AudioRenderer> DecodingGraph::madeAudioRenderer() const
{
    return made_ ? made_->audioRenderer.lock() : nullptr;
}

std::shared_ptr<VideoRenderer> DecodingGraph::madeRenderer() const
{
    return made_ ? made_->renderer.lock() : nullptr;
}

Result DecodingGraph::configureCameraFormat(int mode)
{
    // Set before the build, which reads it for the video output. With mode 1 built and mode 4
    // asked for, the graph is released, built for 4, and only then is 4 recorded as configured.
    graphMode_ = mode;
    if (!built_ || mode != configuredMode_) {
        release(false);
        const Result r = build();
        // configuredMode_ keeps its old value here, but built_ is false, so the next call builds
        // again even for that old mode.
        if (failed(r))
            return r;
        configuredMode_ = mode;
        // A snapshot must not show a picture from the previous format.
        grabber_->clear();
    }
    return reconnectVideo();
}

Result DecodingGraph::reconnectVideo()
{
    // The connection changes only in a stopped graph; the next push runs it
    // again. Planes queued for the previous stream are dropped, and the next
    // stream starts at an intra plane.
    graph_->stop();
    running_ = false;
    VideoOutputStream& video = source_->video();
    video.setGraphMode(graphMode_);
    video.clearQueue();
    // The output's first offered type wins; the camera type for the mode fills in when it offers
    // none.
    const MediaType type = video.mediaType(0).value_or(cameraMediaType(graphMode_));
    const Result r = reconnectOrRender(video, type);
    if (failed(r)) {
        log_.write(kLogResult, "] CAsfBase::Play() Quillon pin Render error 0x%08X", hex(r));
        // Leaves nothing built, so pushes return 0 until a later configuration or build succeeds.
        release(false);
        return fail(r);
    }
    return kOk;
}

Result DecodingGraph::reconnectOrRender(OutputPin& output, const MediaType& type)
{
    // Starting from a failure sends an output without a receiver straight to the render below.
    Result r = kFail;
    // The input is fetched before the disconnect, after which the output no longer leads to it.
    if (InputPin* input = output.receiver()) {
        graph_->disconnect(output);
        r = graph_->connectDirect(output, *input, &type);
    }
    if (failed(r)) {
        // Clears whatever the failed direct connection left behind, so that render starts from a
        // free output and may choose other filters.
        graph_->disconnect(output);
        r = graph_->render(output);
    }
    return r;
}

int DecodingGraph::pushVideoSample(std::span<const std::uint8_t> plane, int* queueCount)
{
    if (queueCount)
        *queueCount = 0;
    if (!built_)
        return 0;
    // A failed start does not stop the push: the plane is still offered to the queue, and the next
    // push tries again because running_ is still false.
    if (!running_ && succeeded(run()))
        running_ = true;
    return source_->video().push(plane, queueCount);
}

bool DecodingGraph::waitForPushedPlanes(std::chrono::milliseconds stall)
{
    return built_ && source_ && source_->video().waitUntilHandedOn(stall);
}

void DecodingGraph::release(bool clearServerFormats)
{
    if (graph_) {
        // The streaming threads stop before any filter goes. The renderer is hidden while made_
        // still leads to it, and the references held here are dropped before the graph, so that
        // the graph's own are the ones left.
        graph_->stop();
        if (auto renderer = madeRenderer())
            renderer->setVisible(false);
        source_.reset();
        grabber_.reset();
        graph_.reset();  // the filters go with it
    }
    made_.reset();
    built_ = false;
    running_ = false;
    audioMissing_ = false;
    // Rebuilds for another camera mode pass false, so a zoom of 50 percent survives them;
    // initialise passes true and returns to the default.
    if (clearServerFormats) {
        muted_ = false;
        zoomRate_ = kDefaultZoomRate;
        serverVideo_.reset();
        serverAudio_.reset();
    }
}

Result DecodingGraph::run()
{
    if (!graph_)
        return fail(kWrongState);
    // The clock starts before the streaming threads do, so that their first
    // samples already see it.
    const bool wasStopped = graph_->state() == FilterState::Stopped;
    // Resuming from a pause keeps the old start, so the position in statistics includes paused
    // time: 2 s running, 3 s paused and 1 s running give 6000 ms.
    if (wasStopped) {
        tickBase_ = lumo::tickCount();
        runStart_ = Clock::now();
    }
    const Result r = graph_->run();
    if (failed(r))
        return fail(r);
    running_ = true;
    if (auto renderer = madeRenderer())
        renderer->setVisible(true);
    return kOk;
}

Result DecodingGraph::pause()
{
    if (!graph_)
        return fail(kWrongState);
    // running_ is left as it was, so planes pushed during a pause are queued without resuming the
    // graph.
    return fail(graph_->pause());
}

Result DecodingGraph::stop()
{
    if (!graph_)
        return fail(kWrongState);
    // Cleared first, so the next push starts the graph again.
    running_ = false;
    return fail(graph_->stop());
}

FilterState DecodingGraph::state() const
{
    return graph_ ? graph_->state() : FilterState::Stopped;
}

int DecodingGraph::placeVideoWindow()
{
    auto renderer = madeRenderer();
    // The window is missing before a build and after a release; the zoom then waits for the
    // placement at the end of the next build.
    if (!renderer || !renderer->window())
        return graph_result::kFilterCallFailed;
    const Placement p = renderer->place(zoomRate_, custom_);
    log_.write(kLogResult, "CAsfBase::InitVideoWindow() Video Destination Pos %d,%d Size %d x %d", p.destination.x,
               p.destination.y, p.destination.width, p.destination.height);
    log_.write(kLogResult, "CAsfBase::InitVideoWindow() Video Source Pos %d,%d Size %d x %d", p.source.x,
               p.source.y, p.source.width, p.source.height);
    log_.write(kLogResult, "CAsfBase::InitVideoWindow() Zoom rate %d", zoomRate_);
    return graph_result::kOk;
}

int DecodingGraph::setZoomRate(int rate)
{
    // A rejected rate leaves the old one in force. A valid one is stored before placing, so it
    // counts for the next build even when this call reports failure.
    if (!validZoomRate(rate))
        return graph_result::kFilterCallFailed;
    zoomRate_ = rate;
    return placeVideoWindow();
}

int DecodingGraph::mute(bool on)
{
    // Without an audio renderer there is no volume to set.
    if (audioMissing_ || !built_ || on == muted_)
        return 1;
    muted_ = on;
    if (auto renderer = madeAudioRenderer())
        renderer->setMuted(on);
    return 1;
}

bool DecodingGraph::statistics(GraphStatistics& out) const
{
    if (!built_)
        return false;
    // Everything starts at zero, so figures of parts that are absent, such as a decoder not yet
    // made, read as 0.
    out = {};
    const auto video = source_->video().stats();
    out.videoReady = video.queued;
    out.videoSampleTime = static_cast<std::int32_t>(video.sampleStart);
    out.videoSampleEndTime = static_cast<std::int32_t>(video.sampleEnd);
    out.videoDeliverErrors = video.deliverErrors;
    out.audioDeliverErrors = source_->audio().deliverErrors();
    out.planesPushed = video.counts.pushed;
    out.planesDroppedFull = video.counts.droppedFull;
    out.planesDroppedToKey = video.counts.droppedToKey;
    out.planesDroppedTooLarge = video.counts.droppedTooLarge;
    out.planesDelivered = video.delivered;
    out.getBufferMicros = video.getBufferMicros;
    out.fillMicros = video.fillMicros;
    out.deliverMicros = video.deliverMicros;
    // Tick base and position stay 0 while the graph is paused or stopped.
    if (graph_->state() == FilterState::Running) {
        out.tickBase = tickBase_;
        out.mediaPosition = static_cast<std::int32_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - runStart_).count());
    }
    // Comes after the general figures because it overwrites some of them: ready counts, sample
    // times and position. The plane counters and the fill timings above are kept.
    if (serverState_ == 3 && server_ && callback_) {
        // On the stream server's road the ready counts are the source's and
        // the times those of the callback's samples, on the graph clock.
        const ReadyCounts ready = server_->ready();
        out.videoReady = static_cast<std::int32_t>(ready.video);
        out.audioReady = static_cast<std::int32_t>(ready.audio);
        const auto v = callback_->lastTimes(ServerSampleCallback::kVideo);
        const auto a = callback_->lastTimes(ServerSampleCallback::kAudio);
        out.videoSampleTime = static_cast<std::int32_t>(v.start);
        out.videoSampleEndTime = static_cast<std::int32_t>(v.end);
        out.audioSampleTime = static_cast<std::int32_t>(a.start);
        out.audioSampleEndTime = static_cast<std::int32_t>(a.end);
        out.mediaPosition = static_cast<std::int32_t>(mediaTimeMs());
    }
    if (auto decoder = madeDecoder()) {
        const auto d = decoder->stats();
        out.picturesDecoded = d.pictures;
        out.decodeErrors = d.errors;
    }
    // Pictures received and pictures shown are counted apart, so the difference between them tells
    // how many reached the renderer without being shown.
    if (auto renderer = madeRenderer()) {
        const auto shown = renderer->shown();
        out.picturesRendered = renderer->picturesReceived();
        out.picturesShown = shown.pictures;
        out.lastShownPicture = shown.lastSequence;
        out.lastShownLatencyMicros = shown.lastLatency.count();
    }
    return true;
}

bool DecodingGraph::currentPicture(Dib24& out) const
{
    return grabber_ && grabber_->currentBuffer(out);
}

QImage DecodingGraph::lastPicture() const
{
    return grabber_ ? grabber_->lastPicture() : QImage();
}

VideoWindow* DecodingGraph::videoWindow() const
{
    auto renderer = madeRenderer();
    return renderer ? renderer->window() : nullptr;
}

void DecodingGraph::addFilterFactory(FilterGraph::FilterFactory factory)
{
    // Kept for later builds and also given to the present graph, where it matters only for outputs
    // rendered from now on. The parameter has been moved from, hence the use of the stored copy.
    extraFactories_.push_back(std::move(factory));
    if (graph_)
        graph_->addFactory(extraFactories_.back());
}

void DecodingGraph::setPictureCallback(SampleGrabber::Callback callback)
{
    // Stored even without a grabber; build passes it on when it makes one.
    pictureCallback_ = std::move(callback);
    if (grabber_)
        grabber_->setCallback(pictureCallback_);
}

void DecodingGraph::setServerFormats(std::optional<MediaType> video, std::optional<MediaType> audio)
{
    // Only stored: the outputs get these types at the next build, and release(true) forgets them,
    // so they must be set after such a release and before the build.
    serverVideo_ = std::move(video);
    serverAudio_ = std::move(audio);
}

}  // namespace stream::graph

/*
 * Runs one stream session for a decoding graph: opens it, starts reception, builds the format
 * blocks from what the start returns, and hands out samples one at a time. The working order is
 * OpenRTP, StartRTP, then PrepareBuffer or Pump, which let the session parse packets and record
 * how many samples wait, then the two sample getters, which use those counts up. CleanUp stops,
 * closes and resets, so the same loader can be opened again. Once stored in session_, the session
 * is reached under sessionLock_, apart from its closing and the trigger reply; the counts and the
 * stop flag are atomics read without the lock.
 */
#include "stream/asf/asf_loader.h"

#include <cstdarg>
#include <cstdio>
#include <thread>

#include "stream/asf/asf_loader_formats.h"
#include "stream/asf/rtsp_wrapper.h"

namespace stream::asf {

namespace {

constexpr int kLogError = 0;
constexpr int kLogEntry = 100;
constexpr int kLogStep = 200;
constexpr int kLogClose = 300;

}  // namespace

CAsfLoader::CAsfLoader(graph::LogSink log, LoaderOptions options) : sink_(std::move(log)), options_(std::move(options))
{
    // Empty callables are filled in once here, so the other methods call them without a test;
    // calling an empty std::function would throw.
    if (!options_.makeSession)
        options_.makeSession = linkSessionFactory();
    if (!options_.now)
        options_.now = [] { return std::chrono::steady_clock::now(); };
    if (!options_.sleep)
        options_.sleep = [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
}

CAsfLoader::~CAsfLoader()
{
    CleanUp();
}

void CAsfLoader::log(int level, const char* format, ...) const
{
    if (!sink_)
        return;
    char line[512];
    va_list args;
    va_start(args, format);
    // A line longer than 511 characters is cut, for instance when a capture path is very long; the
    // last byte is kept for the terminator.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // Several callers hold sessionLock_ at this point. The mutex is not recursive, so a sink must
    // not call back into a method that locks it.
    sink_(level, line);
}

bool CAsfLoader::opened() const
{
    std::lock_guard guard(sessionLock_);
    return session_ != nullptr;
}

int CAsfLoader::OpenRTP(const graph::ServerEndpoints& endpoints)
{
    log(kLogEntry, "CAsfLoader::OpenRTP(%s,%d,%d,%d ) {", endpoints.serverAddress.c_str(), endpoints.serverPort,
        endpoints.localRtspPort, endpoints.localRtpPort);
    // Ends a session left from an earlier open and zeroes the counts, so opening twice in a row
    // starts from a clean state.
    CleanUp();
    mode_ = kLoaderModeNetwork;
    std::unique_ptr<AsfLoaderSession> session = options_.makeSession();
    if (!session) {
        CleanUp();
        log(kLogEntry, "} CAsfLoader::OpenRTP() Open error %d", graph::source_result::kMemory);
        return graph::source_result::kMemory;
    }
    log(kLogStep, "CAsfLoader::OpenRTP new CRtspWrapper");
    SessionEndpoints ends;
    ends.serverAddress = endpoints.serverAddress;
    ends.notifyWindow = endpoints.notifyWindow;
    ends.notifyMessage = endpoints.notifyMessage;
    ends.serverPort = endpoints.serverPort;
    ends.localRtspPort = endpoints.localRtspPort;
    ends.localRtpPort = endpoints.localRtpPort;
    // The session opens before it is stored in session_, so the streaming threads neither see it
    // half open nor wait on the lock meanwhile.
    const bool ok = session->OpenSession(ends);
    {
        std::lock_guard guard(sessionLock_);
        // Stored even when the open failed: CleanUp below acts only on a session it finds in
        // session_, and closes it through CloseRTP.
        session_ = std::move(session);
    }
    if (!ok) {
        CleanUp();
        log(kLogEntry, "} CAsfLoader::OpenRTP() Open error %d", graph::source_result::kOpenFailed);
        return graph::source_result::kOpenFailed;
    }
    log(kLogEntry, "} CAsfLoader::OpenRTP() ASFL_OK");
    return graph::source_result::kOk;
}

int CAsfLoader::CloseRTP()
{
    std::unique_ptr<AsfLoaderSession> session;
    // Stopping comes before the pointer is taken away, because StopRTP reaches the session through
    // session_.
    if (started_)
        StopRTP();
    {
        std::lock_guard guard(sessionLock_);
        // Moving the pointer out under the lock waits for a take in progress and makes later ones
        // find no session. The close and the delete can then run without holding the lock. A
        // second CloseRTP finds null and just returns kOk.
        session = std::move(session_);
    }
    if (session) {
        session->close();
        log(kLogClose, "CAsfLoader::CloseRTP CRtspWrapper::close");
        options_.sleep(std::chrono::milliseconds(1));
        log(kLogClose, "CAsfLoader::CloseRTP delete CRtspWrapper");
        session.reset();
    }
    mode_ = kLoaderModeClosed;
    return graph::source_result::kOk;
}

int CAsfLoader::StartRTP()
{
    log(kLogEntry, "CAsfLoader::StartRTP {");
    int result = graph::source_result::kOk;
    // A second start while reception runs leaves the session alone and returns kOk.
    if (!started_) {
        std::lock_guard guard(sessionLock_);
        AsfStreamInfo audio;
        AsfStreamInfo video;
        std::uint32_t total = 0;
        if (!session_ || !session_->ReceiveStart(&audio, &video, &total)) {
            log(kLogError, "!!! CAsfLoader::StartRTP CRtspWrapper::ReceiveStart error = %d",
                session_ ? session_->LastError() : 0);
            result = graph::source_result::kStartFailed;
        } else {
            log(kLogStep, "CAsfLoader::StartRTP CRtspWrapper::ReceiveStart OK");
            totalPackets_ = total;
            const auto line = [this](std::string_view text) {
                // A string_view need not end in a null byte, so the length is passed along with
                // the pointer.
                log(kLogStep, "%.*s", static_cast<int>(text.size()), text.data());
            };
            // A stream is missing when it has no type data, and also when the builder refuses the
            // data. Both give an empty block, and the presence flags below are taken from the
            // blocks alone.
            videoFormat_ = video.typeData.empty() ? std::vector<std::uint8_t>{}
                                                  : buildVideoFormatBlock(video.typeData, line);
            audioFormat_ = audio.typeData.empty() ? std::vector<std::uint8_t>{}
                                                  : buildAudioFormatBlock(audio.typeData, line);
            // Moved only now, since the builders above still read typeData.
            audioInfo_ = std::move(audio);
            videoInfo_ = std::move(video);
            videoPresent_ = !videoFormat_.empty();
            audioPresent_ = !audioFormat_.empty();
            if (!videoPresent_ && !audioPresent_)
                result = graph::source_result::kNoStreams;
            // Set even when the result is kNoStreams: the session is receiving by then, and
            // StopRTP skips ReceiveStop unless started_ is true.
            stop_ = false;
            started_ = true;
        }
    }
    log(kLogEntry, "} CAsfLoader::StartRTP %d", result);
    return result;
}

// Returns 1 when reception was not started, 0 when the session stopped well, and otherwise the
// session's last error, or -1 if that is zero or there is no session.
int CAsfLoader::StopRTP()
{
    log(kLogEntry, "CAsfLoader::StopRTP  {");
    int result = 1;
    if (started_) {
        bool capturing = false;
        {
            // The lock is released before Capture, which takes it again; holding it across that
            // call would deadlock.
            std::lock_guard guard(sessionLock_);
            capturing = session_ && (session_->GetState() & kStateCapturing) != 0;
        }
        if (capturing)
            Capture(std::nullopt);
        audioReady_ = 0;
        videoReady_ = 0;
        // Raised before waiting for the lock, so a PrepareBuffer that is polling leaves at its
        // next check. It stays set until the next successful StartRTP or a CleanUp.
        stop_ = true;
        started_ = false;
        std::lock_guard guard(sessionLock_);
        const bool ok = session_ && session_->ReceiveStop();
        log(kLogStep, "CAsfLoader::StopRTP  CRtspWrapper::ReceiveStop() ErrorCode = %d",
            ok ? 0 : (session_ ? session_->LastError() : 0));
        result = ok ? 0 : (session_ && session_->LastError() != 0 ? session_->LastError() : -1);
    }
    log(kLogEntry, "} CAsfLoader::StopRTP");
    return result;
}

// What one pass of the session over the arrived packets gave: the packets it
// parsed and the audio and video samples now waiting.
struct CAsfLoader::PumpPass {
    std::uint32_t parsed = 0;
    std::uint32_t audio = 0;
    std::uint32_t video = 0;
};

// The ready counts are replaced, while packetsParsed_ adds up: passes that parse 3 and then 2
// packets raise it by 5, but audioReady_ holds just what the second pass reported. Without a
// session the pass is all zeros, which clears both ready counts.
CAsfLoader::PumpPass CAsfLoader::pumpAndCount()
{
    PumpPass pass;
    {
        std::lock_guard guard(sessionLock_);
        if (session_)
            pass.parsed = session_->Pump(pass.audio, pass.video);
    }
    packetsParsed_ += pass.parsed;
    audioReady_ = pass.audio;
    videoReady_ = pass.video;
    return pass;
}

// Pumps the session until samples wait, the stream stops or the time runs out. A stop returns 0
// just as success does, with both counts at zero, so the caller has to look at the counts; -1
// means a timeout.
int CAsfLoader::PrepareBuffer(graph::SourcePin pin, const std::function<bool()>& stillRunning)
{
    const int kind = static_cast<int>(pin);
    const auto begin = options_.now();
    for (;;) {
        const auto [parsed, audio, video] = pumpAndCount();
        const bool own = pin == graph::SourcePin::Audio ? audio > 0 : video > 0;
        // Samples for the other pin end the wait only if this pass parsed something. For the video
        // pin, parsed 2, audio 1, video 0 returns at once; parsed 0 with the same counts goes on
        // waiting.
        if (own || (parsed > 0 && (audio > 0 || video > 0)))
            return 0;
        // Tested after the pump, so samples that already wait are still reported during a stop. An
        // empty stillRunning counts as running.
        if (stop_ || (stillRunning && !stillRunning())) {
            log(kLogError, "CAsfLoader::PrepareBuffer pin[%d] STOP", kind);
            audioReady_ = 0;
            videoReady_ = 0;
            return 0;
        }
        // The time is checked after a pump, so at least one pass is made even with a zero timeout.
        if (options_.now() - begin > options_.prepareTimeout) {
            log(kLogError, "!!! CAsfLoader::PrepareBuffer pin[%d] TIMEOUT [dwDonePaket=%d dwAudioNum=%d dwVideoNum=%d]",
                kind, static_cast<int>(parsed), static_cast<int>(audio), static_cast<int>(video));
            audioReady_ = 0;
            videoReady_ = 0;
            return -1;
        }
        // Slept without the lock, which leaves the session free for the other pin and the control
        // calls between polls.
        options_.sleep(options_.preparePoll);
    }
}

graph::ReadyCounts CAsfLoader::Pump()
{
    const PumpPass pass = pumpAndCount();
    return {pass.video, pass.audio};
}

graph::ReadyCounts CAsfLoader::ready() const
{
    return {videoReady_.load(), audioReady_.load()};
}

// Shared body of the two getters. An empty result (size 0) means no sample was ready, or the one
// taken was unusable or did not fit.
graph::SourceSample CAsfLoader::take(bool video, std::span<std::uint8_t> destination)
{
    std::atomic<std::uint32_t>& count = video ? videoReady_ : audioReady_;
    graph::SourceSample out;
    long totalLost = 0;
    int rate = 0;
    {
        std::lock_guard guard(sessionLock_);
        if (session_ && count > 0) {
            AsfSample record;
            const std::uint32_t size = video ? session_->TakeVideoSample(destination, record)
                                             : session_->TakeAudioSample(destination, record);
            // Counted down whatever the size, because the take has been spent either way.
            --count;
            // A size above the destination's is refused, so out.size never exceeds the caller's
            // buffer.
            if (size > 0 && size <= destination.size()) {
                out.size = size;
                out.startMs = record.presentationMs;
                out.endMs = record.endMs;
                out.keyFrame = record.keyFrame;
                return out;
            }
        }
        // Reached only without a usable sample; the loss figures are gathered for the log line
        // below.
        if (session_) {
            rate = session_->GetLossRate(totalLost);
            if (!video && (session_->GetState() & kStateReceiving) == 0)
                rate = 0;
        }
    }
    log(kLogError, "CAsfLoader::%s() Sample size = 0, V:%d A:%d PacketLossTotal=%ld Rate=%d",
        video ? "GetVideoSample" : "GetAudioSample", static_cast<int>(videoReady_.load()),
        static_cast<int>(audioReady_.load()), totalLost, rate);
    // Further takes of this kind skip the session until another pump counts samples again.
    count = 0;
    return out;
}

graph::SourceSample CAsfLoader::GetVideoSample(std::span<std::uint8_t> destination)
{
    return take(true, destination);
}

graph::SourceSample CAsfLoader::GetAudioSample(std::span<std::uint8_t> destination)
{
    return take(false, destination);
}

// A path begins a capture; no path, or a path given before reception has started, finishes one
// instead. Without a session there is nothing to do and the result is kOk.
int CAsfLoader::Capture(const std::optional<std::string>& path)
{
    std::lock_guard guard(sessionLock_);
    if (!session_)
        return graph::source_result::kOk;
    if (!path || !started_) {
        const int r = session_->FinishCapture();
        log(kLogError, "### CaptureFinish = %d", r);
        return r != 0 ? graph::source_result::kCaptureFailed : graph::source_result::kOk;
    }
    // A capture already running goes on into its own file; the new path is ignored.
    if (session_->GetState() & kStateCapturing)
        return graph::source_result::kOk;
    const int r = session_->BeginCapture(*path);
    log(kLogError, "### CaptureBegin(%s) = %d", path->c_str(), r);
    // The session's -2 has its own result code; other non-zero values become kCaptureFailed.
    if (r == -2)
        return graph::source_result::kCaptureFile;
    return r != 0 ? graph::source_result::kCaptureFailed : graph::source_result::kOk;
}

int CAsfLoader::Cast(int maxClients, int httpPort)
{
    std::lock_guard guard(sessionLock_);
    if (!session_)
        return graph::source_result::kOk;
    // Zero or fewer clients ends the cast. Mind the argument order below: RequestCast takes the
    // port first, this method the client count.
    if (maxClients <= 0) {
        const int r = session_->FinishCast();
        log(kLogError, "### CastFinish() = %d", r);
        return r != 0 ? graph::source_result::kCastFinishFailed : graph::source_result::kOk;
    }
    const int r = session_->RequestCast(httpPort, maxClients);
    log(kLogError, "### CastRequested(%d,%d) = %d", httpPort, maxClients, r);
    return r != 0 ? graph::source_result::kCastRequestFailed : graph::source_result::kOk;
}

int CAsfLoader::PauseCast(bool on)
{
    std::lock_guard guard(sessionLock_);
    if (session_ && (session_->GetState() & kStateCasting))
        session_->SetCastPause(on);
    return graph::source_result::kOk;
}

int CAsfLoader::GetLossRate(long& totalLost)
{
    // Cleared first, so the caller reads 0 rather than an old value when nothing is being
    // received.
    totalLost = 0;
    std::lock_guard guard(sessionLock_);
    if (session_ && (session_->GetState() & kStateReceiving))
        return session_->GetLossRate(totalLost);
    return 0;
}

int CAsfLoader::AddPauseClip(int width, int height, int rateCode, std::span<const std::uint8_t> clip)
{
    std::lock_guard guard(sessionLock_);
    if (!session_)
        return graph::source_result::kOk;
    return session_->AddPauseClip(width, height, rateCode, clip);
}

bool CAsfLoader::SendCaptureTriggerReply(int code)
{
    // The session is made and deleted on this (the control's) thread only,
    // so it outlives the answer without the lock; the answer waits for the
    // server's reply, and holding the lock that long would stall the
    // streaming threads' takes.
    AsfLoaderSession* session = nullptr;
    {
        std::lock_guard guard(sessionLock_);
        session = session_.get();
    }
    const bool ok = session && session->SendCaptureTriggerReply(code);
    log(kLogError, "### CaptureTriggerReply(%d) = %d", code, ok ? 1 : 0);
    return ok;
}

int CAsfLoader::GetCastPort() const
{
    std::lock_guard guard(sessionLock_);
    return session_ ? session_->GetCastPort() : 0;
}

void CAsfLoader::CleanUp()
{
    log(kLogStep, "CAsfLoader::CleanUp {");
    if (opened()) {
        if (started_)
            StopRTP();
        CloseRTP();
    }
    mode_ = kLoaderModeClosed;
    videoPresent_ = audioPresent_ = false;
    stop_ = false;
    started_ = false;
    totalPackets_ = 0;
    packetsParsed_ = 0;
    audioReady_ = videoReady_ = 0;
    // Only the blocks are emptied; audioInfo_ and videoInfo_ keep the last start's values.
    videoFormat_.clear();
    audioFormat_.clear();
    log(kLogStep, "} CAsfLoader::CleanUp");
}

}  // namespace stream::asf

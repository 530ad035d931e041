#pragma once
// What the ASF stream loader uses of its stream session, as an interface,
// so that the loader's codes and log lines can be driven by a scripted
// session; the real one is CRtspWrapper over the stream link
// (makeWrapperSession).

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "stream/asf/asf_header.h"
#include "stream/asf/asf_sample_queue.h"
#include "stream/asf/asf_stream_source.h"

namespace stream::asf {

// rtsp_wrapper.h is left out here: the cast's headers it brings clash with
// Qt's keywords in the control's sources.
class CRtspWrapper;
struct SessionOptions;

class AsfLoaderSession {
public:
    virtual ~AsfLoaderSession() = default;

    virtual bool OpenSession(const SessionEndpoints& endpoints) = 0;
    virtual bool close() = 0;
    virtual bool ReceiveStart(AsfStreamInfo* audio, AsfStreamInfo* video, std::uint32_t* totalPackets) = 0;
    virtual bool ReceiveStop() = 0;
    virtual std::uint32_t Pump(std::uint32_t& audioReady, std::uint32_t& videoReady) = 0;
    virtual std::uint32_t TakeVideoSample(std::span<std::uint8_t> destination, AsfSample& sample) = 0;
    virtual std::uint32_t TakeAudioSample(std::span<std::uint8_t> destination, AsfSample& sample) = 0;
    virtual int BeginCapture(const std::string& path) = 0;
    virtual int FinishCapture() = 0;
    // The cast: 0 on success.
    virtual int RequestCast(int port, int maxClients) = 0;
    virtual int FinishCast() = 0;
    virtual void SetCastPause(bool on) = 0;
    virtual int AddPauseClip(int width, int height, int rateCode, std::span<const std::uint8_t> clip) = 0;
    virtual int GetLossRate(long& totalLost) const = 0;
    virtual unsigned GetState() const = 0;
    virtual int LastError() const = 0;
    // Answers the server's capture trigger: true when it accepted the answer.
    virtual bool SendCaptureTriggerReply(int /*code*/) { return false; }
    // The HTTP port the cast listens on; 0 when none is open.
    virtual int GetCastPort() const { return 0; }
};

using LoaderSessionFactory = std::function<std::unique_ptr<AsfLoaderSession>()>;

// A session over CRtspWrapper with the given stream source.
std::unique_ptr<AsfLoaderSession> makeWrapperSession(std::unique_ptr<AsfStreamSource> source);
std::unique_ptr<AsfLoaderSession> makeWrapperSession(std::unique_ptr<AsfStreamSource> source,
                                                     const SessionOptions& options);
// The factory the control uses: CRtspWrapper over the real stream link.
LoaderSessionFactory linkSessionFactory();
// The same with the session's options (tests: a cast on loopback only).
LoaderSessionFactory linkSessionFactory(const SessionOptions& options);

}  // namespace stream::asf

/*
 * Puts a CRtspWrapper behind the AsfLoaderSession interface, so the loader depends on the
 * interface and can be given another session. The pieces nest: the callable from
 * linkSessionFactory creates a link source, makeWrapperSession hands it to a WrapperSession, and
 * that builds its wrapper over it. The session methods forward to the wrapper and return its
 * result unchanged. No locking is done here, so callers on several threads must arrange their own.
 */
#include "stream/asf/asf_loader_session.h"

#include "stream/asf/rtsp_link_source.h"
#include "stream/asf/rtsp_wrapper.h"

namespace stream::asf {

namespace {

class WrapperSession final : public AsfLoaderSession {
public:
    WrapperSession(std::unique_ptr<AsfStreamSource> source, const SessionOptions& options)
        : wrapper_(std::move(source), options)
    {
    }

    bool OpenSession(const SessionEndpoints& endpoints) override { return wrapper_.OpenSession(endpoints); }
    bool close() override { return wrapper_.close(); }
    bool ReceiveStart(AsfStreamInfo* audio, AsfStreamInfo* video, std::uint32_t* totalPackets) override
    {
        return wrapper_.ReceiveStart(audio, video, totalPackets);
    }
    bool ReceiveStop() override { return wrapper_.ReceiveStop(); }
    std::uint32_t Pump(std::uint32_t& audioReady, std::uint32_t& videoReady) override
    {
        return wrapper_.Pump(audioReady, videoReady);
    }
    std::uint32_t TakeVideoSample(std::span<std::uint8_t> destination, AsfSample& sample) override
    {
        // The wrapper's third argument is fixed to false here and in the audio take; the interface
        // has no parameter for it, so loader code cannot choose it.
        return wrapper_.TakeVideoSample(destination, sample, false);
    }
    std::uint32_t TakeAudioSample(std::span<std::uint8_t> destination, AsfSample& sample) override
    {
        return wrapper_.TakeAudioSample(destination, sample, false);
    }
    int BeginCapture(const std::string& path) override { return wrapper_.BeginCapture(path); }
    int FinishCapture() override { return wrapper_.FinishCapture(); }
    int RequestCast(int port, int maxClients) override { return wrapper_.RequestCast(port, maxClients); }
    int FinishCast() override { return wrapper_.FinishCast(); }
    void SetCastPause(bool on) override { wrapper_.SetCastPause(on); }
    int AddPauseClip(int width, int height, int rateCode, std::span<const std::uint8_t> clip) override
    {
        return wrapper_.AddPauseClip(width, height, rateCode, clip);
    }
    int GetLossRate(long& totalLost) const override { return wrapper_.GetLossRate(totalLost); }
    unsigned GetState() const override { return wrapper_.GetState(); }
    int LastError() const override { return wrapper_.LastError(); }
    bool SendCaptureTriggerReply(int code) override { return wrapper_.SendCaptureTriggerReply(code); }
    int GetCastPort() const override { return wrapper_.GetCastPort(); }

private:
    // Held by value, so the wrapper lives exactly as long as this session.
    CRtspWrapper wrapper_;
};

}  // namespace

std::unique_ptr<AsfLoaderSession> makeWrapperSession(std::unique_ptr<AsfStreamSource> source)
{
    return makeWrapperSession(std::move(source), SessionOptions{});
}

// Takes ownership of the source, which passes through the session into the wrapper; the caller's
// pointer is null afterwards.
std::unique_ptr<AsfLoaderSession> makeWrapperSession(std::unique_ptr<AsfStreamSource> source,
                                                     const SessionOptions& options)
{
    return std::make_unique<WrapperSession>(std::move(source), options);
}

LoaderSessionFactory linkSessionFactory()
{
    return linkSessionFactory(SessionOptions{});
}

LoaderSessionFactory linkSessionFactory(const SessionOptions& options)
{
    // The options are captured by copy, so the callable may outlive the reference it was made
    // from. The source is created inside the call, not with the factory, so each open gets a new
    // source and session instead of reusing closed ones.
    return [options] { return makeWrapperSession(std::make_unique<RtspLinkSource>(), options); };
}

}  // namespace stream::asf

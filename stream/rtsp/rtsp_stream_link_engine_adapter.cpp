/*
 * Wraps a CRtspComm behind the link's StreamLinkEngine interface. Each call of the factory builds
 * one RtspCommEngine, whose constructor hands the engine the shared socket slots and a LinkSignals
 * object before startThread() can run. From then on the link's calls go down to comm_, while the
 * engine's signals, polls and waits go through LinkSignals to the link's events.
 */
#include "stream/rtsp/rtsp_stream_link_engine_adapter.h"

#include "stream/rtsp/rtsp_comm.h"

namespace stream::rtsp {

namespace {

// The engine's view of the link events.
class LinkSignals final : public RtspLinkSignals {
public:
    explicit LinkSignals(LinkEvents& events) : events_(events) {}
    void signalReceiveStart() override { events_.receiveStart.set(); }
    void signalReceiverStop() override { events_.receiverStop.set(); }
    bool takeDataEnded() override { return events_.dataEnded.tryWait(); }
    bool takeDataTimeout() override { return events_.dataTimeout.tryWait(); }
    bool waitReceiverFinished(std::chrono::milliseconds timeout, const std::stop_token& stop) override
    {
        return events_.receiverFinished.waitFor(timeout, stop);
    }

private:
    // Held by reference, so the LinkEvents must outlive the engine.
    LinkEvents& events_;
};

class RtspCommEngine final : public StreamLinkEngine {
public:
    RtspCommEngine(SocketSlots& socketSlots, LinkEvents& events, const MonotonicClock& clock,
                   const std::filesystem::path& iniFolder)
        : signals_(events), comm_(clock)
    {
        comm_.SetSharedSockets(&socketSlots);
        comm_.SetLinkSignals(&signals_);
        if (!iniFolder.empty())
            comm_.SetIniFolder(iniFolder);
    }

    bool startThread() override
    {
        comm_.SetPriority(-1);  // below normal, applied as the thread starts
        return comm_.Start();
    }
    void setNotify(platform::TargetId window, unsigned message) override { comm_.SetNotify(window, message); }

    bool Connect(const std::string& serverAddress, std::uint16_t serverPort, std::uint16_t localRtspPort,
                 std::uint16_t localRtpPort, std::span<char> hostName) override
    {
        // An empty span may still have a non-null data(), so it is passed on as a null pointer
        // with length 0.
        return comm_.Connect(serverAddress, serverPort, localRtspPort, localRtpPort,
                             hostName.empty() ? nullptr : hostName.data(), hostName.size());
    }
    bool Play() override { return comm_.Play(); }
    bool Pause() override { return comm_.Pause(); }
    bool Close() override { return comm_.Close(); }
    bool SendCaptureTriggerReturnCode(int code) override { return comm_.SendCaptureTriggerReturnCode(code); }

    // The cast relies on GetSessionState() numbering its states as EngineSession does: 0 Init, 1
    // Ready, 2 Playing.
    EngineSession sessionState() const override { return static_cast<EngineSession>(comm_.GetSessionState()); }
    int resultCode() const override { return comm_.GetResultCode(); }

private:
    // Must stay declared before comm_, which is given a pointer to it: members are destroyed in
    // reverse order, so signals_ is still there while comm_ is torn down.
    LinkSignals signals_;
    CRtspComm comm_;
};

}  // namespace

StreamLinkEngineFactory rtspCommEngineFactory(const MonotonicClock& clock, std::filesystem::path iniFolder)
{
    return [&clock, iniFolder = std::move(iniFolder)](SocketSlots& socketSlots, LinkEvents& events) {
        return std::unique_ptr<StreamLinkEngine>(new RtspCommEngine(socketSlots, events, clock, iniFolder));
    };
}

}  // namespace stream::rtsp

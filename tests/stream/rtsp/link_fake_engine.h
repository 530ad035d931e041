#pragma once
// A stand-in for the RTSP client engine that the link tests drive: it keeps
// the engine's session states and result codes, opens a real loopback RTP
// socket into slot 1 on Connect, and plays its part of the link events as
// the engine does (receive-start before PLAY; receiver-stop and the wait for
// receiver-finished on PAUSE; data-ended and data-timeout polled while
// Playing). Hooks stand for the server: they start and pause the simulated
// stream server's RTP sender.

#include "receive_fixture.h"

#include "stream/rtsp/rtsp_stream_link.h"
#include "stream/rtsp/rtsp_stream_link_engine.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace rtsptest {

struct FakeEngineScript {
    bool connectOk = true;
    int connectFailure = 10061;  // the result code of a failed connect
    bool playOk = true;
    bool replyOk = true;
    // The server's side: PLAY with the client's RTP port, PAUSE (asked by
    // the link, or sent by the engine after data-timeout).
    std::function<void(std::uint16_t rtpPort)> onPlay;
    std::function<void()> onPause;
};

class FakeEngine final : public stream::rtsp::StreamLinkEngine {
public:
    using Session = stream::rtsp::EngineSession;

    FakeEngine(stream::rtsp::SocketSlots& socketSlots, stream::rtsp::LinkEvents& events, FakeEngineScript& script)
        : slots_(socketSlots), events_(events), script_(script)
    {
    }
    ~FakeEngine() override
    {
        if (thread_.joinable()) {
            thread_.request_stop();
            thread_.join();
        }
        closeSockets();
    }

    bool startThread() override
    {
        thread_ = std::jthread([this](std::stop_token stop) {
            while (!stop.stop_requested()) {
                pollLinkEvents();
                std::this_thread::sleep_for(5ms);
            }
        });
        return true;
    }
    void setNotify(platform::TargetId, unsigned) override {}

    bool Connect(const std::string&, std::uint16_t, std::uint16_t, std::uint16_t, std::span<char> hostName) override
    {
        std::lock_guard lock(mutex_);
        ++connects;
        if (!script_.connectOk) {
            result_ = script_.connectFailure;
            return false;
        }
        slots_[stream::rtsp::kRtpSocketSlot].store(loopbackUdpSocket());
        const std::string name = "sim-host";
        if (!hostName.empty()) {
            const std::size_t n = std::min(hostName.size() - 1, name.size());
            std::copy_n(name.begin(), n, hostName.begin());
            hostName[n] = '\0';
        }
        session_ = Session::Ready;
        return true;
    }
    bool Play() override
    {
        std::lock_guard lock(mutex_);
        if (session_ == Session::Init || !script_.playOk) {
            result_ = 301;
            return false;
        }
        events_.receiveStart.set();
        if (script_.onPlay)
            script_.onPlay(localPortOf(slots_[stream::rtsp::kRtpSocketSlot].load()));
        session_ = Session::Playing;
        return true;
    }
    bool Pause() override
    {
        std::lock_guard lock(mutex_);
        if (session_ != Session::Playing)
            return false;
        if (script_.onPause)
            script_.onPause();
        events_.receiverStop.set();
        result_ = events_.receiverFinished.waitFor(15000ms) ? 400 : 401;
        session_ = Session::Ready;
        ++pauses;
        return true;
    }
    bool Close() override
    {
        std::lock_guard lock(mutex_);
        ++closes;
        closeSockets();
        session_ = Session::Init;
        result_ = 200;
        return true;
    }
    bool SendCaptureTriggerReturnCode(int code) override
    {
        std::lock_guard lock(mutex_);
        lastReply = code;
        return script_.replyOk;
    }
    Session sessionState() const override
    {
        std::lock_guard lock(mutex_);
        return session_;
    }
    int resultCode() const override
    {
        std::lock_guard lock(mutex_);
        return result_;
    }

    // Puts the engine into a state without the steps that lead there.
    void force(Session session)
    {
        std::lock_guard lock(mutex_);
        session_ = session;
    }

    std::atomic<int> connects{0};
    std::atomic<int> closes{0};
    std::atomic<int> pauses{0};
    std::atomic<int> timeoutPauses{0};
    std::atomic<int> dataEnds{0};
    std::atomic<int> lastReply{-1};

private:
    void pollLinkEvents()
    {
        std::lock_guard lock(mutex_);
        const bool ended = events_.dataEnded.tryWait();
        const bool timedOut = events_.dataTimeout.tryWait();
        if (session_ != Session::Playing)
            return;
        if (ended) {
            events_.receiverFinished.waitFor(15000ms);
            result_ = 401;
            session_ = Session::Ready;
            ++dataEnds;
        } else if (timedOut) {
            if (script_.onPause)
                script_.onPause();
            session_ = Session::Ready;
            ++timeoutPauses;
        }
    }
    void closeSockets()
    {
        for (auto& slot : slots_) {
            const int fd = slot.exchange(-1);
            if (fd >= 0)
                ::close(fd);
        }
    }

    stream::rtsp::SocketSlots& slots_;
    stream::rtsp::LinkEvents& events_;
    FakeEngineScript& script_;
    mutable std::mutex mutex_;
    Session session_ = Session::Init;
    int result_ = 0;
    std::jthread thread_;
};

// A link on a fake engine. Its UDP receiver's deadlines run on the steady
// clock, or with manualClock on `clock`, which only the test moves.
struct LinkHarness {
    explicit LinkHarness(bool manualClock = false)
        : link(
              [this](stream::rtsp::SocketSlots& socketSlots, stream::rtsp::LinkEvents& events) {
                  auto made = std::make_unique<FakeEngine>(socketSlots, events, script);
                  engine = made.get();
                  return made;
              },
              manualClock ? static_cast<const stream::rtsp::MonotonicClock&>(clock)
                          : stream::rtsp::MonotonicClock::steady())
    {
    }

    FakeEngineScript script;
    stream::rtsp::ManualClock clock;
    NoticeLog log;
    FakeEngine* engine = nullptr;
    stream::rtsp::RtspStreamLink link;

    bool open()
    {
        std::array<char, 64> host{};
        return link.Open("127.0.0.1", log.id(), NoticeLog::kMessage, 554, 0, 0, host);
    }
    bool waitReceiversWaiting(std::chrono::milliseconds timeout = 20000ms)
    {
        return kdtest::waitFor(
            [&] { return link.udpReceiver().isWaiting() && link.rtpReceiver().isWaiting(); }, timeout);
    }
};

}  // namespace rtsptest

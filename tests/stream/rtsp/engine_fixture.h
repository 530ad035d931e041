#pragma once
// Shared set-up of the engine tests: the simulated stream server's RTSP side
// on a free loopback port, the engine on a fake clock with a stand-in for
// the stream link's events, and a message target that collects notices.
// Operations run on a helper thread while the test thread pumps the event
// loop, as the control's window thread would.

#include "platform/window/message_target.h"
#include "stream/rtsp/rtsp_comm.h"
#include "test_support.h"
#include "tools/camsim/streamserver/rtsp_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace enginetest {

using namespace std::chrono_literals;
using namespace stream::rtsp;
namespace sim = camsim::streamserver;

inline constexpr unsigned kNotifyMessage = platform::kWmApp + 1;
inline constexpr std::uint32_t kSession = 20240611;

// The stream link's events as the engine sees them.
class FakeLink final : public RtspLinkSignals {
public:
    std::atomic<int> receiveStarts{0};
    std::atomic<int> receiverStops{0};
    std::atomic<int> finishedWaits{0};
    std::atomic<bool> dataEnded{false};
    std::atomic<bool> dataTimeout{false};
    std::atomic<bool> receiverFinishes{true};

    void signalReceiveStart() override { ++receiveStarts; }
    void signalReceiverStop() override { ++receiverStops; }
    bool takeDataEnded() override { return dataEnded.exchange(false); }
    bool takeDataTimeout() override { return dataTimeout.exchange(false); }
    bool waitReceiverFinished(std::chrono::milliseconds, const std::stop_token&) override
    {
        ++finishedWaits;
        return receiverFinishes.load();
    }
};

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        notify_ = std::make_unique<platform::MessageTarget>();
        notify_->setHandler(kNotifyMessage, [this](platform::WParam w, platform::LParam) {
            notices.push_back(static_cast<int>(w));
            return platform::LParam(0);
        });
        ASSERT_TRUE(server.start()) << server.lastError();
        engine = std::make_unique<CRtspComm>(clock);
        engine->SetIniFolder(iniFolder.path());
        engine->SetSharedSockets(&socketSlots);
        engine->SetLinkSignals(&link);
        engine->SetNotify(notify_->id(), kNotifyMessage);
        ASSERT_TRUE(engine->Start());
        ASSERT_TRUE(waitUntil([&] { return engine->Initialised(); }));
    }

    void TearDown() override
    {
        engine.reset();
        server.stop();
    }

    static bool waitUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit = 10s)
    {
        return kdtest::waitFor(pred, limit);
    }

    // Runs op on a helper thread, pumping events until it ends; once the
    // server has received `requests` requests (when given), the clock moves
    // past the 20 s deadline.
    template <typename Op>
    auto run(Op op, std::size_t requestsBeforeDeadline = 0)
    {
        auto result = std::async(std::launch::async, op);
        if (requestsBeforeDeadline > 0) {
            EXPECT_TRUE(server.waitForRequests(requestsBeforeDeadline, 10s));
            kdtest::pumpEvents(60ms);  // the engine reads what came back
            clock.advance(21s);
        }
        if (!waitUntil([&] { return result.wait_for(0ms) == std::future_status::ready; }, 40s))
            kdtest::failStuck("the operation did not end within 40 s");
        kdtest::pumpEvents(20ms);  // notices posted just before the end
        return result.get();
    }

    bool connect(std::size_t requestsBeforeDeadline = 0, char* hostName = nullptr, std::size_t hostNameSize = 0)
    {
        return run([&] { return engine->Connect("127.0.0.1", server.port(), 0, 0, hostName, hostNameSize); },
                   requestsBeforeDeadline);
    }

    std::vector<std::string> requestBytes() const
    {
        std::vector<std::string> out;
        for (const sim::WireMessage& m : server.requests())
            out.push_back(m.bytes);
        return out;
    }

    std::vector<std::string> methods() const
    {
        std::vector<std::string> out;
        for (const sim::WireMessage& m : server.requests())
            out.push_back(m.method);
        return out;
    }

    std::string streamUrl() const { return "rtsp://127.0.0.1:" + std::to_string(server.port()) + "/rtsp.asf"; }

    ManualClock clock;
    sim::RtspServer server{sim::RtspServerOptions{.sessionId = kSession}};
    FakeLink link;
    SocketSlots socketSlots{-1, -1};
    kdtest::TempDir iniFolder;
    std::unique_ptr<CRtspComm> engine;
    std::vector<int> notices;

private:
    std::unique_ptr<platform::MessageTarget> notify_;
};

}  // namespace enginetest

#pragma once
// Shared set-up for the stream tests: a private program folder (for the
// dump file), the camera's RTSP client and RTP receiver as a control holds
// them, and the start and stop of a stream in the order the controls run
// them.

#include "lumo/camera/camera_rtp_receiver.h"
#include "lumo/camera/camera_rtsp_client.h"
#include "platform/paths/paths.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace rtsptest {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

inline constexpr std::string_view kStream = "rtsp.mpg";

class StreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("KDM5U_HOME", home_.path().c_str(), 1);
        platform::paths::resetForTests();
    }

    void TearDown() override
    {
        receiver.reset();
        client.reset();
        ::unsetenv("KDM5U_HOME");
        platform::paths::resetForTests();
    }

    lumo::CameraRtspClient& makeClient(lumo::RtspDialect dialect = lumo::RtspDialect::CameraControl,
                                       int replyTimeoutMs = 2000)
    {
        client = std::make_unique<lumo::CameraRtspClient>(dialect, "streamtest");
        client->setCloseWaits(0ms, 0ms);
        client->SetReplyTimeout(replyTimeoutMs);
        receiver = std::make_unique<lumo::CameraRtpReceiver>("streamtest");
        return *client;
    }

    // The start of a stream as the controls run it: connect, DESCRIBE, open
    // the receive socket (on a port the system chooses), SETUP asking for
    // that port, start the worker, PLAY. The first failing result, or 0;
    // `session` keeps the session id.
    int startStream(const std::string& address, std::uint16_t port)
    {
        if (!client)
            makeClient();
        if (const int r = client->RtspConnect(address, port); r != 0 && r != lumo::kRtspAlreadyConnected)
            return r;
        const std::string a = client->addressText();
        const std::string p = client->portText();
        if (const int r = client->RtspDescribe(a, p, kStream, &sdp))
            return r;
        if (const int r = receiver->OpenReceiveSocket(a, p, "0"))
            return r;
        lumo::RtspSetupResult setup;
        const std::optional<std::string_view> sessionText =
            client->dialect() == lumo::RtspDialect::CameraControl ? std::optional<std::string_view>(session)
                                                                   : std::nullopt;
        if (const int r = client->RtspSetup(a, p, kStream, "0", sessionText, receiver->localPort(), setup)) {
            receiver->CloseReceiveSocket();
            return r;
        }
        session = setup.session;
        serverPort = setup.serverPort;
        receiver->StartReceiveThread(true);
        return client->RtspPlay(a, p, kStream, session);
    }

    // TEARDOWN (its result), then the receiver's stop and close and the
    // disconnect.
    int stopStream()
    {
        const int teardown = client->RtspTeardown(client->addressText(), client->portText(), kStream, session);
        receiver->StopReceiveThread();
        receiver->CloseReceiveSocket();
        client->RtspDisconnect();
        return teardown;
    }

    bool waitForDatagrams(std::uint64_t count, std::chrono::milliseconds timeout = 10s)
    {
        return kdtest::waitFor([&] { return receiver->datagramsReceived() >= count; }, timeout);
    }

    Bytes dump() const
    {
        const std::string bytes = kdtest::readFile(home_.path() / "unko.b");
        return Bytes(bytes.begin(), bytes.end());
    }
    std::filesystem::path dumpFile() const { return home_.path() / "unko.b"; }
    const std::filesystem::path& home() const { return home_.path(); }

    std::unique_ptr<lumo::CameraRtspClient> client;
    std::unique_ptr<lumo::CameraRtpReceiver> receiver;
    std::string session;
    std::string serverPort;
    std::string sdp;

private:
    kdtest::TempDir home_;
};

inline Bytes concatenated(const std::vector<Bytes>& parts, std::size_t count)
{
    Bytes out;
    for (std::size_t i = 0; i < count && i < parts.size(); ++i)
        out.insert(out.end(), parts[i].begin(), parts[i].end());
    return out;
}

}  // namespace rtsptest

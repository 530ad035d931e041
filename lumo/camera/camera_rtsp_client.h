#pragma once
// The camera RTSP client: one TCP connection to a type-11 camera's RTSP port
// and the four requests DESCRIBE, SETUP, PLAY and TEARDOWN of its MPEG-4
// stream. Both controls carry it (RtspDialect picks the request texts and the
// refusal codes); each control owns one for its lifetime.
//
// The client runs on the calling thread (the GUI thread) and blocks it for
// one request at most: the connect waits the larger of the reply time-out
// and kMinConnectTimeoutMs; a request waits at most the reply time-out for
// each part of its reply and at most kReplyDeadlineFactor reply time-outs
// for the whole of it.
//
// Replies are read whole, body included, so that the connection stays in
// step: a reply whose CSeq is lower than the request's is a late reply to an
// earlier request and is skipped; a reply without CSeq is taken as the
// answer. A body that does not arrive in time is dropped when it does; of a
// longer body than the reader keeps, the beginning is handed out. A reply
// that does not end within the whole reply's wait fails with -54.

#include "lumo/camera/rtsp_dialect.h"
#include "lumo/camera/rtsp_reply.h"
#include "platform/net/io_result.h"
#include "platform/net/tcp_socket.h"
#include "platform/window/message_target.h"
#include "platform/window/target_list.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumo {

// What a SETUP reply gives: the Session id, whole, and the server's ports
// ("6972-6973"); both empty when the reply has none.
struct RtspSetupResult {
    std::string session;
    std::string serverPort;
};

class CameraRtspClient {
public:
    static constexpr int kInitialReplyTimeoutMs = 500;
    static constexpr int kMinConnectTimeoutMs = 2000;
    static constexpr int kReplyDeadlineFactor = 4;
    // The cameras expect a pause before the connection closes (after a
    // TEARDOWN) and after it closes (before a new connection).
    static constexpr std::chrono::milliseconds kWaitBeforeClose{200};
    static constexpr std::chrono::milliseconds kWaitAfterClose{1000};

    // The instance tag is kept with the client; the client names no
    // operating-system object with it.
    CameraRtspClient(RtspDialect dialect, std::string instanceTag);
    ~CameraRtspClient();
    CameraRtspClient(const CameraRtspClient&) = delete;
    CameraRtspClient& operator=(const CameraRtspClient&) = delete;

    // Control windows registered with the client. AddClient refuses 0 and a
    // target already listed; RemoveClient is false for one not listed.
    bool AddClient(platform::TargetId client);
    bool RemoveClient(platform::TargetId client);

    // 0 connected; -50 already connected; -41 when the address text (read
    // as the channel opening reads it: 192.168.000.010 is 192.168.0.10)
    // names no address or the port is outside 1..65535; -43 when the
    // connection fails or does not come within the connect time-out.
    int RtspConnect(std::string_view addressText, int port);
    // Waits kWaitBeforeClose; -51 when not connected; else closes, waits
    // kWaitAfterClose and returns 0.
    int RtspDisconnect();
    bool isConnected() const { return connected_; }

    // The texts that RtspConnect kept: the dotted address and the port.
    // Callers pass them back as the address and port of the requests.
    const std::string& addressText() const { return address_; }
    const std::string& portText() const { return portText_; }

    // The requests. Each returns 0, -1 when not connected or an address,
    // port or stream text is empty or holds a blank or control character,
    // or the codes of RtspCode and rtspStatusResult.
    //
    // DESCRIBE: on success the reply body (the SDP text) goes to *sdp when
    // one was received.
    int RtspDescribe(std::string_view address, std::string_view port, std::string_view stream,
                     std::string* sdp = nullptr);
    // SETUP asking for the client ports clientRtpPort and clientRtpPort + 1:
    // pass the port the RTP receive socket is bound to. The camera control
    // passes its session text (empty on the first start); see
    // rtspSetupRequest for streamId and session. On success `result` holds
    // the reply's session id and server ports.
    int RtspSetup(std::string_view address, std::string_view port, std::string_view stream,
                  std::string_view streamId, std::optional<std::string_view> session,
                  std::uint16_t clientRtpPort, RtspSetupResult& result);
    // PLAY: on success the reply body, if any, goes to *body.
    int RtspPlay(std::string_view address, std::string_view port, std::string_view stream,
                 std::string_view session, std::string* body = nullptr);
    int RtspTeardown(std::string_view address, std::string_view port, std::string_view stream,
                     std::string_view session);

    int GetReplyTimeout() const { return replyTimeoutMs_; }
    // Values below 1 ms count as 1 ms.
    void SetReplyTimeout(int ms);

    // The control's password; no request carries it.
    void UpdateCredentials(std::string_view password);

    RtspDialect dialect() const { return dialect_; }
    const std::string& instanceTag() const { return instanceTag_; }
    // The CSeq of the next request: 1 for a new client, one more after
    // every request (a failed one too), across connections.
    std::uint32_t nextCSeq() const { return cseq_; }
    // The last reply read as the answer to a request, for diagnostics.
    const RtspReply& lastReply() const { return lastReply_; }
    // Late replies to earlier requests that were skipped.
    std::uint64_t staleReplies() const { return staleReplies_; }

    // The pauses of RtspDisconnect (tests shorten them).
    void setCloseWaits(std::chrono::milliseconds before, std::chrono::milliseconds after);

private:
    using Clock = std::chrono::steady_clock;
    using RequestText = std::function<std::string(std::uint32_t cseq)>;

    int checkTarget(std::string_view address, std::string_view port, std::string_view stream) const;
    // Sends the request made for the next CSeq and reads its reply.
    int transact(std::string_view method, const RequestText& request, RtspReply& reply);
    int readReply(std::uint32_t cseq, RtspReply& reply);
    // Drops body bytes of an earlier reply that came late.
    void dropLateBody();
    int failure(const platform::net::IoResult& io) const;

    const RtspDialect dialect_;
    const std::string instanceTag_;

    platform::TargetList clients_;

    bool connected_ = false;
    int replyTimeoutMs_ = kInitialReplyTimeoutMs;
    platform::net::TcpSocket socket_;
    std::string address_;
    std::string portText_;
    std::uint32_t cseq_ = 1;
    std::string credentials_;

    std::vector<std::uint8_t> received_;  // received, not yet read
    std::size_t lateBody_ = 0;             // body bytes of an earlier reply still to drop
    RtspReply lastReply_;
    std::uint64_t staleReplies_ = 0;
    std::chrono::milliseconds waitBeforeClose_ = kWaitBeforeClose;
    std::chrono::milliseconds waitAfterClose_ = kWaitAfterClose;
};

}  // namespace lumo

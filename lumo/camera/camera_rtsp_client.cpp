/*
 * Runs blocking RTSP requests one at a time over a single TCP connection. Each request method
 * checks its texts, then transact numbers and sends the request, and readReply collects bytes in
 * received_ until the matching reply is complete. received_ and lateBody_ outlive a request, so
 * that what is left of one reply is not mistaken for the next. RtspConnect has to succeed before
 * any request; connecting and disconnecting clear both, while the CSeq runs on.
 */
#include "lumo/camera/camera_rtsp_client.h"

#include "lumo/camera/address_text.h"
#include "lumo/camera/rtsp_requests.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <thread>

namespace lumo {

namespace {

using std::chrono::milliseconds;
using platform::net::IoStatus;

constexpr std::array<std::string_view, 6> kMethods{"OPTIONS", "DESCRIBE", "SETUP", "PLAY", "PAUSE", "TEARDOWN"};
constexpr std::size_t kReceiveChunk = 4096;

}  // namespace

CameraRtspClient::CameraRtspClient(RtspDialect dialect, std::string instanceTag)
    : dialect_(dialect), instanceTag_(std::move(instanceTag))
{
}

CameraRtspClient::~CameraRtspClient()
{
    std::fill(credentials_.begin(), credentials_.end(), '\0');
}

bool CameraRtspClient::AddClient(platform::TargetId client)
{
    return clients_.add(client);
}

bool CameraRtspClient::RemoveClient(platform::TargetId client)
{
    return clients_.remove(client);
}

void CameraRtspClient::SetReplyTimeout(int ms)
{
    // With 0 the deadline in readReply would have passed at once, and no fresh bytes would be
    // received for any request.
    replyTimeoutMs_ = std::max(ms, 1);
}

void CameraRtspClient::UpdateCredentials(std::string_view password)
{
    std::fill(credentials_.begin(), credentials_.end(), '\0');
    credentials_.assign(password);
}

void CameraRtspClient::setCloseWaits(milliseconds before, milliseconds after)
{
    waitBeforeClose_ = before;
    waitAfterClose_ = after;
}

int CameraRtspClient::RtspConnect(std::string_view addressText, int port)
{
    if (connected_)
        return kRtspAlreadyConnected;
    const std::string normalised = normalizeAddressText(addressText);
    const auto address = dottedQuadToAddress(normalised);
    // 0.0.0.0 names no camera; on this system it would reach the local host.
    if (!address || *address == 0 || port < 1 || port > 0xFFFF)
        return kRtspBadAddress;
    // Kept before the connect is tried, so a failed connect leaves the new texts here, while a
    // refused address or port leaves the old ones.
    address_ = normalised;
    portText_ = std::to_string(port);

    // The default of 500 ms is raised to 2000 ms here; a reply time-out of 3000 ms is used as it
    // is.
    const milliseconds timeout{std::max(replyTimeoutMs_, kMinConnectTimeoutMs)};
    const platform::net::IoResult result =
        socket_.connect(platform::net::Endpoint{*address, static_cast<std::uint16_t>(port)}, timeout);
    if (!result.ok())
        return kRtspConnectFailed;
    // Requests are small and each waits for its reply, so they should go out at once instead of
    // being held back to be combined.
    socket_.setNoDelay(true);
    received_.clear();
    lateBody_ = 0;
    connected_ = true;
    return kRtspOk;
}

int CameraRtspClient::RtspDisconnect()
{
    // The pause comes before the check, so a call without a connection blocks for it too.
    std::this_thread::sleep_for(waitBeforeClose_);
    if (!connected_)
        return kRtspNotConnected;
    socket_.close();
    connected_ = false;
    received_.clear();
    lateBody_ = 0;
    std::this_thread::sleep_for(waitAfterClose_);
    return kRtspOk;
}

int CameraRtspClient::checkTarget(std::string_view address, std::string_view port, std::string_view stream) const
{
    if (!connected_ || !isRequestToken(address) || !isRequestToken(port) || !isRequestToken(stream))
        return kRtspBadArgument;
    return kRtspOk;
}

int CameraRtspClient::RtspDescribe(std::string_view address, std::string_view port, std::string_view stream,
                                   std::string* sdp)
{
    if (const int bad = checkTarget(address, port, stream))
        return bad;
    const RtspTarget target{address, port, stream};
    RtspReply reply;
    const int result = transact(
        "DESCRIBE", [&](std::uint32_t cseq) { return rtspDescribeRequest(dialect_, target, cseq); }, reply);
    // An empty body leaves *sdp as the caller had it, even on success; that includes a body that
    // did not arrive in time.
    if (result == kRtspOk && sdp && !reply.body.empty())
        *sdp = std::move(reply.body);
    return result;
}

int CameraRtspClient::RtspSetup(std::string_view address, std::string_view port, std::string_view stream,
                                std::string_view streamId, std::optional<std::string_view> session,
                                std::uint16_t clientRtpPort, RtspSetupResult& result)
{
    if (const int bad = checkTarget(address, port, stream))
        return bad;
    // A session that is present, even as an empty text, selects the session check and leaves
    // streamId unchecked; only without one must streamId be a request token.
    if (session ? !isHeaderValue(*session) : !isRequestToken(streamId))
        return kRtspBadArgument;
    const RtspTarget target{address, port, stream};
    RtspReply reply;
    const int code = transact(
        "SETUP",
        [&](std::uint32_t cseq) {
            return rtspSetupRequest(dialect_, target, streamId, session, clientRtpPort, cseq);
        },
        reply);
    // A failed SETUP leaves result untouched; a successful one overwrites both texts, with empty
    // ones if the reply had none.
    if (code == kRtspOk) {
        result.session = std::move(reply.session);
        result.serverPort = std::move(reply.serverPort);
    }
    return code;
}

int CameraRtspClient::RtspPlay(std::string_view address, std::string_view port, std::string_view stream,
                               std::string_view session, std::string* body)
{
    if (const int bad = checkTarget(address, port, stream))
        return bad;
    if (!isHeaderValue(session))
        return kRtspBadArgument;
    const RtspTarget target{address, port, stream};
    RtspReply reply;
    const int result = transact(
        "PLAY", [&](std::uint32_t cseq) { return rtspPlayRequest(dialect_, target, session, cseq); }, reply);
    if (result == kRtspOk && body && !reply.body.empty())
        *body = std::move(reply.body);
    return result;
}

// Leaves the TCP connection open whatever the result; RtspDisconnect closes it.
int CameraRtspClient::RtspTeardown(std::string_view address, std::string_view port, std::string_view stream,
                                   std::string_view session)
{
    if (const int bad = checkTarget(address, port, stream))
        return bad;
    if (!isHeaderValue(session))
        return kRtspBadArgument;
    const RtspTarget target{address, port, stream};
    RtspReply reply;
    return transact(
        "TEARDOWN", [&](std::uint32_t cseq) { return rtspTeardownRequest(dialect_, target, session, cseq); },
        reply);
}

// Turns a socket result into the client's code. An error number without a code of its own is
// returned negated, so on Linux ECONNREFUSED (111) gives -111; an error without a number counts as
// a time-out.
int CameraRtspClient::failure(const platform::net::IoResult& io) const
{
    switch (io.status) {
    case IoStatus::Ok:
        return kRtspOk;
    case IoStatus::Timeout:
    case IoStatus::Closed:  // nothing more can come: as a reply that never arrives
    case IoStatus::Oversize:
        return kRtspTimeout;
    case IoStatus::Error:
        if (io.error == ECONNRESET || io.error == EPIPE)
            return kRtspReset;
        return io.error > 0 ? -io.error : kRtspTimeout;
    }
    return kRtspTimeout;
}

int CameraRtspClient::transact(std::string_view method, const RequestText& request, RtspReply& reply)
{
    if (std::find(kMethods.begin(), kMethods.end(), method) == kMethods.end())
        return kRtspUnknownMethod;
    // Used up before sending, even if the request then fails. A reply that comes after its request
    // gave up thus carries a lower CSeq than the next request, which is how readReply recognises
    // it.
    const std::uint32_t cseq = cseq_++;
    const std::string text = request(cseq);
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    const platform::net::IoResult sent = socket_.sendAll(bytes, milliseconds(replyTimeoutMs_));
    // No failure here or in readReply clears connected_; the caller decides whether to disconnect.
    if (!sent.ok())
        return failure(sent);
    return readReply(cseq, reply);
}

// The late bytes may come in several parts: with 300 to drop and 120 received, all 120 go and 180
// stay due for the next call.
void CameraRtspClient::dropLateBody()
{
    const std::size_t drop = std::min(lateBody_, received_.size());
    received_.erase(received_.begin(), received_.begin() + static_cast<std::ptrdiff_t>(drop));
    lateBody_ -= drop;
}

int CameraRtspClient::readReply(std::uint32_t cseq, RtspReply& reply)
{
    const milliseconds timeout(replyTimeoutMs_);
    // Caps the whole reply, skipped late ones included: with a 500 ms time-out each receive waits
    // up to 500 ms, but all of them together about 2000 ms.
    const Clock::time_point deadline = Clock::now() + timeout * kReplyDeadlineFactor;
    RtspReplyReader reader;
    std::vector<std::uint8_t> chunk(kReceiveChunk);
    while (true) {
        // Has to run before the reader sees the bytes, or the rest of an old body would be parsed
        // as the start of a reply.
        dropLateBody();
        if (lateBody_ == 0 && !received_.empty()) {
            const std::size_t used = reader.feed(received_);
            // Only what the reader used is removed; bytes beyond it stay for the next pass or the
            // next request.
            received_.erase(received_.begin(), received_.begin() + static_cast<std::ptrdiff_t>(used));
            if (reader.malformed()) {
                // Nothing after a broken reply can be trusted to start a
                // reply; the next request looks for a status line anew.
                received_.clear();
                return kRtspMalformed;
            }
            if (reader.done()) {
                RtspReply taken = reader.takeReply();
                // If request 6 timed out and its reply turns up while 7 is waiting, it is counted
                // and skipped, and the loop goes on with the bytes behind it. The deadline is not
                // extended.
                if (taken.cseq && *taken.cseq < cseq) {
                    ++staleReplies_;
                    reader.reset();
                    continue;
                }
                // A higher CSeq than the one just sent answers no request made so far.
                if (taken.cseq && *taken.cseq != cseq)
                    return kRtspMalformed;
                lastReply_ = taken;
                reply = std::move(taken);
                return rtspStatusResult(dialect_, reply.status);
            }
        }

        const Clock::time_point now = Clock::now();
        // Rounded up, so that a remaining 0.4 ms becomes a wait of 1 ms instead of ending the
        // reply early.
        const auto left = now >= deadline ? milliseconds(0)
                                          : std::chrono::ceil<milliseconds>(deadline - now);
        // This preset time-out stands when the deadline has passed, and leads to the same ending
        // as a receive that failed.
        platform::net::IoResult got{IoStatus::Timeout};
        if (left > milliseconds(0))
            got = socket_.receive(chunk, std::min(timeout, left));
        if (got.ok()) {
            received_.insert(received_.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got.size));
            continue;
        }
        if (reader.headRead()) {
            // The reply's head is here but its body is not: the request's
            // result stands without the body, whose bytes are dropped when
            // they come.
            lateBody_ = reader.bodyMissing();
            RtspReply taken = reader.takeReply();
            // A partly received body is discarded, so callers get no text cut short by the wait.
            taken.body.clear();
            // Unlike above, a lower CSeq is not skipped here, as the wait is already over.
            // lateBody_ stays set, so the rest of that reply's body is still dropped before the
            // next one is read.
            if (taken.cseq && *taken.cseq != cseq)
                return failure(got);
            lastReply_ = taken;
            reply = std::move(taken);
            return rtspStatusResult(dialect_, reply.status);
        }
        return failure(got);
    }
}

}  // namespace lumo

/*
 * Opens a UDP socket for one camera, either on a local port or in a multicast group, and hands on
 * only that camera's datagrams. Both openings validate their texts, set up the socket and set
 * open_ last, so a failed opening never reports itself as open.
 */
#include "lumo/camera/rtp_receive_socket.h"

#include "lumo/camera/address_text.h"
#include "lumo/camera/local_route.h"

#include <optional>

namespace lumo {

namespace {

using std::chrono::milliseconds;
using platform::net::IoStatus;

std::optional<std::uint16_t> portNumber(std::string_view text)
{
    // Five digits at most keep the value below 100000, so it cannot overflow. Leading zeros are
    // accepted: "00080" is 80.
    if (text.empty() || text.size() > 5)
        return std::nullopt;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 0xFFFF)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

}  // namespace

int RtpReceiveSocket::OpenReceiveSocket(std::string_view cameraAddress, std::string_view cameraPort,
                                        std::string_view localPort)
{
    if (open_.load())
        return kRtpAlreadyOpen;
    if (cameraAddress.empty() || cameraPort.empty())
        return kRtpBadArgument;
    const auto local = portNumber(localPort);
    if (!local)
        return kRtpBadArgument;
    // Both texts are kept before the address is checked, so a failed opening may still replace
    // them.
    cameraAddressText_ = normalizeAddressText(cameraAddress);
    cameraPortText_.assign(cameraPort);
    const auto address = dottedQuadToAddress(cameraAddressText_);
    if (!address || *address == 0)
        return kRtpBadAddress;

    if (!socket_.open())
        return kRtpNoSocket;
    if (!socket_.bind(platform::net::Endpoint{platform::net::kAny, *local})) {
        socket_.close();
        return kRtpBindFailed;
    }
    socket_.setBufferSizes(kBufferSize, kBufferSize);
    // With local port 0 only the bound socket knows the real port; the requested number is the
    // fallback.
    const auto bound = socket_.localEndpoint();
    localPort_ = bound ? bound->port : *local;
    // The port stays 0 because receiving compares addresses only.
    camera_ = platform::net::Endpoint{*address, 0};
    open_.store(true);
    return kRtpOk;
}

int RtpReceiveSocket::OpenGroupSocket(std::string_view cameraAddress, std::string_view groupAddress,
                                      std::string_view groupPort)
{
    if (open_.load())
        return kRtpAlreadyOpen;
    const auto port = portNumber(groupPort);
    if (!port || *port == 0)
        return kRtpBadArgument;
    cameraAddressText_ = normalizeAddressText(cameraAddress);
    cameraPortText_.clear();
    const auto camera = dottedQuadToAddress(cameraAddressText_);
    const auto group = dottedQuadToAddress(normalizeAddressText(groupAddress));
    if (!camera || *camera == 0 || !group || (*group >> 28) != 0xE)
        return kRtpBadAddress;

    auto fail = [this] {
        socket_.close();
        return kRtpNoSocket;
    };
    if (!socket_.open())
        return kRtpNoSocket;
    socket_.setBufferSizes(kBufferSize, kBufferSize);
    // Address reuse has to be set before the bind to have an effect on it.
    if (!socket_.setReuseAddress(true) || !socket_.bind(platform::net::Endpoint{platform::net::kAny, *port}))
        return fail();
    const std::uint32_t interfaceAddress = localAddressTowards(*camera).value_or(platform::net::kAny);
    if (!socket_.joinMulticast(*group, interfaceAddress))
        return fail();
    localPort_ = *port;
    camera_ = platform::net::Endpoint{*camera, 0};
    open_.store(true);
    return kRtpOk;
}

int RtpReceiveSocket::CloseReceiveSocket()
{
    if (!open_.load())
        return kRtpNotOpen;
    // Only the flag and the port are reset; the camera's address, its texts and the drop counts
    // stay readable.
    open_.store(false);
    socket_.close();
    localPort_ = 0;
    return kRtpOk;
}

platform::net::ReceiveResult RtpReceiveSocket::receiveFromCamera(std::span<std::uint8_t> buffer, milliseconds timeout)
{
    using Clock = std::chrono::steady_clock;
    // The deadline is fixed once, so dropped datagrams do not lengthen the wait.
    const Clock::time_point deadline = Clock::now() + timeout;
    while (true) {
        const Clock::time_point now = Clock::now();
        // Rounding up turns a remaining 0.3 ms into 1 ms; rounding down would give 0 and end the
        // wait early.
        const auto left = now >= deadline ? milliseconds(0) : std::chrono::ceil<milliseconds>(deadline - now);
        platform::net::ReceiveResult got = socket_.receiveFrom(buffer, left);
        if (got.status != IoStatus::Ok && got.status != IoStatus::Oversize)
            return got;
        // The sender is checked first, so an oversized datagram from elsewhere counts as foreign
        // only.
        if (got.from.address != camera_.address) {
            foreignDatagrams_.fetch_add(1);
        } else if (got.status == IoStatus::Oversize) {
            oversizeDatagrams_.fetch_add(1);
        } else {
            return got;
        }
        // The last try had no time left and its datagram was dropped. Ending here keeps a steady
        // stream of unwanted datagrams from holding the caller, and the result must not show the
        // dropped one's size.
        if (left == milliseconds(0)) {
            got.status = IoStatus::Timeout;
            got.size = 0;
            return got;
        }
    }
}

}  // namespace lumo

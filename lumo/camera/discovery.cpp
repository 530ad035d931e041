/*
 * Finds cameras by sending a request to a broadcast or configured address and gathering the
 * answers. searchDiscovery resolves the target once, runs the passes one after another into
 * separate buffers, then merges them in order into the caller's list. Pass buffers and list share
 * one layout: fixed-size entries packed from the front, ended by an entry whose first four bytes
 * are zero or by the end of the buffer. Both must therefore be zeroed before they are filled,
 * since counting and merging depend on that end mark.
 */
#include "lumo/camera/discovery.h"

#include "lumo/camera/local_route.h"
#include "lumo/camera/resend_window.h"
#include "lumo/camera/ticks.h"
#include "lumo/camera/wire.h"
#include "platform/net/udp_socket.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace lumo {

namespace {

constexpr std::uint16_t kCmdGetIpAdr = 15;
constexpr std::uint16_t kCmdGetMulticastAdr = 14;
constexpr std::size_t kRequestSize = 8;
constexpr std::size_t kEntryOffset = 4;
constexpr int kReceiveBufferSize = 65534;
constexpr std::chrono::milliseconds kWaitPerDatagram{10};

bool isZeroAddress(std::span<const std::uint8_t> entry)
{
    return entry[0] == 0 && entry[1] == 0 && entry[2] == 0 && entry[3] == 0;
}

std::optional<platform::net::Endpoint> parseTarget(std::string_view text)
{
    const auto colon = text.rfind(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    const std::string_view portText = text.substr(colon + 1);
    // Five digits at most keep the sum below at 99999 or less, so it cannot overflow; the range
    // check afterwards refuses 0 and values such as 65536.
    if (portText.empty() || portText.size() > 5)
        return std::nullopt;
    unsigned port = 0;
    for (const char c : portText) {
        if (c < '0' || c > '9')
            return std::nullopt;
        port = port * 10 + static_cast<unsigned>(c - '0');
    }
    if (port == 0 || port > 0xFFFF)
        return std::nullopt;
    return platform::net::Endpoint::parse(text.substr(0, colon), static_cast<std::uint16_t>(port));
}

}  // namespace

std::uint16_t discoveryCommand(DiscoveryKind kind)
{
    return kind == DiscoveryKind::Cameras ? kCmdGetIpAdr : kCmdGetMulticastAdr;
}

std::size_t discoveryEntrySize(DiscoveryKind kind)
{
    return kind == DiscoveryKind::Cameras ? 4 : 12;
}

platform::net::Endpoint discoveryTarget()
{
    if (const char* text = std::getenv(kDiscoveryTargetVariable)) {
        if (const auto target = parseTarget(text))
            return *target;
    }
    return platform::net::Endpoint{platform::net::kBroadcast, kDiscoveryPort};
}

std::optional<std::span<const std::uint8_t>> discoveryEntry(std::span<const std::uint8_t> reply,
                                                            std::uint16_t sequence, DiscoveryKind kind)
{
    const wire::Reply r(reply);
    // The result is a view into the reply's bytes, so it must be copied before that buffer
    // receives the next datagram, as discoveryPass does.
    const auto entry = r.span(kEntryOffset, discoveryEntrySize(kind));
    if (!entry || r.sequence() != sequence || isZeroAddress(*entry))
        return std::nullopt;
    return entry;
}

void mergeDiscoveryEntries(std::span<const std::uint8_t> pass, std::span<std::uint8_t> list, DiscoveryKind kind)
{
    const std::size_t size = discoveryEntrySize(kind);
    const std::size_t slotCount = list.size() / size;
    std::size_t used = countDiscoveryEntries(list, kind);
    for (std::size_t at = 0; at + size <= pass.size() && used < slotCount; at += size) {
        const auto entry = pass.subspan(at, size);
        // Passes are filled without gaps, so the first zero entry ends the pass.
        if (isZeroAddress(entry))
            break;
        bool known = false;
        // Comparing against entries added in this same call also removes repeats within one pass.
        // With 4-byte entries A, B, A and an empty list, A lands at byte 0, B at byte 4, and the
        // second A is skipped.
        for (std::size_t i = 0; i < used && !known; ++i)
            known = std::equal(entry.begin(), entry.begin() + 4, list.begin() + static_cast<std::ptrdiff_t>(i * size));
        if (known)
            continue;
        std::copy(entry.begin(), entry.end(), list.begin() + static_cast<std::ptrdiff_t>(used * size));
        ++used;
    }
}

std::size_t countDiscoveryEntries(std::span<const std::uint8_t> list, DiscoveryKind kind)
{
    const std::size_t size = discoveryEntrySize(kind);
    std::size_t count = 0;
    // The size test comes first, so subspan never reaches past the list. A 10-byte list of 4-byte
    // entries has two slots: a third would need 12 bytes.
    while ((count + 1) * size <= list.size() && !isZeroAddress(list.subspan(count * size, size)))
        ++count;
    return count;
}

int discoveryPass(CommandChannel& lockOwner, DiscoveryKind kind, std::span<std::uint8_t> pass, int windowMs,
                  const platform::net::Endpoint& target)
{
    platform::net::UdpSocket socket;
    if (!socket.open())
        return kNoSocket;
    if (!socket.setBroadcast(true))
        return kNotNonBlocking;
    socket.setBufferSizes(0, kReceiveBufferSize);

    // The asking host: the address its datagrams leave from towards the
    // destination (the address of the interface that reaches the cameras).
    const std::uint32_t self = localAddressTowards(target.address).value_or(0);
    // The low byte of the sequence is 1 and its high byte is the tick's low eight bits: tick
    // 0x1234 gives 0x123401, hence 0x3401.
    const std::uint32_t counter = (tickCount() << 8) + 1;
    const auto sequence = static_cast<std::uint16_t>(counter & 0xFFFF);
    std::vector<std::uint8_t> request(kRequestSize, 0);
    wire::putU16(request, 0, sequence);
    wire::putU16(request, 2, discoveryCommand(kind));
    request[4] = static_cast<std::uint8_t>(self >> 24);
    request[5] = static_cast<std::uint8_t>(self >> 16);
    request[6] = static_cast<std::uint8_t>(self >> 8);
    request[7] = static_cast<std::uint8_t>(self);

    // Taken only after the socket is ready, so the earlier returns have nothing to release; both
    // exits from here on release it.
    lockOwner.LockPackSemaphore(1);
    ResendWindow(0, 0, 0);
    const auto start = std::chrono::steady_clock::now();
    if (!socket.sendTo(target, request).ok()) {
        lockOwner.LockPackSemaphore(2);
        return kNoReply;
    }
    const std::size_t size = discoveryEntrySize(kind);
    std::size_t filled = 0;
    std::vector<std::uint8_t> datagram(CommandChannel::kReplyBufferSize);
    const auto window = std::chrono::milliseconds(std::max(windowMs, 0));
    while (filled + size <= pass.size()) {
        // The short wait lets the window be checked even when nothing arrives, so a pass overruns
        // it by about 10 ms at most. The check follows the receive, so a window of 0 still gets
        // one attempt.
        const platform::net::ReceiveResult got = socket.receiveFrom(datagram, kWaitPerDatagram);
        if (got.status == platform::net::IoStatus::Ok) {
            if (const auto entry = discoveryEntry(std::span(datagram.data(), got.size), sequence, kind)) {
                std::copy(entry->begin(), entry->end(), pass.begin() + static_cast<std::ptrdiff_t>(filled));
                filled += size;
            }
        }
        if (std::chrono::steady_clock::now() - start >= window)
            break;
    }
    lockOwner.LockPackSemaphore(2);
    return kOk;
}

int searchDiscovery(CommandChannel& lockOwner, DiscoveryKind kind, std::span<std::uint8_t> list, int& count,
                    int timeoutUnits)
{
    const platform::net::Endpoint target = discoveryTarget();
    std::vector<std::vector<std::uint8_t>> passes(kDiscoveryPasses, std::vector<std::uint8_t>(list.size(), 0));
    // The result is ignored because a failed pass leaves its buffer zeroed, which merges as empty.
    // With timeoutUnits 3, each pass collects for about 300 ms unless its buffer fills sooner.
    for (auto& pass : passes)
        discoveryPass(lockOwner, kind, pass, timeoutUnits * 100, target);
    std::fill(list.begin(), list.end(), std::uint8_t{0});
    for (const auto& pass : passes)
        mergeDiscoveryEntries(pass, list, kind);
    count = static_cast<int>(countDiscoveryEntries(list, kind));
    return kOk;
}

}  // namespace lumo

/*
 * Carries request and reply commands to one camera over a UDP socket, and opens and closes that
 * link. ConnectCamera checks its arguments, opens the socket, seeds the sequence counter and then
 * tries the camera with two exchanges. An exchange locks, sends, waits and may resend; a reply
 * counts only when it comes from camera_ and echoes the sequence number of the latest send. The
 * named semaphore, if a tag was given, serialises exchanges, while fieldsMutex_ guards just the
 * password and identity. Code already holding the semaphore must call sendAndAwait, not exchange.
 */
#include "lumo/camera/command_channel.h"

#include "lumo/camera/address_text.h"
#include "lumo/camera/reply_decoders.h"
#include "lumo/camera/resend_window.h"
#include "lumo/camera/ticks.h"

#include <chrono>
#include <cstring>
#include <utility>

namespace lumo {

namespace {
constexpr std::uint16_t kCmdNop = 0;
constexpr std::uint16_t kCmdGetVersion = 1;
constexpr std::uint16_t kCmdClearStartFlag = 176;
}  // namespace

CommandChannel::CommandChannel(const ChannelPolicy& policy, std::string instanceTag)
    : policy_(policy), resendWindowMs_(policy.fixedResendWindowMs)
{
    if (!instanceTag.empty()) {
        lockName_ = "Packet/" + instanceTag + "/LockPackSemaphore";
        // Initial count 1 and maximum 1 make this a mutual-exclusion lock; LockPackSemaphore later
        // reaches the same object through lockName_.
        lock_ = platform::NamedSemaphore::create(lockName_, 1, 1);
    }
}

CommandChannel::CommandChannel(ChannelKind kind, std::string instanceTag)
    : CommandChannel(channelPolicy(kind), std::move(instanceTag))
{
}

CommandChannel::~CommandChannel()
{
    // Derived objects close the channel in their own destructors, while their
    // hooks still exist; this is the last resort for the socket alone.
    closeSocket();
}

void CommandChannel::SetPasswordField(std::string_view text)
{
    setPasswordBytes(makePasswordField(text));
}

void CommandChannel::setPasswordBytes(const PasswordField& field)
{
    std::lock_guard lock(fieldsMutex_);
    password_ = field;
}

PasswordField CommandChannel::passwordBytes() const
{
    std::lock_guard lock(fieldsMutex_);
    return password_;
}

CameraIdentity CommandChannel::identity() const
{
    std::lock_guard lock(fieldsMutex_);
    return identity_;
}

void CommandChannel::setIdentity(const CameraIdentity& identity)
{
    std::lock_guard lock(fieldsMutex_);
    identity_ = identity;
}

std::uint16_t CommandChannel::NextRequestSequence()
{
    // fetch_add returns the old value, so 1 is added to get this call's own number. Only the low
    // 16 bits travel: a counter stepping from 0x0001FFFF to 0x00020000 yields sequence 0.
    const std::uint32_t value = requestCounter_.fetch_add(1) + 1;
    const auto sequence = static_cast<std::uint16_t>(value & 0xFFFF);
    currentSequence_.store(sequence);
    return sequence;
}

std::optional<platform::net::Endpoint> CommandChannel::localEndpoint() const
{
    return socket_.localEndpoint();
}

void CommandChannel::LockPackSemaphore(int mode)
{
    if (lockName_.empty())
        return;
    // Opened by name for each use, as every user of the lock does.
    platform::NamedSemaphore handle = platform::NamedSemaphore::open(lockName_);
    if (!handle.valid())
        return;
    if (mode == 1)
        handle.wait();
    else if (mode == 2)
        handle.release(1);
}

std::vector<std::uint8_t> CommandChannel::makeRequest(std::uint16_t command, bool withPassword, std::size_t totalSize) const
{
    std::vector<std::uint8_t> request(totalSize < 4 ? 4 : totalSize, 0);
    wire::putU16(request, 2, command);
    if (withPassword) {
        const PasswordField field = passwordBytes();
        wire::putBytes(request, 4, field);
    }
    return request;
}

int CommandChannel::sendWithNewSequence(std::vector<std::uint8_t>& request)
{
    if (request.size() < 4 || !socket_.isOpen())
        return kNoReply;
    // Written into the caller's buffer at every send, so a resend carries a different number and a
    // late reply to the earlier attempt no longer matches currentSequence().
    wire::putU16(request, 0, NextRequestSequence());
    return socket_.sendTo(camera_, request).ok() ? kOk : kNoReply;
}

int CommandChannel::cl_rack_ack(std::vector<std::uint8_t>& reply)
{
    using namespace std::chrono;
    reply.resize(kReplyBufferSize);
    auto deadline = steady_clock::now() + milliseconds(replyTimeout());
    while (true) {
        const auto now = steady_clock::now();
        const auto remaining = now >= deadline ? milliseconds(0) : duration_cast<milliseconds>(deadline - now);
        const platform::net::ReceiveResult r = socket_.receiveFrom(std::span(reply.data(), reply.size()), remaining);
        // The remaining time is cut to whole milliseconds, so a receive can time out early: with
        // 0.7 ms left it is asked to wait 0 ms. A time-out therefore ends the wait only once the
        // deadline has passed.
        if (r.status == platform::net::IoStatus::Timeout) {
            if (steady_clock::now() >= deadline) {
                reply.clear();
                return kNoReply;
            }
            continue;
        }
        const bool fromCamera = r.from.address == camera_.address && r.from.port == camera_.port;
        if (r.status == platform::net::IoStatus::Ok || r.status == platform::net::IoStatus::Oversize) {
            if (!fromCamera) {
                // Only the camera answers on this channel; anything else is
                // dropped without touching the wait.
                foreignDatagrams_.fetch_add(1);
                continue;
            }
        }
        if (r.status == platform::net::IoStatus::Oversize) {
            // Longer than any reply: a receive error for this wait.
            oversizeDatagrams_.fetch_add(1);
            reply.clear();
            return kNoReply;
        }
        if (r.status != platform::net::IoStatus::Ok) {
            reply.clear();
            return kNoReply;
        }
        // Cut to the received length so that decoders see only this datagram; the stale branch
        // restores the full size before receiving again.
        reply.resize(r.size);
        const auto sequence = wire::Reply(reply).sequence();
        if (!sequence || *sequence != currentSequence()) {
            // A stale reply to an earlier request: drop it, wait anew.
            deadline = steady_clock::now() + milliseconds(replyTimeout());
            reply.resize(kReplyBufferSize);
            continue;
        }
        return kOk;
    }
}

int CommandChannel::sendAndAwait(std::vector<std::uint8_t>& request, std::vector<std::uint8_t>& reply, int slot)
{
    const std::uint32_t window = resendWindowMs_;
    if (sendWithNewSequence(request) != kOk) {
        reply.clear();
        return kNoReply;
    }
    while (true) {
        if (cl_rack_ack(reply) == kOk)
            return kOk;
        // Only an answer of 1 leads to another send. The failed wait has already emptied reply, so
        // both failure returns leave it empty.
        if (ResendWindow(slot, 1, window) != 1)
            return kNoReply;
        if (sendWithNewSequence(request) != kOk)
            return kNoReply;
    }
}

int CommandChannel::exchange(std::vector<std::uint8_t>& request, std::vector<std::uint8_t>& reply)
{
    LockPackSemaphore(1);
    ResendWindow(0, 0, 0);
    const int result = sendAndAwait(request, reply, 0);
    // Recovery runs before the lock is released, so no other exchange under that lock comes in
    // between. It uses its own reply buffer and its result is ignored: the caller still gets kOk
    // and the first command's reply.
    if (result == kOk && policy_.recoversStartFlag) {
        const auto flag = wire::Reply(reply).flagWord();
        if (flag && *flag < 0)
            scmd_clear_start_flag();
    }
    LockPackSemaphore(2);
    if (result != kOk)
        reply.clear();
    return result;
}

int CommandChannel::scmd_clear_start_flag()
{
    std::vector<std::uint8_t> request = makeRequest(kCmdClearStartFlag, true, 12);
    std::vector<std::uint8_t> reply;
    // The caller's exchange already holds the lock's single count, so calling exchange here would
    // block on it. Slot 0 is set up anew for this second command.
    ResendWindow(0, 0, 0);
    if (sendAndAwait(request, reply, 0) != kOk)
        return kNoReply;
    return decodeRefusedWhenOne(wire::Reply(reply));
}

int CommandChannel::ConnectCamera(std::string_view addressText, int port)
{
    if (connected_.load())
        return kAlreadyConnected;
    if (port < 0 || port > 0xFFFF)
        return kBadArgument;

    const std::string normalised = normalizeAddressText(addressText);
    const auto address = dottedQuadToAddress(normalised);
    // 0.0.0.0 names no camera; on this system it would reach the local host.
    if (!address || *address == 0)
        return kBadAddress;

    if (!socket_.open())
        return kNoSocket;
    socket_.setBufferSizes(kSendBufferSize, kReceiveBufferSize);
    camera_ = platform::net::Endpoint{*address, static_cast<std::uint16_t>(port)};

    // lastOpenedAddress_ survives a disconnect, so reopening the same address keeps the known
    // identity, even on another port.
    if (*address != lastOpenedAddress_) {
        // Another camera: what the previous one told us about itself is void.
        setIdentity({});
        lastOpenedAddress_ = *address;
    }

    if (policy_.servesPictures) {
        frameBuffer_.reset(static_cast<std::uint8_t*>(std::calloc(kFrameBufferSize, 1)));
        if (!frameBuffer_) {
            closeSocket();
            return kNoFrameBuffer;
        }
    }

    // Seeding from the tick count makes sessions start at different numbers, so a late reply from
    // an earlier one is unlikely to match. A tick of 0x12345 gives the seed 0x1234500, and the
    // first request carries 0x4501.
    const std::uint32_t seed = tickCount() << 8;
    // Must precede the opening exchange: DisconnectCamera does nothing unless this flag is set,
    // and the failure paths below rely on it to release the socket and frame buffer.
    connected_.store(true);
    requestCounter_.store(seed);
    sessionSeed_ = seed;

    std::filesystem::path settingsFile;
    if (policy_.readsSettingsFile) {
        settingsFile = cameraSettingsPath();
        settings_ = readOpeningSettings(settingsFile, scale_);
        resendWindowMs_ = settings_.resendWindowMs;
    }
    if (policy_.servesPictures)
        onOpening();

    int result = scmd_nop();
    if (result < 0) {
        DisconnectCamera();
        return result;
    }
    scmd_get_version();
    // The stored identity decides, not the command's return value. If the version request gets no
    // usable reply, a type code kept from an earlier opening of the same address still counts; a
    // negative one closes the channel and becomes the result.
    const std::int16_t typeCode = identity().typeCode;
    if (typeCode < 0) {
        DisconnectCamera();
        return typeCode;
    }
    if (policy_.readsSettingsFile)
        settings_.speedCheck = readSpeedCheck(settingsFile);
    return kOk;
}

int CommandChannel::DisconnectCamera()
{
    if (!connected_.load())
        return kNotConnected;
    // The hook runs while the socket and frame buffer still exist. Pointers obtained from
    // frameBuffer() dangle after the reset below.
    if (policy_.servesPictures)
        onClosing();
    closeSocket();
    frameBuffer_.reset();
    connected_.store(false);
    return kOk;
}

void CommandChannel::closeSocket()
{
    socket_.close();
}

int CommandChannel::scmd_nop()
{
    std::vector<std::uint8_t> request = makeRequest(kCmdNop, false, 4);
    std::vector<std::uint8_t> reply;
    return exchange(request, reply) == kOk ? kOk : kNoReply;
}

int CommandChannel::scmd_get_version()
{
    std::vector<std::uint8_t> request = makeRequest(kCmdGetVersion, false, 4);
    std::vector<std::uint8_t> reply;
    if (exchange(request, reply) != kOk)
        return kNoReply;
    CameraIdentity id;
    // Decoded into a local first, so a reply that fails to decode leaves the stored identity as it
    // was.
    if (!decodeGetVersion(wire::Reply(reply), id))
        return kNoReply;  // too short to carry the identity
    setIdentity(id);
    return id.typeCode;
}

}  // namespace lumo

/*
 * Sends the bytes of a source as RTP datagrams over loopback UDP, from a thread of its own.
 * Starting binds or reuses a socket, resets the counters and launches the thread, which reads
 * chunks, numbers them, waits for their turn and applies the planned faults. The counters and the
 * pause flag are shared under one mutex, and one condition variable wakes both the pacing thread
 * and waiting callers. The setup, the source and the main socket are replaced only after the old
 * thread has been joined.
 */
#include "tools/camsim/streamserver/rtp_sender.h"

#include <algorithm>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace camsim::streamserver {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint8_t kVersion2 = 0x80;
constexpr std::uint8_t kExtensionBit = 0x10;
constexpr std::uint8_t kWrongPayloadType = 96;
constexpr std::size_t kUndersizeLength = 8;
constexpr std::size_t kJunkLength = 200;
// As second header byte, 0xA5 gives payload type 0x25, which is 37.
constexpr std::uint8_t kJunkByte = 0xA5;  // no version-2 header of payload type 101
constexpr std::uint16_t kPastEndExtensionWords = 100;

bool onLoopback(std::uint32_t address)
{
    return (address >> 24) == 127;
}

// Writes in network byte order over bytes that must already exist; neither this nor putU32 makes
// the buffer longer.
void putU16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t value)
{
    out[at] = static_cast<std::uint8_t>(value >> 8);
    out[at + 1] = static_cast<std::uint8_t>(value);
}

void putU32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

sockaddr_in socketAddress(std::uint32_t address, std::uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(address);
    a.sin_port = htons(port);
    return a;
}

// Returns a socket the caller has to close, or -1 with nothing left open. Port 0 lets the system
// choose a free port.
int boundSocket(std::uint32_t address, std::uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const sockaddr_in local = socketAddress(address, port);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

StreamRtpSender::~StreamRtpSender()
{
    // The thread sends through fd_, so it must have ended before the socket is closed.
    stop();
    if (fd_ >= 0)
        ::close(fd_);
}

bool StreamRtpSender::start(const RtpSendSetup& setup, std::unique_ptr<RtpByteSource> source)
{
    // Ends the previous stream first, even if the new setup is then refused.
    stop();
    if (!source || !onLoopback(setup.serverAddress) || !onLoopback(setup.clientAddress) || setup.clientPort == 0)
        return false;
    // Keeping the socket keeps the local port from one stream to the next, and a requested port of
    // 0 is content with the present one. The comparison needs the old setup_, so it stands before
    // the assignment below.
    const bool sameSocket = fd_ >= 0 && setup.serverAddress == setup_.serverAddress &&
                            (setup.serverPort == 0 || setup.serverPort == localPort());
    if (!sameSocket) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = boundSocket(setup.serverAddress, setup.serverPort);
        if (fd_ < 0)
            return false;
    }
    setup_ = setup;
    // At least 1, since a zero-length read would look like the end of the source, and at most what
    // fits into the largest datagram beside the header.
    setup_.payloadLimit = std::clamp<std::size_t>(setup.payloadLimit, 1, kStreamRtpMaxDatagram - kStreamRtpHeaderLength);
    source_ = std::move(source);
    {
        std::lock_guard lock(mutex_);
        paused_ = false;
        finished_ = false;
        sequence_ = setup.firstSequence;
        sent_ = 0;
        payloadBytes_ = 0;
    }
    // Started last, when everything run() reads is in place.
    thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
    return true;
}

// Takes hold at the thread's next wait, so a datagram already past its wait still goes out. No
// wake-up is needed, as nothing waits for the flag to become true.
void StreamRtpSender::pause()
{
    std::lock_guard lock(mutex_);
    paused_ = true;
}

void StreamRtpSender::resume()
{
    {
        std::lock_guard lock(mutex_);
        paused_ = false;
    }
    changed_.notify_all();
}

void StreamRtpSender::stop()
{
    // The stop request also ends the thread's waits on the condition variable, so join() need not
    // sit out an interval or a pause. fd_ stays open for the next start().
    if (thread_.joinable()) {
        thread_.request_stop();
        thread_.join();
    }
    if (foreignFd_ >= 0) {
        ::close(foreignFd_);
        foreignFd_ = -1;
    }
}

bool StreamRtpSender::running() const
{
    // Stays true after the stream has run dry, until stop() joins the thread; finished() tells the
    // two apart.
    return thread_.joinable();
}

bool StreamRtpSender::paused() const
{
    std::lock_guard lock(mutex_);
    return paused_;
}

std::uint16_t StreamRtpSender::localPort() const
{
    if (fd_ < 0)
        return 0;
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return 0;
    return ntohs(local.sin_port);
}

std::uint64_t StreamRtpSender::datagramsSent() const
{
    std::lock_guard lock(mutex_);
    return sent_;
}

std::uint64_t StreamRtpSender::payloadBytesSent() const
{
    std::lock_guard lock(mutex_);
    return payloadBytes_;
}

std::uint16_t StreamRtpSender::nextSequence() const
{
    std::lock_guard lock(mutex_);
    return sequence_;
}

bool StreamRtpSender::finished() const
{
    std::lock_guard lock(mutex_);
    return finished_;
}

bool StreamRtpSender::waitForDatagrams(std::uint64_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    // Returns true at once if the count is already reached, and false on timeout. Dropped
    // datagrams, failed sends and injected faults do not count.
    return changed_.wait_for(lock, timeout, [&] { return sent_ >= count; });
}

bool StreamRtpSender::waitFinished(std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    // A stream cut short by stop() does not set finished_, so this then runs into its timeout.
    return changed_.wait_for(lock, timeout, [&] { return finished_; });
}

StreamRtpSender::Datagram StreamRtpSender::makeDatagram(std::uint16_t sequence, std::span<const std::uint8_t> payload,
                                                        std::uint8_t type) const
{
    Datagram d;
    d.bytes.assign(kStreamRtpHeaderLength, 0);
    d.bytes[0] = kVersion2;
    d.bytes[1] = type;
    putU16(d.bytes, 2, sequence);
    // The timestamp follows from the sequence number at 90 ticks a step: number 10 gives 900.
    putU32(d.bytes, 4, static_cast<std::uint32_t>(sequence) * 90);
    putU32(d.bytes, 8, setup_.ssrc);
    d.bytes.insert(d.bytes.end(), payload.begin(), payload.end());
    d.payload = payload.size();
    return d;
}

bool StreamRtpSender::sendFrom(int fd, const std::vector<std::uint8_t>& bytes) const
{
    // Also covers a foreign socket that could not be bound.
    if (fd < 0)
        return false;
    const sockaddr_in to = socketAddress(setup_.clientAddress, setup_.clientPort);
    return ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) ==
           static_cast<ssize_t>(bytes.size());
}

// Sends a datagram without payload whose header extension holds one 32-bit word of value 1: four
// bytes of extension header with the length 1 at offset 14, then the word at 16. It uses up a
// sequence number but is not counted as sent.
bool StreamRtpSender::sendEndOfStream()
{
    if (fd_ < 0 || setup_.clientPort == 0)
        return false;
    std::uint16_t sequence = 0;
    {
        std::lock_guard lock(mutex_);
        sequence = sequence_++;
    }
    Datagram d = makeDatagram(sequence, {}, kStreamRtpPayloadType);
    d.bytes[0] |= kExtensionBit;
    d.bytes.resize(kStreamRtpHeaderLength + 8, 0);
    putU16(d.bytes, 14, 1);
    putU32(d.bytes, 16, 1);
    return sendFrom(fd_, d.bytes);
}

void StreamRtpSender::injectFault(const RtpFault& fault)
{
    std::uint16_t sequence = 0;
    {
        std::lock_guard lock(mutex_);
        // Borrows the next number without using it up, so the real datagram that follows carries
        // the same one and the stream shows no gap.
        sequence = sequence_;
    }
    const std::vector<std::uint8_t> filler(64, 0xEE);
    Datagram d = makeDatagram(sequence, filler, kStreamRtpPayloadType);
    switch (fault.kind) {
    case RtpFaultKind::WrongPayloadType:
        d.bytes[1] = kWrongPayloadType;
        break;
    case RtpFaultKind::WithCsrc:
        // Claims one contributing source, so the first four filler bytes are read as its
        // identifier.
        d.bytes[0] |= 0x01;
        break;
    case RtpFaultKind::Oversize:
        d.bytes.resize(kStreamRtpMaxDatagram + 1, 0xEE);
        break;
    case RtpFaultKind::Undersize:
        d.bytes.resize(kUndersizeLength);
        break;
    case RtpFaultKind::ExtensionPastEnd:
        d.bytes[0] |= kExtensionBit;
        d.bytes.resize(kStreamRtpHeaderLength + 8);
        // Claims 100 words, or 400 bytes, while 4 bytes follow the extension header.
        putU16(d.bytes, 14, kPastEndExtensionWords);
        break;
    case RtpFaultKind::Junk:
        d.bytes.assign(kJunkLength, kJunkByte);
        break;
    case RtpFaultKind::Foreign:
        d.bytes[1] = kWrongPayloadType;
        // Opened at first use and kept until stop(), so repeated foreign datagrams come from the
        // same port.
        if (foreignFd_ < 0)
            foreignFd_ = boundSocket(kForeignSenderAddress, 0);
        for (int i = 0; i < fault.count; ++i)
            sendFrom(foreignFd_, d.bytes);
        return;
    // Drop, burst, late and silence have no datagram of their own; run() handles them.
    default:
        return;
    }
    sendFrom(fd_, d.bytes);
}

bool StreamRtpSender::waitTurn(std::stop_token stop, Clock::time_point until)
{
    std::unique_lock lock(mutex_);
    // The constant false predicate keeps the notifications from send() and resume() from cutting
    // the wait short; the time or a stop request ends it. The second wait then holds for as long
    // as the stream is paused.
    changed_.wait_until(lock, stop, until, [] { return false; });
    changed_.wait(lock, stop, [this] { return !paused_; });
    return !stop.stop_requested();
}

void StreamRtpSender::run(std::stop_token stop)
{
    if (setup_.plan.nothingAfterPlay) {
        std::unique_lock lock(mutex_);
        // Stays alive without sending until stopped, so running() is true while finished() remains
        // false.
        changed_.wait(lock, stop, [] { return false; });
        return;
    }
    struct Held {
        // Index of the stream datagram after which this one goes out.
        std::uint64_t releaseAfter;
        Datagram datagram;
    };
    std::vector<Held> held;
    std::vector<std::uint8_t> chunk(setup_.payloadLimit);
    int dropLeft = 0;
    int burstLeft = 0;
    Clock::time_point due = Clock::now();

    auto send = [&](const Datagram& d) {
        // Sends without holding the mutex, so callers reading the counters are not held up by the
        // socket.
        const bool ok = sendFrom(fd_, d.bytes);
        {
            std::lock_guard lock(mutex_);
            if (ok) {
                ++sent_;
                payloadBytes_ += d.payload;
            }
        }
        changed_.notify_all();
    };

    // The index counts chunks taken from the source, dropped and held ones included. Faults
    // planned for an index act before its chunk is read, in plan order.
    for (std::uint64_t index = 0; !stop.stop_requested(); ++index) {
        std::uint64_t lateBy = 0;
        for (const RtpFault& fault : setup_.plan.faults) {
            if (fault.at != index)
                continue;
            switch (fault.kind) {
            case RtpFaultKind::Drop: dropLeft = fault.count; break;
            case RtpFaultKind::Burst: burstLeft = fault.count; break;
            // At least 1, as a delay of zero would leave the datagram in its place.
            case RtpFaultKind::Late: lateBy = static_cast<std::uint64_t>(std::max(fault.count, 1)); break;
            case RtpFaultKind::Silence:
                if (!waitTurn(stop, Clock::now() + fault.duration))
                    return;
                // Restarts the schedule, so the silence is not made up for by a rush of datagrams.
                due = Clock::now();
                break;
            default:
                injectFault(fault);
                break;
            }
        }

        const std::size_t length = source_->read(chunk);
        if (length == 0)
            break;
        std::uint16_t sequence = 0;
        {
            std::lock_guard lock(mutex_);
            // Taken before the drop and late decisions, so a dropped datagram leaves a gap in the
            // numbers and a late one arrives out of order.
            sequence = sequence_++;
        }
        Datagram d = makeDatagram(sequence, std::span<const std::uint8_t>(chunk.data(), length), kStreamRtpPayloadType);

        if (burstLeft > 0) {
            --burstLeft;
            std::unique_lock lock(mutex_);
            // A burst skips the pacing but still respects a pause.
            changed_.wait(lock, stop, [this] { return !paused_; });
            if (stop.stop_requested())
                return;
        } else {
            // Lets the schedule lag by one interval at most. With an interval of 20 ms, a last due
            // time of 100 and the clock at 500, the result is 480: this datagram goes at once and
            // the next is due at 500.
            due = std::max(due + setup_.interval, Clock::now() - setup_.interval);
            if (!waitTurn(stop, due))
                return;
        }
        if (dropLeft > 0)
            --dropLeft;
        else if (lateBy > 0)
            held.push_back(Held{index + lateBy, std::move(d)});
        else
            send(d);
        for (auto it = held.begin(); it != held.end();) {
            // Checked after the current datagram was handled: one held at index 10 and late by 2
            // follows directly behind number 12.
            if (it->releaseAfter == index) {
                send(it->datagram);
                it = held.erase(it);
            } else {
                ++it;
            }
        }
    }
    if (stop.stop_requested())
        return;
    // Datagrams whose release index lies beyond the end of the source still go out, ahead of the
    // end-of-stream mark.
    for (const Held& h : held)
        send(h.datagram);
    if (setup_.endOfStreamWhenDry)
        sendEndOfStream();
    {
        std::lock_guard lock(mutex_);
        finished_ = true;
    }
    changed_.notify_all();
}

}  // namespace camsim::streamserver

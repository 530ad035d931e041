/*
 * Receives camera datagrams on a worker thread, joins their payloads into GOVs in a ring of
 * fixed-size buffers, and posts a message to registered clients when a GOV is ready. Ownership of
 * a buffer follows its lock: the worker acquires it at a GOV start, keeps it while filling, and
 * leaves it held when it hands the buffer over. takeGov then copies the bytes and releases the
 * lock, so the thread that releases need not be the one that acquired. The socket must be open
 * before StartReceiving, and receiving must stop before the socket closes.
 */
#include "stream/camera/camera_data_receiver.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>

namespace stream::camera {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

CameraDataReceiver::CameraDataReceiver() = default;

CameraDataReceiver::~CameraDataReceiver()
{
    // The thread reads the socket and writes the buffers: it ends first.
    CloseReceiveSocket();
}

int CameraDataReceiver::OpenReceiveSocket(std::string_view cameraAddress, std::string_view cameraPort,
                                          std::string_view localPort)
{
    return socket_.OpenReceiveSocket(cameraAddress, cameraPort, localPort);
}

int CameraDataReceiver::CloseReceiveSocket()
{
    // The worker must have ended before the socket goes, since it may be inside a receive call on
    // it.
    StopReceiving();
    return socket_.CloseReceiveSocket();
}

int CameraDataReceiver::StartReceiving(int /*mode*/)
{
    if (!socket_.isOpen())
        return lumo::kRtpNotOpen;
    if (running_.load())
        return lumo::kRtpRunning;
    if (thread_.joinable())
        thread_.join();  // ended by itself after the no-data limit
    // GOVs that were posted in an earlier run but not taken still hold their locks. With no worker
    // running they can be freed here, so the new run does not find those buffers busy.
    reclaimHandedOver();
    // Set before the thread exists; set afterwards, it could overwrite the false that a quickly
    // ending thread stores.
    running_.store(true);
    thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
    return lumo::kRtpOk;
}

int CameraDataReceiver::StopReceiving()
{
    if (thread_.joinable()) {
        // The stop request is seen only between receives, so the join can last as long as one
        // receive wait.
        thread_.request_stop();
        thread_.join();
    }
    running_.store(false);
    if (!socket_.isOpen())
        return lumo::kRtpNotOpen;
    return lumo::kRtpOk;
}

void CameraDataReceiver::AddClient(platform::TargetId client)
{
    clients_.add(client);
}

void CameraDataReceiver::RemoveClient(platform::TargetId client)
{
    clients_.remove(client);
}

std::vector<std::uint8_t> CameraDataReceiver::takeGov(long number, long length)
{
    // Buffer numbers in messages start at 1: number 1 is buffers_[0], and 0 is refused.
    if (number < 1 || number > kBufferCount)
        return {};
    Buffer& buffer = buffers_[static_cast<std::size_t>(number - 1)];
    // The exchange lets one caller win. When several clients got the same message, the later ones
    // get an empty vector and do not release the lock a second time.
    if (!buffer.handedOver.exchange(false))
        return {};
    std::vector<std::uint8_t> gov;
    // A length of zero or less yields an empty result, yet the buffer is still given back below.
    if (length > 0) {
        const auto size = std::min(static_cast<std::size_t>(length), kGovBufferSize);
        gov.assign(buffer.bytes.get(), buffer.bytes.get() + size);
    }
    buffer.lock.release();
    return gov;
}

void CameraDataReceiver::reclaimHandedOver()
{
    for (Buffer& buffer : buffers_)
        if (buffer.handedOver.exchange(false))
            buffer.lock.release();
}

bool CameraDataReceiver::postToClients(unsigned msg, platform::WParam w, platform::LParam l, bool firstOnly)
{
    bool posted = false;
    for (platform::TargetId client : clients_.snapshot()) {
        if (!platform::MessageTarget::exists(client))
            continue;
        // The post comes first in the expression; the other way round, one success would
        // short-circuit the posts to the remaining clients.
        posted = platform::MessageTarget::post(client, msg, w, l) || posted;
        if (firstOnly)
            break;
    }
    return posted;
}

void CameraDataReceiver::handOver(int index, std::size_t fill)
{
    Buffer& buffer = buffers_[static_cast<std::size_t>(index)];
    if (fill == 0) {
        buffer.lock.release();
        return;
    }
    // Raised before posting, because a client may call takeGov before the post call even returns.
    buffer.handedOver.store(true);
    if (postToClients(kMsgGovReady, static_cast<platform::WParam>(index + 1), static_cast<platform::LParam>(fill),
                      false)) {
        ++govsPosted_;
        return;
    }
    // Nobody to take it: the buffer goes back to the thread.
    if (buffer.handedOver.exchange(false))
        buffer.lock.release();
}

void CameraDataReceiver::releaseHeldByThread(int& index)
{
    if (index >= 0)
        buffers_[static_cast<std::size_t>(index)].lock.release();
    index = -1;
}

void CameraDataReceiver::run(std::stop_token stop)
{
    std::vector<std::uint8_t> datagram(kGovBufferSize);
    int held = -1;  // the buffer this thread holds and fills
    std::size_t fill = 0;
    int next = 0;
    std::optional<Clock::time_point> firstEmptyPoll;

    while (!stop.stop_requested()) {
        // While a GOV is being filled, the wait is the quiet time that marks its end; otherwise it
        // polls every millisecond.
        const auto wait = held >= 0 ? std::chrono::milliseconds(quietMs_.load()) : 1ms;
        const platform::net::ReceiveResult r = socket_.receiveFromCamera(datagram, wait);
        if (!r.ok()) {
            if (r.status == platform::net::IoStatus::Oversize) {
                ++droppedDatagrams_;
                continue;
            }
            // Nothing waiting: a GOV in progress is complete (its datagrams
            // come back to back), so it goes to the GUI thread now.
            if (held >= 0) {
                handOver(held, fill);
                held = -1;
                fill = 0;
            }
            const auto now = Clock::now();
            // Measures silence from the first empty poll since the last received datagram, and
            // ends the thread once the limit is passed.
            if (!firstEmptyPoll) {
                firstEmptyPoll = now;
            } else if (now - *firstEmptyPoll > std::chrono::milliseconds(kNoDataFactor * timeoutMs_.load())) {
                postToClients(kMsgNoData, 0, 0, true);
                running_.store(false);
                return;
            }
            if (r.status != platform::net::IoStatus::Timeout)
                std::this_thread::sleep_for(1ms);  // a socket error: do not spin
            continue;
        }
        firstEmptyPoll.reset();
        const std::span<const std::uint8_t> bytes(datagram.data(), r.size);
        switch (classifyDatagram(bytes)) {
        case DatagramKind::Dropped:
            ++droppedDatagrams_;
            break;
        case DatagramKind::GovStart: {
            if (held >= 0)
                handOver(held, fill);
            held = -1;
            fill = 0;
            const int index = next;
            // Advances even if the lock below is not obtained, so the next GOV tries another
            // buffer instead of the busy one.
            next = (next + 1) % kBufferCount;
            Buffer& buffer = buffers_[static_cast<std::size_t>(index)];
            if (!buffer.lock.try_acquire_for(std::chrono::milliseconds(kLockWaitMs))) {
                ++droppedDatagrams_;  // the GUI thread still holds it
                break;
            }
            fill = bytes.size() - kRtpHeaderLength;
            std::memcpy(buffer.bytes.get(), bytes.data() + kRtpHeaderLength, fill);
            held = index;
            break;
        }
        case DatagramKind::Continuation: {
            // No GOV is open, for example after a busy buffer or an overflow, so the remainder is
            // dropped until the next start.
            if (held < 0) {
                ++droppedDatagrams_;
                break;
            }
            const std::size_t more = bytes.size() - kRtpHeaderLength;
            // With 1000 bytes held and 500 more arriving, fill becomes 1500; a sum above the
            // buffer size discards the whole GOV.
            if (fill + more > kGovBufferSize) {
                ++discardedGovs_;
                releaseHeldByThread(held);
                fill = 0;
                break;
            }
            std::memcpy(buffers_[static_cast<std::size_t>(held)].bytes.get() + fill,
                        bytes.data() + kRtpHeaderLength, more);
            fill += more;
            break;
        }
        }
    }
    // A GOV still incomplete at a stop request is abandoned, not posted.
    releaseHeldByThread(held);
    running_.store(false);
}

}  // namespace stream::camera

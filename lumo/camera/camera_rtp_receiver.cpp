/*
 * Moves the payload of a camera's datagrams from the receive socket into the dump file on a worker
 * thread. The socket has to be open before a start. A start resets the counters and the dump and
 * only then creates the worker, which has the dump to itself until a stop has joined it. Progress
 * reaches the control's thread through atomic counters.
 */
#include "lumo/camera/camera_rtp_receiver.h"

#include "lumo/camera/rtp_packet.h"
#include "platform/paths/paths.h"

#include <algorithm>

namespace lumo {

CameraRtpReceiver::CameraRtpReceiver(std::string instanceTag)
    : instanceTag_(std::move(instanceTag))
{
}

CameraRtpReceiver::~CameraRtpReceiver()
{
    CloseReceiveSocket();
}

bool CameraRtpReceiver::AddClient(platform::TargetId client)
{
    return clients_.add(client);
}

bool CameraRtpReceiver::RemoveClient(platform::TargetId client)
{
    return clients_.remove(client);
}

std::filesystem::path CameraRtpReceiver::dumpPath()
{
    return platform::paths::programFile(kDumpFileName);
}

int CameraRtpReceiver::OpenReceiveSocket(std::string_view cameraAddress, std::string_view cameraPort,
                                         std::string_view localPort)
{
    return socket_.OpenReceiveSocket(cameraAddress, cameraPort, localPort);
}

int CameraRtpReceiver::CloseReceiveSocket()
{
    if (!socket_.isOpen())
        return kRtpNotOpen;
    StopReceiveThread();
    return socket_.CloseReceiveSocket();
}

int CameraRtpReceiver::StartReceiveThread(bool continuous)
{
    if (!socket_.isOpen())
        return kRtpNotOpen;
    if (running_)
        return kRtpRunning;
    continuous_ = continuous;
    datagrams_.store(0);
    dumped_.store(0);
    dumpDropped_.store(0);
    dump_.restart(dumpPath(), dumpLimit_);
    // A plain bool is enough: the worker never touches it and watches its stop token instead.
    running_ = true;
    worker_ = std::jthread([this](std::stop_token stop) { run(stop); });
    return kRtpOk;
}

int CameraRtpReceiver::StopReceiveThread()
{
    if (!socket_.isOpen())
        return kRtpNotOpen;
    // Not joinable before the first start or after an earlier stop, so a repeated stop on an open
    // socket skips the join and still returns kRtpOk.
    if (worker_.joinable()) {
        worker_.request_stop();
        worker_.join();
    }
    dump_.close();
    running_ = false;
    return kRtpOk;
}

void CameraRtpReceiver::run(std::stop_token stop)
{
    std::vector<std::uint8_t> buffer(kReceiveBufferSize);
    while (!stop.stop_requested()) {
        const platform::net::ReceiveResult got = socket_.receiveFromCamera(buffer, kPollSlice);
        if (got.status == platform::net::IoStatus::Error) {
            // Not a wait: keep an error that repeats from spinning.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        if (!got.ok() || got.size == 0)
            continue;
        // Only the first got.size bytes belong to this datagram; the rest of the buffer can still
        // hold an earlier, longer one.
        const RtpPayload payload = rtpPayload(std::span<const std::uint8_t>(buffer.data(), got.size));
        dump_.append(payload.bytes);
        dumped_.store(dump_.written());
        dumpDropped_.store(dump_.droppedBytes());
        // Counted last: whoever sees the datagram counted finds its payload
        // in the dump and in the byte counters.
        datagrams_.fetch_add(1);
    }
}

}  // namespace lumo

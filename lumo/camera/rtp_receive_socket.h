#pragma once
// The UDP socket on which a control receives a type-11 camera's RTP stream,
// bound to the control's RtpRecvPort. Both controls use it: the camera
// control's CameraRtpReceiver and the streaming control's camera data
// receiver each own one and read it from a thread of their own.
//
// Only the camera's datagrams are taken: a datagram from any other address
// is dropped and counted.
//
// Threads: open and close on the owner's thread; receiveFromCamera on one
// reading thread. The owner stops that thread before it closes the socket.

#include "platform/net/endpoint.h"
#include "platform/net/io_result.h"
#include "platform/net/udp_socket.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace lumo {

enum RtpReceiveCode : int {
    kRtpOk = 0,
    kRtpBadAddress = -5,     // the camera address names no IPv4 address
    kRtpNoSocket = -6,
    kRtpBindFailed = -8,     // the local port cannot be bound (in use, or not allowed)
    kRtpRunning = -60,       // the receive thread runs already
    kRtpBadArgument = -100,  // an empty address or camera port, or a local port that is no port number
    kRtpNotOpen = -200,
    kRtpAlreadyOpen = -201,
};

class RtpReceiveSocket {
public:
    // Send and receive buffer sizes asked of the system.
    static constexpr int kBufferSize = 65534;

    RtpReceiveSocket() = default;
    RtpReceiveSocket(const RtpReceiveSocket&) = delete;
    RtpReceiveSocket& operator=(const RtpReceiveSocket&) = delete;

    // Opens the socket for the camera at cameraAddress (read as the channel
    // opening reads it: 192.168.000.010 is 192.168.0.10) and binds it to
    // localPort on every local address ("0": a port the system chooses).
    // 0, or -201 already open, -100, -5, -6, -8 (the socket is then closed).
    int OpenReceiveSocket(std::string_view cameraAddress, std::string_view cameraPort, std::string_view localPort);
    // Opens the socket for a camera's multicast group instead: address reuse
    // on, bound to the group's port on every local address, the group joined
    // on the interface that leads to the camera (a camera on this host: the
    // loopback interface). Only the camera's datagrams are taken, as above.
    // 0, or -201 already open, -100 a port text not in 1..65535, -5 an
    // address text that names no IPv4 address (or a group text that names
    // no multicast group), -6 the socket, bind or join failed.
    int OpenGroupSocket(std::string_view cameraAddress, std::string_view groupAddress, std::string_view groupPort);
    // 0, or -200 when not open.
    int CloseReceiveSocket();
    // The descriptor, for a read notifier (-1 when closed).
    int fd() const { return socket_.fd(); }
    bool isOpen() const { return open_.load(); }

    // The port the socket is bound to (0 when closed).
    std::uint16_t localPort() const { return localPort_; }
    // The camera's address and port texts as kept at the opening.
    const std::string& cameraAddressText() const { return cameraAddressText_; }
    const std::string& cameraPortText() const { return cameraPortText_; }
    platform::net::Endpoint camera() const { return camera_; }

    // The next datagram from the camera's address, waiting up to timeout:
    // Ok with its size and sender; Timeout when none came in time; Error.
    // Datagrams from elsewhere, and any longer than the buffer, are dropped
    // and counted while the wait goes on.
    platform::net::ReceiveResult receiveFromCamera(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout);

    std::uint64_t foreignDatagrams() const { return foreignDatagrams_.load(); }
    std::uint64_t oversizeDatagrams() const { return oversizeDatagrams_.load(); }

private:
    platform::net::UdpSocket socket_;
    std::atomic<bool> open_{false};
    platform::net::Endpoint camera_;
    std::uint16_t localPort_ = 0;
    std::string cameraAddressText_;
    std::string cameraPortText_;
    std::atomic<std::uint64_t> foreignDatagrams_{0};
    std::atomic<std::uint64_t> oversizeDatagrams_{0};
};

}  // namespace lumo

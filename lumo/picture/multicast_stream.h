#pragma once
// The live picture of a camera that pushes its frames to an IP multicast
// group (types 11, and 20 from program version 1.1, with multicast mode on):
// the group socket, the request that starts and renews the camera's sending
// (131, flag 1 and 0), and the intake of the group's datagrams into the
// frame download's assembly, delivery and status comparison.
//
// Only the camera's datagrams are taken (RtpReceiveSocket drops the rest).
// A receive error ends the stream (end code -1, EndDownloading 10) instead
// of leaving the picture frozen.
//
// Threads: everything on the control's (GUI) thread; no worker thread.

#include "lumo/camera/rtp_receive_socket.h"
#include "lumo/picture/lumo_camera.h"

#include <cstdint>
#include <string>

namespace lumo {

class MulticastStream {
public:
    // Results of ReceiveMulticast besides the count of datagrams taken.
    static constexpr int kReceiveError = -1;
    // StartMulticastStream adds this to the command's result or status.
    static constexpr int kResultBias = 30;

    explicit MulticastStream(CLumoCamera& camera) : camera_(camera) {}
    ~MulticastStream() { Close(); }
    MulticastStream(const MulticastStream&) = delete;
    MulticastStream& operator=(const MulticastStream&) = delete;

    // Joins the group the camera's multicast mode named last: 0, or -201
    // open already, -100 the port is not 1..65535, -5 no group address, -6
    // the socket, bind or join failed.
    int OpenMulticast();
    bool isOpen() const { return socket_.isOpen(); }
    bool running() const { return running_; }
    int fd() const { return socket_.fd(); }

    // Sends 131 with the flag: 0 when the camera sends (flag 1: the stream
    // runs from now). Else -200 not open, -60 already running (flag 1), or
    // (the command's negative result, or the camera's status) + 30; a
    // renewal that reports another group or port closes the socket and
    // gives -1 + 30.
    int StartMulticastStream(int flag);

    // Takes every datagram waiting on the socket: the number taken, or -1
    // after a receive error (the socket is then closed) or while not running.
    int ReceiveMulticast();

    // Ends the stream: the end code for the renewal's result (29 -> -1,
    // 30 -> -20, 33 -> -2, 34 -> -23, 35 -> -24, 36 -> -25, 37 -> -26,
    // others keep the code in force), the end notice to the camera's
    // clients, flags cleared, socket closed.
    void EndStream(int result);
    // The end code for a renewal result (unchanged: the code given).
    static int endCodeFor(int result, int codeInForce);
    int endCode() const { return endCode_; }

    void Close();

    // Counters for tests and diagnostics.
    std::uint64_t framesReady() const { return framesReady_; }
    std::uint64_t framesDropped() const { return framesDropped_; }
    std::uint64_t foreignDatagrams() const { return socket_.foreignDatagrams(); }
    const std::string& groupText() const { return groupText_; }
    const std::string& portText() const { return portText_; }

private:
    CLumoCamera& camera_;
    RtpReceiveSocket socket_;
    std::string groupText_;
    std::string portText_;
    bool running_ = false;
    int endCode_ = 0;
    std::uint64_t framesReady_ = 0;
    std::uint64_t framesDropped_ = 0;
};

}  // namespace lumo

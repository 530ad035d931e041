#pragma once
// The socket on which a control instance receives its cameras' alarm
// datagrams, on a port the system chooses, for the whole life of the
// control.
//
// Only cameras the control registered with may raise an alarm: a datagram
// is taken only when its sender is such a camera. The address it carries is
// reported as it stands: a camera behind an address translation, or one
// that names another of its interfaces, does not name the address its
// datagrams come from. Everything else (other senders, datagrams that are
// no alarm, longer than 1024 bytes) is dropped and counted.
//
// Threads: every call on the owner's (GUI) thread.

#include "lumo/camera/alarm_datagram.h"
#include "platform/net/udp_socket.h"

#include <cstdint>
#include <functional>
#include <set>

namespace lumo {

class AlarmSocket {
public:
    static constexpr int kReceiveBufferSize = 65534;

    // Binds a fresh socket to any local address and a port the system
    // chooses. False (and closed) when that fails.
    bool open();
    void close();
    bool isOpen() const { return socket_.isOpen(); }
    // The bound port; 0 while closed.
    std::uint16_t port() const { return port_; }
    int fd() const { return socket_.fd(); }

    // Cameras (IPv4, host byte order) whose alarms are taken.
    void allowCamera(std::uint32_t address) { cameras_.insert(address); }
    void forgetCamera(std::uint32_t address) { cameras_.erase(address); }
    bool allows(std::uint32_t address) const { return cameras_.count(address) != 0; }

    // Reads every datagram waiting on the socket (none is waited for) and
    // calls onAlarm for each alarm that is taken. The number read.
    int receiveWaiting(const std::function<void(const AlarmDatagram&)>& onAlarm);

    // Datagrams dropped: from a sender that is no registered camera, and
    // datagrams that are no alarm.
    std::uint64_t foreignDatagrams() const { return foreign_; }
    std::uint64_t otherDatagrams() const { return other_; }

private:
    platform::net::UdpSocket socket_;
    std::uint16_t port_ = 0;
    std::set<std::uint32_t> cameras_;
    std::uint64_t foreign_ = 0;
    std::uint64_t other_ = 0;
};

}  // namespace lumo

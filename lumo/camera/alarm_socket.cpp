/*
 * Receives alarm datagrams on a UDP socket. After open() the owner calls receiveWaiting(), which
 * empties the socket, parses each datagram and checks its sender before the callback sees it. The
 * allowed cameras and the drop counters survive close() and a later open().
 */
#include "lumo/camera/alarm_socket.h"

#include <array>
#include <chrono>

namespace lumo {

bool AlarmSocket::open()
{
    close();
    if (!socket_.open())
        return false;
    socket_.setBufferSizes(0, kReceiveBufferSize);
    const auto bound = socket_.bind(platform::net::Endpoint{platform::net::kAny, 0}) ? socket_.localEndpoint()
                                                                                      : std::nullopt;
    // Port 0 stands for closed in port(), so a binding without a port counts as a failure.
    if (!bound || bound->port == 0) {
        close();
        return false;
    }
    port_ = bound->port;
    return true;
}

void AlarmSocket::close()
{
    socket_.close();
    port_ = 0;
}

int AlarmSocket::receiveWaiting(const std::function<void(const AlarmDatagram&)>& onAlarm)
{
    if (!socket_.isOpen())
        return 0;
    std::array<std::uint8_t, kAlarmDatagramMax> buffer{};
    int read = 0;
    while (true) {
        const platform::net::ReceiveResult got = socket_.receiveFrom(buffer, std::chrono::milliseconds(0));
        if (got.status == platform::net::IoStatus::Oversize) {
            ++read;
            ++other_;
            continue;
        }
        if (got.status != platform::net::IoStatus::Ok)
            return read;  // nothing more waiting, or a receive error: dropped
        ++read;
        // Parses the received bytes alone, since the rest of the buffer may hold an earlier
        // datagram.
        const auto alarm = parseAlarmDatagram(std::span(buffer.data(), got.size));
        if (!alarm) {
            ++other_;
            continue;
        }
        // Checked after parsing, so a stranger's datagram that is no alarm counts in other_, not
        // foreign_.
        if (!allows(got.from.address)) {
            ++foreign_;
            continue;
        }
        if (onAlarm)
            onAlarm(*alarm);
    }
}

}  // namespace lumo

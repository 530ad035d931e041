/*
 * Converts between hex text and bytes, and exchanges single UDP datagrams with a simulator through
 * a socket of its own. Tests write a request as hex text, send it through the client and turn the
 * reply back into text, so that a mismatch is readable. The client binds its socket on
 * construction and keeps it until destruction, so successive requests come from the same port.
 * Broken hex text and a failed socket setup throw, while a missing reply is an ordinary empty
 * result.
 */
#include "camsim_test_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <stdexcept>

namespace camsimtest {

camsim::SimulatorOptions options(bool startFlagSet, const char* bindAddress)
{
    camsim::SimulatorOptions o;
    o.startFlagSet = startFlagSet;
    o.bindAddress = bindAddress;
    return o;
}

Bytes hex(std::string_view text)
{
    Bytes out;
    // Holds the first digit of a pair, or -1 between pairs. For "c5" it becomes 12, and the second
    // digit completes 12 * 16 + 5 = 197.
    int high = -1;
    for (char c : text) {
        // The cast matters because the character functions are undefined for negative char values
        // other than EOF.
        if (std::isspace(static_cast<unsigned char>(c)))
            continue;
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            throw std::invalid_argument("bad hex text");
        const int nibble = std::isdigit(static_cast<unsigned char>(c))
                               ? c - '0'
                               : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
        if (high < 0) {
            high = nibble;
        } else {
            out.push_back(static_cast<std::uint8_t>(high * 16 + nibble));
            high = -1;
        }
    }
    if (high >= 0)
        throw std::invalid_argument("odd number of hex digits");
    return out;
}

std::string toHex(const Bytes& bytes)
{
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Room for a space, two digits and the ending NUL; the first byte gets no space, so there
        // is none to trim.
        char pair[4];
        std::snprintf(pair, sizeof pair, i == 0 ? "%02x" : " %02x", bytes[i]);
        text += pair;
    }
    return text;
}

UdpClient::UdpClient(const char* bindAddress)
{
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0)
        throw std::runtime_error("socket");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    inet_pton(AF_INET, bindAddress, &addr.sin_addr);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        throw std::runtime_error("bind");
    // The port was left at 0 for bind, so the system picked a free one; only getsockname tells
    // which.
    socklen_t length = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &length);
    localPort_ = ntohs(addr.sin_port);
}

UdpClient::~UdpClient()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void UdpClient::send(const Bytes& bytes, std::uint16_t port, const char* address)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    inet_pton(AF_INET, address, &addr.sin_addr);
    const ssize_t sent = ::sendto(fd_, bytes.data(), bytes.size(), 0,
                                  reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    // A failed ASSERT returns from this function only, so the caller still runs on and may wait
    // for a reply.
    ASSERT_EQ(sent, static_cast<ssize_t>(bytes.size()));
}

std::optional<Received> UdpClient::receive(std::chrono::milliseconds timeout)
{
    pollfd pfd{fd_, POLLIN, 0};
    if (::poll(&pfd, 1, static_cast<int>(timeout.count())) <= 0)
        return std::nullopt;
    Received received;
    received.bytes.resize(4096);
    sockaddr_in from{};
    socklen_t length = sizeof from;
    // With MSG_TRUNC the call returns the datagram's real size even when the buffer is smaller. A
    // datagram of 5000 bytes gives length 5000 and 4096 stored bytes.
    const ssize_t got = ::recvfrom(fd_, received.bytes.data(), received.bytes.size(), MSG_TRUNC,
                                   reinterpret_cast<sockaddr*>(&from), &length);
    if (got < 0)
        return std::nullopt;
    received.length = static_cast<std::size_t>(got);
    received.bytes.resize(std::min(received.length, received.bytes.size()));
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
    received.fromAddress = text;
    received.fromPort = ntohs(from.sin_port);
    return received;
}

Bytes UdpClient::exchange(const Bytes& request, std::uint16_t port,
                          std::chrono::milliseconds timeout)
{
    send(request, port);
    // Takes the first datagram waiting, whoever sent it, so replies to earlier requests should
    // have been read before.
    auto reply = receive(timeout);
    return reply ? reply->bytes : Bytes{};
}

}  // namespace camsimtest

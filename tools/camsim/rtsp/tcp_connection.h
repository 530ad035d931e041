#pragma once

// Minimal IPv4 TCP on POSIX calls for the simulator's RTSP side: a
// listening socket and one accepted connection, non-blocking, every wait a
// poll() with a time-out.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "tools/camsim/udp_socket.h"

namespace camsim {

class TcpConnection {
public:
    TcpConnection() = default;
    explicit TcpConnection(int fd);
    ~TcpConnection();
    TcpConnection(TcpConnection&& other) noexcept;
    TcpConnection& operator=(TcpConnection&& other) noexcept;
    TcpConnection(const TcpConnection&) = delete;
    TcpConnection& operator=(const TcpConnection&) = delete;

    bool valid() const { return fd_ >= 0; }
    Endpoint peer() const;

    enum class Received { Data, Timeout, Closed, Error };
    // Waits up to timeout for bytes; `count` holds how many arrived.
    Received receive(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout, std::size_t& count);
    // Writes all bytes within the time-out; false when the peer is gone or
    // the time ran out.
    bool sendAll(std::span<const std::uint8_t> bytes, std::chrono::milliseconds timeout);
    void close();

private:
    int fd_ = -1;
};

class TcpListenSocket {
public:
    TcpListenSocket() = default;
    ~TcpListenSocket();
    TcpListenSocket(TcpListenSocket&& other) noexcept;
    TcpListenSocket& operator=(TcpListenSocket&& other) noexcept;
    TcpListenSocket(const TcpListenSocket&) = delete;
    TcpListenSocket& operator=(const TcpListenSocket&) = delete;

    // Listens on `local` (port 0: a free port). Invalid on failure, with
    // the reason in `error`.
    static TcpListenSocket listen(Endpoint local, std::string* error);
    bool valid() const { return fd_ >= 0; }
    Endpoint local() const { return local_; }
    // The next connection, waiting up to timeout.
    std::optional<TcpConnection> accept(std::chrono::milliseconds timeout);
    void close();

private:
    int fd_ = -1;
    Endpoint local_;
};

}  // namespace camsim

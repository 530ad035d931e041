#pragma once
// The engine's socket calls: a TCP connection opened without blocking, the
// UDP socket of the RTP data, and the waits of one tick. Failures come back
// as the socket error codes of socket_error_codes.h.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <netinet/in.h>

namespace stream::rtsp::comm_socket {

// Resolves an IPv4 address by name (numeric addresses without a lookup).
// 0 and the address, or the socket error code.
int resolve(const std::string& host, std::uint16_t port, sockaddr_in& out);

// Starts a non-blocking connect, optionally from a local port (a failed bind
// is ignored). Returns the descriptor (connected or connecting), or -1 with
// the socket error code in `error`.
int startConnect(const sockaddr_in& to, std::uint16_t localPort, bool& connected, int& error);

// Waits up to timeoutMs for a started connect: 1 connected, 0 still
// connecting, -1 failed (socket error code in `error`).
int checkConnect(int fd, int timeoutMs, int& error);

// A UDP socket bound to 0.0.0.0 and localPort, or to any port when that
// bind fails; its receive buffer set to receiveBuffer bytes. -1 on failure.
int openUdp(std::uint16_t localPort, int receiveBuffer);

// The local port of a socket; -1 when it cannot be read.
int localPort(int fd);

struct Readiness {
    bool readable = false;
    bool writable = false;
    bool failed = false;
};
Readiness wait(int fd, bool wantWrite, int timeoutMs);

// Sends what it can without blocking: bytes sent, or -1 on an error other
// than "would block".
ssize_t sendSome(int fd, std::string_view data);
// Receives without blocking: bytes received, 0 when the peer closed, -1 on
// an error; -2 when nothing is there yet.
ssize_t receiveSome(int fd, char* buffer, std::size_t size);

void closeFd(int fd);

}  // namespace stream::rtsp::comm_socket

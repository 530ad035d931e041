#pragma once

#include "platform/net/endpoint.h"

#include <cstddef>

namespace platform::net {

enum class IoStatus {
    Ok,
    Timeout,   // nothing happened within the time-out
    Oversize,  // a datagram longer than the buffer arrived and was dropped
    Closed,    // the peer shut its side of a TCP connection down in order
    Error,     // see the errno value kept in the result
};

// Name of a status, for logs and test output.
constexpr const char* statusName(IoStatus status)
{
    switch (status) {
    case IoStatus::Ok: return "Ok";
    case IoStatus::Timeout: return "Timeout";
    case IoStatus::Oversize: return "Oversize";
    case IoStatus::Closed: return "Closed";
    case IoStatus::Error: return "Error";
    }
    return "?";
}

// Outcome of a connect, send or stream receive.
struct IoResult {
    IoStatus status = IoStatus::Error;
    std::size_t size = 0;  // bytes moved (for sendAll: sent before a time-out or error too)
    int error = 0;         // errno when status is Error, else 0

    bool ok() const { return status == IoStatus::Ok; }
};

// Outcome of a datagram receive. For Oversize, size is the datagram's real
// length (larger than the buffer) and the buffer content must not be used.
struct ReceiveResult : IoResult {
    Endpoint from;  // the sender; valid for Ok and Oversize
};

}  // namespace platform::net

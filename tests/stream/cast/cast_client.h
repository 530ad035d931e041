#pragma once
// A viewer of the cast over loopback for the tests: a plain TCP client that
// sends a request head and reads what the server answers.

#include "platform/net/tcp_socket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace casttest {

using Bytes = std::vector<std::uint8_t>;

class CastClient {
public:
    bool connect(std::uint16_t port)
    {
        return socket_.connect({platform::net::kLoopback, port}, std::chrono::seconds(5)).ok();
    }

    bool send(std::string_view text)
    {
        return socket_.sendAll({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()},
                               std::chrono::seconds(5))
            .ok();
    }

    bool get(std::uint16_t port, std::string_view path = "/")
    {
        return connect(port) && send("GET " + std::string(path) + " HTTP/1.0\r\nUser-Agent: test\r\n\r\n");
    }

    // Reads until `count` bytes have arrived in all, the server closes, or
    // the time is up. True when the count was reached.
    bool readUntil(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        std::uint8_t buffer[16384];
        while (received_.size() < count && !closed_) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            const auto r = socket_.receive(buffer, left);
            if (r.status == platform::net::IoStatus::Ok) {
                received_.insert(received_.end(), buffer, buffer + r.size);
                count_.store(received_.size(), std::memory_order_release);
            }
            else if (r.status == platform::net::IoStatus::Closed || r.status == platform::net::IoStatus::Error)
                closed_ = true;
        }
        return received_.size() >= count;
    }

    // Reads until the server closes (true) or the time is up.
    bool readToClose(std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        readUntil(SIZE_MAX, timeout);
        return closed_;
    }

    // The answer's head (up to and with the empty line) and what follows.
    std::string head() const
    {
        const std::string text(received_.begin(), received_.end());
        const auto end = text.find("\r\n\r\n");
        return end == std::string::npos ? text : text.substr(0, end + 4);
    }
    Bytes body() const
    {
        const std::size_t skip = head().size();
        return Bytes(received_.begin() + static_cast<std::ptrdiff_t>(std::min(skip, received_.size())),
                     received_.end());
    }
    std::string statusLine() const
    {
        const std::string h = head();
        return h.substr(0, h.find("\r\n"));
    }

    // How many bytes have arrived; may be read while another thread reads.
    std::size_t receivedCount() const { return count_.load(std::memory_order_acquire); }
    const Bytes& received() const { return received_; }
    bool closed() const { return closed_; }
    platform::net::TcpSocket& socket() { return socket_; }

private:
    platform::net::TcpSocket socket_;
    Bytes received_;
    std::atomic<std::size_t> count_{0};
    bool closed_ = false;
};

}  // namespace casttest

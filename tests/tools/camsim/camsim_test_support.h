#pragma once

// Test-side helpers for the simulator tests: hand-written bytes from hex
// text and a plain UDP socket that talks to the simulator over loopback.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tools/camsim/simulator.h"

namespace camsimtest {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

// "34 12 00 00" -> bytes; spaces are ignored.
Bytes hex(std::string_view text);
std::string toHex(const Bytes& bytes);

// Time-outs: generous for replies that must come, short for replies that
// must not (a later request proves the simulator is still alive).
inline constexpr std::chrono::milliseconds kReplyTimeout = 3000ms;
inline constexpr std::chrono::milliseconds kSilenceTimeout = 200ms;

struct Received {
    Bytes bytes;          // at most 4096 bytes
    std::size_t length;   // the datagram's full length
    std::string fromAddress;
    std::uint16_t fromPort = 0;
};

class UdpClient {
public:
    explicit UdpClient(const char* bindAddress = "127.0.0.1");
    ~UdpClient();
    UdpClient(const UdpClient&) = delete;
    UdpClient& operator=(const UdpClient&) = delete;

    std::uint16_t localPort() const { return localPort_; }
    void send(const Bytes& bytes, std::uint16_t port, const char* address = "127.0.0.1");
    std::optional<Received> receive(std::chrono::milliseconds timeout);
    // Sends and returns the first reply's bytes (empty when none came).
    Bytes exchange(const Bytes& request, std::uint16_t port,
                   std::chrono::milliseconds timeout = kReplyTimeout);

private:
    int fd_ = -1;
    std::uint16_t localPort_ = 0;
};

// Simulator options with the start flag set or cleared and, optionally,
// another bind address.
camsim::SimulatorOptions options(bool startFlagSet, const char* bindAddress = "127.0.0.1");

// A started simulator and a client socket.
class SimulatorFixture : public ::testing::Test {
protected:
    explicit SimulatorFixture(camsim::SimulatorOptions options = {}) : sim(options) {}
    void SetUp() override { ASSERT_TRUE(sim.start()) << sim.lastError(); }

    Bytes ask(const std::string& requestHex) { return client.exchange(hex(requestHex), sim.port()); }
    bool silentFor(const std::string& requestHex)
    {
        client.send(hex(requestHex), sim.port());
        return !client.receive(kSilenceTimeout).has_value();
    }

    camsim::Simulator sim;
    UdpClient client;
};

// Start flag already cleared, so replies carry flag word 0.
class ClearedSimulatorFixture : public SimulatorFixture {
protected:
    ClearedSimulatorFixture() : SimulatorFixture(options(false)) {}
};

// Little-endian fields of a reply; 0 past its end.
inline std::uint16_t le16(const Bytes& b, std::size_t at)
{
    return at + 2 <= b.size() ? static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8)) : 0;
}

inline std::uint32_t le32(const Bytes& b, std::size_t at)
{
    return at + 4 <= b.size() ? static_cast<std::uint32_t>(le16(b, at) | (le16(b, at + 2) << 16)) : 0;
}

}  // namespace camsimtest

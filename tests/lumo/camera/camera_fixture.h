#pragma once
// Shared set-up for the camera command tests: a private program folder (so
// each test writes its own LUMO.INI), a simulated camera on loopback and a
// command object talking to it, plus a recorder of the raw request bytes.

#include "lumo/camera/camera_commands.h"
#include "platform/paths/paths.h"
#include "test_support.h"
#include "tools/camsim/commands.h"
#include "tools/camsim/simulator.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace camtest {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

// Expected request bytes, written out field by field (little-endian).
class Req {
public:
    explicit Req(std::uint16_t code) { u16(0).u16(code); }  // sequence 0, command code
    Req& u16(std::uint16_t v)
    {
        bytes_.push_back(static_cast<std::uint8_t>(v & 0xFF));
        bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
        return *this;
    }
    Req& i16(std::int16_t v) { return u16(static_cast<std::uint16_t>(v)); }
    Req& u64(std::uint64_t v)
    {
        for (int i = 0; i < 8; ++i)
            bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        return *this;
    }
    Req& raw(std::initializer_list<std::uint8_t> b)
    {
        bytes_.insert(bytes_.end(), b);
        return *this;
    }
    Req& raw(const Bytes& b)
    {
        bytes_.insert(bytes_.end(), b.begin(), b.end());
        return *this;
    }
    // An 8-byte text field: the bytes of text (already single-byte), zero-padded.
    Req& field8(const std::string& text)
    {
        for (std::size_t i = 0; i < 8; ++i)
            bytes_.push_back(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
        return *this;
    }
    Req& zeros(std::size_t n)
    {
        bytes_.insert(bytes_.end(), n, 0);
        return *this;
    }
    operator Bytes() const { return bytes_; }

private:
    Bytes bytes_;
};

// Records the unmasked bytes of every request that reaches a command
// handler of the simulator (its log masks the password field). Install it
// before the simulator runs; it must outlive the simulator.
class RawRequests {
public:
    void install(camsim::Simulator& sim, const camsim::CommandTable& table)
    {
        for (std::uint16_t code : table.codes()) {
            camsim::CommandEntry entry = *table.find(code);
            camsim::Handler inner = entry.handler;
            entry.handler = [this, inner](const camsim::Request& q, camsim::CameraState& s, camsim::Response& r) {
                {
                    std::lock_guard lock(mutex_);
                    seen_.emplace_back(q.bytes.begin(), q.bytes.end());
                }
                if (inner)
                    inner(q, s, r);
            };
            sim.addCommand(std::move(entry));
        }
    }
    std::vector<Bytes> all() const
    {
        std::lock_guard lock(mutex_);
        return seen_;
    }
    void clear()
    {
        std::lock_guard lock(mutex_);
        seen_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<Bytes> seen_;
};

// Command lock names are unique per command object, as per control instance.
inline std::string uniqueTag()
{
    static std::atomic<int> counter{0};
    return "camtest" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
}

inline camsim::SimulatorOptions quietCamera(std::string address = "127.0.0.1")
{
    camsim::SimulatorOptions options;
    options.bindAddress = std::move(address);
    options.startFlagSet = false;  // no recovery datagrams unless a test asks for them
    return options;
}

class CameraTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("KDM5U_HOME", home_.path().c_str(), 1);
        platform::paths::resetForTests();
    }

    void TearDown() override
    {
        camera.reset();
        sim.reset();
        ::unsetenv("KDM5U_HOME");
        platform::paths::resetForTests();
    }

    // Starts the simulator; records raw requests when asked.
    camsim::Simulator& startCamera(camsim::SimulatorOptions options = quietCamera(), bool recordRaw = false)
    {
        sim = std::make_unique<camsim::Simulator>(options);
        if (recordRaw)
            raw.install(*sim, camsim::standardCommandTable());
        if (!sim->start())
            ADD_FAILURE() << "simulator did not start: " << sim->lastError();
        return *sim;
    }

    lumo::CameraCommands& makeCamera(const lumo::ChannelPolicy& policy = lumo::kCameraControlChannel)
    {
        camera = std::make_unique<lumo::CameraCommands>(policy, uniqueTag());
        return *camera;
    }

    int connect(const lumo::ChannelPolicy& policy = lumo::kCameraControlChannel)
    {
        if (!camera)
            makeCamera(policy);
        return camera->ConnectCamera(sim->address(), sim->port());
    }

    void writeSettings(const std::string& text, const std::string& name = "LUMO.INI")
    {
        kdtest::writeFile(home_.path() / name, text);
    }

    std::vector<camsim::LogEntry> log() const { return sim->log(); }

    // Declared first so that it outlives the simulator's thread.
    RawRequests raw;
    std::unique_ptr<camsim::Simulator> sim;
    std::unique_ptr<lumo::CameraCommands> camera;

private:
    kdtest::TempDir home_;
};

// The channel's password text, and the same as its 8-byte field.
inline constexpr const char* kStored = "opensesame";
inline const std::string kStoredField = "opensesa";

}  // namespace camtest

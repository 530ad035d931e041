// One camera command over loopback to an in-process simulated camera:
// a bare UDP request and reply (the reference), a command through a channel
// held open, and a command that opens and closes the channel around itself.

#include "bench/bench_support.h"
#include "lumo/camera/camera_commands.h"
#include "platform/net/udp_socket.h"
#include "platform/paths/paths.h"
#include "tools/camsim/simulator.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// A quiet camera shared by every benchmark, owned by main(); its log is
// emptied now and then so that it does not grow with the iterations.
camsim::Simulator* g_camera = nullptr;

camsim::Simulator& camera()
{
    return *g_camera;
}

void trimLog(std::uint64_t iteration)
{
    if ((iteration & 4095) == 4095)
        camera().clearLog();
}

std::string uniqueTag(const char* name)
{
    return std::string("bench-") + name;
}

void reference(benchmark::State& state)
{
    camsim::Simulator& sim = camera();
    platform::net::UdpSocket socket;
    if (!socket.open()) {
        state.SkipWithError("socket");
        return;
    }
    const platform::net::Endpoint to{platform::net::kLoopback, sim.port()};
    std::array<std::uint8_t, 4> request{};
    std::array<std::uint8_t, 1526> reply{};
    std::uint16_t sequence = 0;
    std::uint64_t i = 0;
    for (auto _ : state) {
        ++sequence;
        request[0] = static_cast<std::uint8_t>(sequence & 0xFF);
        request[1] = static_cast<std::uint8_t>(sequence >> 8);
        if (!socket.sendTo(to, request).ok()) {
            state.SkipWithError("send");
            break;
        }
        for (;;) {
            const auto r = socket.receiveFrom(reply, std::chrono::milliseconds(1000));
            if (r.status != platform::net::IoStatus::Ok) {
                state.SkipWithError("no reply");
                return;
            }
            if (r.size >= 2 && (reply[0] | (reply[1] << 8)) == sequence)
                break;
        }
        trimLog(i++);
    }
}

void heldNop(benchmark::State& state)
{
    camsim::Simulator& sim = camera();
    lumo::CameraCommands channel(lumo::kCameraControlChannel, uniqueTag("held-nop"));
    if (channel.ConnectCamera(sim.address(), sim.port()) != 0) {
        state.SkipWithError("connect");
        return;
    }
    std::uint64_t i = 0;
    for (auto _ : state) {
        if (channel.cl_nop() != 0) {
            state.SkipWithError("nop");
            break;
        }
        trimLog(i++);
    }
}

void heldCameraInfo(benchmark::State& state)
{
    camsim::Simulator& sim = camera();
    lumo::CameraCommands channel(lumo::kCameraControlChannel, uniqueTag("held-info"));
    if (channel.ConnectCamera(sim.address(), sim.port()) != 0) {
        state.SkipWithError("connect");
        return;
    }
    std::uint64_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(channel.cl_get_camera_info(7));
        trimLog(i++);
    }
}

void onDemand(benchmark::State& state)
{
    camsim::Simulator& sim = camera();
    lumo::CameraCommands channel(lumo::kCameraControlChannel, uniqueTag("on-demand"));
    std::uint64_t i = 0;
    for (auto _ : state) {
        if (channel.ConnectCamera(sim.address(), sim.port()) != 0) {
            state.SkipWithError("connect");
            break;
        }
        benchmark::DoNotOptimize(channel.cl_get_camera_info(7));
        channel.DisconnectCamera();
        trimLog(i++);
    }
}

BENCHMARK(reference)->Name("command_roundtrip/reference")->UseRealTime();
BENCHMARK(heldNop)->Name("command_roundtrip/held_channel")->UseRealTime();
BENCHMARK(heldCameraInfo)->Name("command_roundtrip/held_channel_camera_info")->UseRealTime();
BENCHMARK(onDemand)->Name("command_roundtrip/on_demand")->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    // A private program folder: the channel reads its settings file there.
    const kdbench::ScratchFolder folder;
    kdbench::useProgramFolder(folder.path());

    camsim::SimulatorOptions options;
    options.startFlagSet = false;  // no recovery datagrams in the measurements
    auto sim = std::make_unique<camsim::Simulator>(options);
    if (!sim->start()) {
        std::fprintf(stderr, "simulator: %s\n", sim->lastError().c_str());
        return 1;
    }
    g_camera = sim.get();

    const int rc = kdbench::runBenchmarks(argc, argv);
    g_camera = nullptr;
    sim.reset();
    return rc;
}

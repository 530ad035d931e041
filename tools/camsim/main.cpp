// camsim: runs the camera simulator on a loopback address until SIGINT or
// SIGTERM.

#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tools/camsim/cli_options.h"
#include "tools/camsim/commands.h"
#include "tools/camsim/rtsp/rtsp_responder.h"
#include "tools/camsim/simulator.h"

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    const camsim::CliParse parsed = camsim::parseCommandLine(args);
    // Exit code 2 stands for a wrong command line, 1 for a failure to read a file or to start, and
    // 0 for help or a normal stop.
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "camsim: %s\n%s", parsed.error.c_str(), camsim::usageText().c_str());
        return 2;
    }
    if (parsed.options.help) {
        std::fputs(camsim::usageText().c_str(), stdout);
        return 0;
    }

    // Block the stop signals before the simulator thread starts, so that
    // only sigwait below receives them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // New threads inherit the mask of the thread that creates them, so this must stay ahead of the
    // start calls below.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    camsim::Simulator simulator(parsed.options.simulator);
    // Card files are loaded before start, so the first client already finds them. One unreadable
    // file ends the program.
    for (const std::string& file : parsed.options.cardFiles) {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "camsim: cannot read card file %s\n", file.c_str());
            return 1;
        }
        std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        const std::string name = std::filesystem::path(file).filename().string();
        simulator.updateState([&](camsim::CameraState& s) { s.cardFiles.push_back(camsim::cardFileOf(name, std::move(bytes))); });
    }
    if (parsed.options.logRequests) {
        // Flushed line by line, because stdout is fully buffered when it goes to a pipe or file
        // and the log would lag behind. The observer is set before start, so the first request is
        // logged too.
        simulator.setRequestObserver([](const camsim::LogEntry& entry) {
            std::printf("%s\n", camsim::formatLogLine(entry).c_str());
            std::fflush(stdout);
        });
    }
    if (!simulator.start()) {
        std::fprintf(stderr, "camsim: %s\n", simulator.lastError().c_str());
        return 1;
    }
    // Printed only after a successful start, so a script can wait for this line before it
    // connects.
    std::printf("camsim listening on %s:%u\n", simulator.address().c_str(),
                static_cast<unsigned>(simulator.port()));
    std::fflush(stdout);

    // The MPEG-4 stream's RTSP responder, on the simulator's address, in the
    // format the simulated camera's settings ask for at each SETUP.
    std::unique_ptr<camsim::RtspResponder> rtsp;
    if (parsed.options.rtspPort) {
        camsim::RtspResponderOptions rtspOptions;
        rtspOptions.bindAddress = simulator.address();
        rtspOptions.port = *parsed.options.rtspPort;
        // The callback refers to the simulator, so the responder must be gone before the simulator
        // is.
        rtspOptions.formatSource = [&simulator] { return camsim::streamFormatOf(simulator.state()); };
        rtsp = std::make_unique<camsim::RtspResponder>(rtspOptions);
        if (!rtsp->start()) {
            std::fprintf(stderr, "camsim: RTSP: %s\n", rtsp->lastError().c_str());
            simulator.stop();
            return 1;
        }
        std::printf("camsim RTSP listening on %s:%u\n", rtsp->address().c_str(),
                    static_cast<unsigned>(rtsp->port()));
        std::fflush(stdout);
    }

    int received = 0;
    // The main thread sleeps here until a stop signal is pending; the responder is then destroyed
    // first, as its callback still reads the simulator's state.
    sigwait(&stopSignals, &received);
    rtsp.reset();
    simulator.stop();
    return 0;
}

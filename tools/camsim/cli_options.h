#pragma once

// Command-line options of the camsim program.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/camsim/simulator.h"

namespace camsim {

// The program's defaults: 127.0.0.1, port 4000 (the cameras' command port).
SimulatorOptions defaultProgramOptions();

struct CliOptions {
    SimulatorOptions simulator = defaultProgramOptions();
    // When set, the RTSP responder of the MPEG-4 stream listens on this
    // port (0: any free port) beside the command port.
    std::optional<std::uint16_t> rtspPort;
    // Files put on the simulated memory card, in order, under their own
    // names (a recording's list record takes its header's times and count).
    std::vector<std::string> cardFiles;
    bool logRequests = false;
    bool help = false;
};

struct CliParse {
    CliOptions options;
    std::string error;  // empty when the arguments are good
};

// Parses the arguments after the program name:
//   --bind ADDR  --port N  --type-code N  --camera-type N  --version N
//   --rtsp-port N  --card-file PATH (repeatable)  --start-flag-clear  --log
//   --help
// (each valued option also as --name=value). The bind address must be an
// IPv4 address in 127.0.0.0/8.
CliParse parseCommandLine(const std::vector<std::string>& args);

std::string usageText();

}  // namespace camsim

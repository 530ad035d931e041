#pragma once

// Command-line options of the camsim program.

#include <string>
#include <vector>

#include "tools/camsim/simulator.h"

namespace camsim {

// The program's defaults: 127.0.0.1, port 4000 (the cameras' command port).
SimulatorOptions defaultProgramOptions();

struct CliOptions {
    SimulatorOptions simulator = defaultProgramOptions();
    bool logRequests = false;
    bool help = false;
};

struct CliParse {
    CliOptions options;
    std::string error;  // empty when the arguments are good
};

// Parses the arguments after the program name:
//   --bind ADDR  --port N  --type-code N  --camera-type N  --version N
//   --start-flag-clear  --log  --help
// (each valued option also as --name=value). The bind address must be an
// IPv4 address in 127.0.0.0/8.
CliParse parseCommandLine(const std::vector<std::string>& args);

std::string usageText();

}  // namespace camsim

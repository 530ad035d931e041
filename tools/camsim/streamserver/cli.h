#pragma once
// The streamsim program's command line:
//
//   streamsim [--address A] [--port N] [--session N] [--host-name TEXT]
//             [--rec-trigger N] [--lifetime SECONDS]
//             [--fault METHOD:KIND[:STATUS[:COUNT]]]...
//
// KIND is one of refuse, wrong-cseq, silence, other-content-type, audio,
// no-max-bit-rate, close, oversize, bad-content-length, long-first-line,
// split, joined; METHOD "*" means any. The program prints "ready <port>"
// when it listens, logs each request it receives and each answer to its own
// requests on standard error (with CR and LF shown as \r and \n), takes the
// commands "rec-trigger N", "get-parameter NAME", "options" and "close" on
// standard input, one a line, and ends on SIGTERM or SIGINT, when its
// standard input closes, or after the lifetime (default 600 s).

#include "tools/camsim/streamserver/rtsp_server.h"

#include <optional>
#include <string>
#include <vector>

namespace camsim::streamserver {

struct CliOptions {
    RtspServerOptions server;
    std::vector<StepFault> faults;
    int lifetimeSeconds = 600;
};

struct CliParse {
    std::optional<CliOptions> options;  // nullopt: see error
    std::string error;
};

CliParse parseCommandLine(const std::vector<std::string>& arguments);
std::optional<StepFault> parseFault(const std::string& text);
// A message's bytes with CR, LF and other control bytes escaped, for the log.
std::string escapedBytes(const std::string& bytes);

}  // namespace camsim::streamserver

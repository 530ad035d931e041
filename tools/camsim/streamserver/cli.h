#pragma once
// The streamsim program's command line:
//
//   streamsim [--address A] [--port N] [--session N] [--host-name TEXT]
//             [--rec-trigger N] [--lifetime SECONDS]
//             [--fault METHOD:KIND[:STATUS[:COUNT]]]...
//             [--size WIDTHxHEIGHT] [--rate 15|7.5] [--variant NAME]
//             [--stream-seconds N] [--speed X]
//             [--datagram-fault KIND:INDEX]... [--silent-plays N]
//             [--pause-lag MS]
//
// KIND is one of refuse, wrong-cseq, silence, other-content-type, audio,
// no-max-bit-rate, close, oversize, bad-content-length, long-first-line,
// split, joined; METHOD "*" means any. The program prints "ready <port>"
// when it listens, logs each request it receives and each answer to its own
// requests on standard error (with CR and LF shown as \r and \n), takes the
// commands "rec-trigger N", "get-parameter NAME", "options" and "close" on
// standard input, one a line, and ends on SIGTERM or SIGINT, when its
// standard input closes, or after the lifetime (default 600 s).
//
// Each PLAY starts a new ASF stream (stream_server_asf_media.h) of the given
// picture size (176x144 or 352x288), picture rate, length (default 120 s)
// and variant, paced at the stream's rate (--speed times real time). The
// variants: plain (the default), video-only, audio-only, lost-frame-start,
// time-jump, filled-header-extension, big-header, bad-length-packet,
// foreign-stream.
//
// A datagram fault puts one bad datagram before the stream datagram INDEX
// (counted from 0) of the first PLAY's stream, from the server's own
// address: junk (200 bytes that are no RTP header), short (8 bytes),
// oversize (2049 bytes) or foreign-type (payload type 96). The streams of
// later PLAYs are clean. The first N PLAYs of --silent-plays are answered
// and send nothing. With --pause-lag the stream goes on for MS milliseconds
// after each PAUSE, as data still on their way would.

#include "tools/camsim/streamserver/rtsp_server.h"
#include "tools/camsim/streamserver/stream_server_asf_media.h"

#include <optional>
#include <string>
#include <vector>

namespace camsim::streamserver {

struct CliOptions {
    RtspServerOptions server;
    std::vector<StepFault> faults;
    int lifetimeSeconds = 600;
    AsfMediaOptions media = defaultMediaOptions();

    static AsfMediaOptions defaultMediaOptions()
    {
        AsfMediaOptions m;
        m.stream.durationMs = 120000;
        return m;
    }
};

struct CliParse {
    std::optional<CliOptions> options;  // nullopt: see error
    std::string error;
};

CliParse parseCommandLine(const std::vector<std::string>& arguments);
std::optional<StepFault> parseFault(const std::string& text);
std::optional<RtpFault> parseDatagramFault(const std::string& text);
// Applies a stream variant's name to `stream`; false for an unknown name.
bool applyVariant(const std::string& name, asf::StreamOptions& stream);
// A message's bytes with CR, LF and other control bytes escaped, for the log.
std::string escapedBytes(const std::string& bytes);

}  // namespace camsim::streamserver

#pragma once

// How the simulated camera reads an RTSP request: the request line, the
// header lines up to the empty line (lines end at LF, a CR before it is
// dropped), nothing longer than kMaxRequestLength. Requests carry no body.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace camsim {

inline constexpr std::size_t kMaxRequestLength = 8192;

struct RtspRequest {
    std::string method;   // empty when the request line is not "METHOD URI VERSION"
    std::string uri;
    std::string version;
    std::vector<std::pair<std::string, std::string>> headers;  // name, value without blanks around it
    std::string text;     // the request as received, empty line included

    // The first header of that name, compared without regard to case.
    std::optional<std::string> header(std::string_view name) const;
};

enum class RequestRead { Incomplete, Complete, TooLong };

// Takes one request off the front of buffer. TooLong when no empty line
// came within kMaxRequestLength bytes.
RequestRead takeRequest(std::string& buffer, RtspRequest& request);

// The path of an "rtsp://host[:port]/path" URI (scheme in any case), with
// its leading '/'; nothing for any other URI.
std::optional<std::string> uriPath(std::string_view uri);

// The first port of Transport's client_port parameter ("client_port=p-q" or
// "client_port=p"); nothing when it is missing or not a port number.
std::optional<std::uint16_t> clientRtpPort(std::string_view transport);

}  // namespace camsim

#pragma once
// The two kinds of the camera RTSP client and its result codes.
//
// Both controls carry the same client; they differ in the request texts and
// in how a refusal's status becomes a result code (rtsp_requests.h,
// rtsp_reply.h).

namespace lumo {

enum class RtspDialect { CameraControl, StreamingControl };

// Results of the RTSP client: 0, or one of these negative codes, or a
// refusal of the camera's server (its status as a negative number, see
// rtspStatusResult), or minus a socket error number for other receive
// errors.
enum RtspCode : int {
    kRtspOk = 0,
    kRtspBadArgument = -1,        // a missing or unusable argument, or not connected
    kRtspNoMemory = -5,
    kRtspBadAddress = -41,        // not an IPv4 address (or a port outside 1..65535)
    kRtspConnectFailed = -43,     // refused, unreachable, or no answer within the connect time-out
    kRtspAlreadyConnected = -50,
    kRtspNotConnected = -51,      // disconnect without a connection
    kRtspTimeout = -54,           // no (complete) reply in time, or the camera closed the connection
    kRtspReset = -55,             // the camera reset the connection
    kRtspMalformed = -56,         // the reply breaks the protocol or a size limit
    kRtspUnknownMethod = -60,
};

}  // namespace lumo

#pragma once
// The texts the engine sends, byte for byte as the stream servers of this
// dialect expect them (the blank before the request line's CR LF, the lone
// LFs of DESCRIBE and PLAY included). Pure text: no socket, no state.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace stream::rtsp {

inline constexpr std::string_view kRtspVersion = "RTSP/1.0";
// The server's answers are built in a buffer of this size (with its NUL).
inline constexpr std::size_t kAnswerBufferSize = 2048;

// "rtsp://<address>" and, for a non-zero port, ":<port>/".
std::string baseUrl(std::string_view address, std::uint16_t port);

std::string optionsRequest(std::string_view address, std::uint16_t cseq);
std::string describeRequest(std::string_view streamUrl, std::uint16_t cseq);
std::string setupRequest(std::string_view streamUrl, std::uint16_t cseq, int clientRtpPort);
std::string playRequest(std::string_view streamUrl, std::uint16_t cseq, std::optional<std::int32_t> session);
std::string pauseRequest(std::uint16_t cseq);
std::string teardownRequest(std::uint16_t cseq);
// GET_PARAMETER and SET_PARAMETER: the stream URL or "*" when it is empty.
std::string parameterRequest(std::string_view method, std::string_view streamUrl, std::uint16_t cseq,
                             std::string_view body);

// The 200 answer to a server request; nullopt when it would not fit into
// kAnswerBufferSize (the caller answers 500 instead).
std::optional<std::string> okAnswer(std::uint16_t serverCSeq, std::int32_t session, std::string_view body);
// The 400, 451 and 500 answers, dated with the given UTC time.
std::string statusAnswer(int status, std::uint16_t serverCSeq, std::time_t now);
std::string_view reasonPhrase(int status);

}  // namespace stream::rtsp

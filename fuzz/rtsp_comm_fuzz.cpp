// The RTSP client engine's readers on arbitrary connection bytes: framing,
// the reply and request classification, the stream description, the
// parameter lines and the answers built from them, in the order the engine
// reads a connection.
//
// The first byte chooses the size of the chunks the bytes arrive in; each
// chunk is appended to a receive buffer of the engine's size, and whole
// messages are taken off its front after every chunk.
//
// Checked: every step takes bytes off the buffer or waits for more (no
// stall); a message never extends past the buffer; a body is exactly its
// Content-Length; a first line is at most 4095 characters; the HostName
// value stays under 128 bytes of 7-bit characters; a 200 answer is refused
// rather than grown past its 2048-byte buffer.

#include "stream/rtsp/rtsp_comm_texts.h"
#include "stream/rtsp/rtsp_framing.h"
#include "stream/rtsp/rtsp_parameters.h"
#include "stream/rtsp/rtsp_sdp.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"

namespace {

using namespace stream::rtsp;

constexpr std::size_t kBuffer = 16383;  // the engine's receive buffer without its NUL

void checkValues(const ParameterValues& values)
{
    check(values.hostName.size() < kHostNameSize);
    for (const char c : values.hostName)
        check(static_cast<unsigned char>(c) < 128);
}

void readMessage(const Frame& frame, ParameterValues& values)
{
    check(frame.firstLine.size() <= kMaxFirstLine);
    if (const auto status = replyStatus(frame.firstLine)) {
        check(*status != 0);
        (void)messageCSeq(frame.headers);
        if (isSdpContentType(frame.headers)) {
            const SdpResult sdp = parseSdp(frame.body);
            check(sdp.accepted == sdp.alert.empty());
            if (sdp.accepted)
                check(sdp.description.videoPresent);
        }
        readParameterReply(frame.body, values);
        (void)headerValue(frame.headers, "Session", true);
        checkValues(values);
        return;
    }
    const auto request = requestLine(frame.firstLine);
    if (!request)
        return;
    check(request->method.size() <= 31 && request->uri.size() <= 255 && request->version.size() <= 31);
    const auto cseq = static_cast<std::uint16_t>(messageCSeq(frame.headers).value_or(0));
    if (const auto set = applySetParameter(frame.body, values)) {
        const auto answer = okAnswer(cseq, -1, set->answerBody);
        check(!answer || answer->size() < kAnswerBufferSize);
    } else {
        check(statusAnswer(451, cseq, 0).size() < 128);
    }
    checkValues(values);
    const auto answer = okAnswer(cseq, 2147483647, collectGetParameter(frame.body, values));
    check(!answer || answer->size() < kAnswerBufferSize);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t chunk = static_cast<std::size_t>(data[0] % 64) * 37 + 1;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    std::string buffer;
    ParameterValues values;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t take = std::min({chunk, bytes.size() - at, kBuffer - buffer.size()});
        if (take == 0)
            break;  // the engine ends the connection here
        buffer.append(bytes.substr(at, take));
        at += take;
        for (;;) {
            const Frame frame = frameMessage(buffer);
            check(frame.skipped + frame.size <= buffer.size());
            if (frame.status == FrameStatus::NeedMore) {
                buffer.erase(0, frame.skipped);
                break;
            }
            check(frame.size > 0);
            if (frame.status == FrameStatus::Complete) {
                if (const auto length = headerValue(frame.headers, "Content-Length", false))
                    check(frame.body.size() == leadingNumber(*length).value_or(0));
                else
                    check(frame.body.empty());
                readMessage(frame, values);
            }
            buffer.erase(0, frame.skipped + frame.size);
        }
    }
    return 0;
}

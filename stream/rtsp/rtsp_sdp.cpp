/*
 * Decides whether a stream description can be played and extracts its numbers. parseSdp cuts the
 * body into media sections and checks them in order; the first failure returns with its alert text
 * and leaves `accepted` false. Numbers go through signedNumber, which relies on the framing code's
 * leadingNumber. isSdpContentType is a separate check on the reply's header lines, independent of
 * parseSdp.
 */
#include "stream/rtsp/rtsp_sdp.h"

#include "stream/rtsp/rtsp_framing.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

namespace stream::rtsp {

namespace {

constexpr std::string_view kVideoMedia = "video 0 RTP/AVP";
// kVideoMedia has 15 characters, so the comparison covers "video 0 RTP/AV" and leaves the final
// 'P' out.
constexpr std::size_t kComparedMediaChars = 14;

constexpr std::string_view kAlertNoStreams = "ALERT: Missing NumStreams from Media Container.";
constexpr std::string_view kAlertMimeType =
    "ALERT: MimeType not supported. Player supports only audio 0 RTP/AVP 0 or other_media_type.\n";
constexpr std::string_view kAlertPayloadType = "ALERT: Missing paylod type from Media Stream description.\n";
constexpr std::string_view kAlertMaxBitRate = "ALERT: MaxBitRate not found in descriptor.";

// Clamps before the cast, as a large unsigned value would otherwise turn negative: 3000000000
// becomes 2147483647.
std::optional<std::int32_t> signedNumber(std::string_view text)
{
    const auto value = leadingNumber(text);
    if (!value)
        return std::nullopt;
    return static_cast<std::int32_t>(std::min<std::uint32_t>(*value, std::numeric_limits<std::int32_t>::max()));
}

// The text of each media section: what follows "m=" up to the next media
// line.
std::vector<std::string_view> mediaSections(std::string_view body)
{
    std::vector<std::size_t> starts;
    // Stopping one byte short keeps the look at body[at + 1] in range, also for an empty body.
    for (std::size_t at = 0; at + 1 < body.size(); ++at) {
        const bool lineStart = at == 0 || body[at - 1] == '\n' || body[at - 1] == '\r';
        if (lineStart && (body[at] == 'm' || body[at] == 'M') && body[at + 1] == '=')
            starts.push_back(at + 2);
    }
    std::vector<std::string_view> sections;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        // Each start lies two bytes past its 'm', so taking 2 off the next start ends this section
        // just before the next media line. Attribute lines in between belong to the section.
        const std::size_t end = i + 1 < starts.size() ? starts[i + 1] - 2 : body.size();
        sections.push_back(body.substr(starts[i], end - starts[i]));
    }
    return sections;
}

// The number after a name that is followed by at least one ':' or tab.
std::optional<std::int32_t> namedNumber(std::string_view body, std::string_view name)
{
    // An occurrence without a separator or without a number after it is passed over and the search
    // goes on: "MaxBitRate;MaxBitRate:500" gives 500. A blank is not a separator.
    for (std::size_t at = body.find(name); at != std::string_view::npos; at = body.find(name, at + 1)) {
        std::size_t value = at + name.size();
        while (value < body.size() && (body[value] == ':' || body[value] == '\t'))
            ++value;
        if (value == at + name.size())
            continue;
        if (const auto number = signedNumber(body.substr(value)))
            return number;
    }
    return std::nullopt;
}

}  // namespace

// With several sections the last one's payload type remains. After a failure the description may
// be partly filled, so `accepted` has to be checked first.
SdpResult parseSdp(std::string_view body)
{
    SdpResult result;
    const std::vector<std::string_view> sections = mediaSections(body);
    if (sections.empty()) {
        result.alert = kAlertNoStreams;
        return result;
    }
    for (const std::string_view media : sections) {
        if (media.size() < kComparedMediaChars ||
            !startsWithNoCase(media, kVideoMedia.substr(0, kComparedMediaChars))) {
            result.alert = kAlertMimeType;
            return result;
        }
        result.description.videoPresent = true;
        // Skips the whole media name, bounded by the section's length because 14 characters are
        // enough to get here. For "video 0 RTP/AVP 101" it starts at 15, passes the blank and
        // reads 101.
        std::size_t at = std::min(media.size(), kVideoMedia.size());
        while (at < media.size() && (media[at] == ' ' || media[at] == '\t'))
            ++at;
        const auto payloadType = signedNumber(media.substr(at));
        if (!payloadType) {
            result.alert = kAlertPayloadType;
            return result;
        }
        result.description.payloadType = *payloadType;
        // The two limits are searched in the whole body, not just in this section. For other
        // payload types they are not looked for and stay as they were, 0 at first.
        if (*payloadType == kAsfPayloadType) {
            const auto bitRate = namedNumber(body, "MaxBitRate");
            const auto packetSize = namedNumber(body, "MaxPktSize");
            if (!bitRate || !packetSize) {
                result.alert = kAlertMaxBitRate;
                return result;
            }
            result.description.maxBitRate = *bitRate;
            result.description.maxPktSize = *packetSize;
        }
    }
    result.accepted = true;
    return result;
}

bool isSdpContentType(std::string_view headers)
{
    const auto value = headerValue(headers, "Content-Type", true);
    if (!value)
        return false;
    // Parameters after the type are cut off: "application/sdp; charset=utf-8" is compared as
    // "application/sdp".
    std::size_t end = 0;
    while (end < value->size() && end < 60 && (*value)[end] != ' ' && (*value)[end] != '\t' && (*value)[end] != ';')
        ++end;
    return equalsNoCase(value->substr(0, end), "application/sdp");
}

}  // namespace stream::rtsp

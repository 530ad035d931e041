// The engine's check of a DESCRIBE reply's stream description and content
// type.

#include "stream/rtsp/rtsp_sdp.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>

namespace stream::rtsp {
namespace {

// One row of the table. The payload type and rates are compared only when accepted is true, so
// refused rows just carry zeros there. alertStart is the beginning of the expected alert and stays
// empty for accepted rows.
struct SdpCase {
    const char* name;
    std::string body;
    bool accepted;
    std::int32_t payloadType;
    std::int32_t maxBitRate;
    std::int32_t maxPktSize;
    std::string alertStart;
};

// Test output names the row, not its bytes.
void PrintTo(const SdpCase& c, std::ostream* os)
{
    *os << c.name;
}

class SdpTable : public ::testing::TestWithParam<SdpCase> {};

TEST_P(SdpTable, ChecksTheDescription)
{
    const SdpCase& c = GetParam();
    const SdpResult r = parseSdp(c.body);
    EXPECT_EQ(r.accepted, c.accepted) << r.alert;
    // Only as many characters are compared as the row gives, which leaves the rest of the alert
    // free to change. An alert shorter than alertStart yields a shorter string and fails the
    // comparison instead of throwing.
    EXPECT_EQ(std::string(r.alert.substr(0, c.alertStart.size())), c.alertStart);
    // An alert is set exactly when the description is refused, so an accepted one with leftover
    // alert text fails here even though its empty alertStart matches anything.
    EXPECT_EQ(r.alert.empty(), c.accepted);
    if (c.accepted) {
        EXPECT_TRUE(r.description.videoPresent);
        EXPECT_EQ(r.description.payloadType, c.payloadType);
        EXPECT_EQ(r.description.maxBitRate, c.maxBitRate);
        EXPECT_EQ(r.description.maxPktSize, c.maxPktSize);
    }
}

// Payload type 101 needs both rates and 96 needs neither. A missing packet size is reported with
// the MaxBitRate text too, so noMaxPktSize expects the same alert as noMaxBitRate. Field names
// match in either case, and tabs count as separators. hugeRateSaturates gives 99999999999, which
// is held at 2147483647, the largest 32-bit signed value, instead of wrapping. Row names become
// part of the test names, so they must be unique and use only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Engine, SdpTable,
    ::testing::Values(
        SdpCase{"asfStream", "v=0\r\na=MaxBitRate:512000\r\na=MaxPktSize:1450\r\nm=video 0 RTP/AVP 101\r\n", true, 101,
                512000, 1450, ""},
        SdpCase{"tabSeparators", "a=MaxBitRate\t\t700\na=MaxPktSize:\t9\nM=VIDEO 0 rtp/avp\t101", true, 101, 700, 9, ""},
        SdpCase{"otherPayloadNeedsNoRates", "v=0\r\nm=video 0 RTP/AVP 96\r\na=control:stream=0\r\n", true, 96, 0, 0, ""},
        SdpCase{"noMediaLine", "v=0\r\ns=x\r\n", false, 0, 0, 0, "ALERT: Missing NumStreams"},
        SdpCase{"mediaInsideAnAttributeIsNoLine", "v=0\r\na=x-m=video 0 RTP/AVP 96\r\n", false, 0, 0, 0,
                "ALERT: Missing NumStreams"},
        SdpCase{"audio", "m=audio 0 RTP/AVP 0\r\n", false, 0, 0, 0, "ALERT: MimeType not supported"},
        SdpCase{"videoThenAudio", "m=video 0 RTP/AVP 96\r\nm=audio 0 RTP/AVP 0\r\n", false, 0, 0, 0,
                "ALERT: MimeType not supported"},
        SdpCase{"otherPort", "m=video 5000 RTP/AVP 101\r\n", false, 0, 0, 0, "ALERT: MimeType not supported"},
        SdpCase{"shortMediaLine", "m=video 0 RTP", false, 0, 0, 0, "ALERT: MimeType not supported"},
        SdpCase{"noPayloadType", "m=video 0 RTP/AVP\r\n", false, 0, 0, 0, "ALERT: Missing paylod type"},
        SdpCase{"noMaxBitRate", "a=MaxPktSize:1450\r\nm=video 0 RTP/AVP 101\r\n", false, 0, 0, 0,
                "ALERT: MaxBitRate not found"},
        SdpCase{"noMaxPktSize", "a=MaxBitRate:1\r\nm=video 0 RTP/AVP 101\r\n", false, 0, 0, 0,
                "ALERT: MaxBitRate not found"},
        SdpCase{"rateWithoutSeparator", "a=MaxBitRate=5\r\na=MaxPktSize:1\r\nm=video 0 RTP/AVP 101\r\n", false, 0, 0, 0,
                "ALERT: MaxBitRate not found"},
        SdpCase{"hugeRateSaturates",
                "a=MaxBitRate:99999999999\r\na=MaxPktSize:1\r\nm=video 0 RTP/AVP 101\r\n", true, 101, 2147483647, 1,
                ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Each header text starts with the CR LF before its first field, the form in which the reader is
// given them.
TEST(EngineSdp, ContentTypeTable)
{
    const struct {
        const char* headers;
        bool sdp;
    } cases[] = {
        {"\r\nContent-Type: application/sdp", true},
        {"\r\ncontent-type:APPLICATION/SDP\r\nX: y", true},
        {"\r\nContent-Type: application/sdp; charset=utf-8", true},
        {"\r\nContent-Type: text/plain", false},
        {"\r\nContent-Typeapplication/sdp", false},
        {"\r\nContent-Length: 5", false},
        {"\r\nContent-Type: application/sdpx", false},
    };
    // The type is matched without regard to case and may be followed by a parameter after a
    // semicolon, but application/sdpx shows that a longer word with the same start is refused.
    for (const auto& c : cases)
        EXPECT_EQ(isSdpContentType(c.headers), c.sdp) << c.headers;
}

}  // namespace
}  // namespace stream::rtsp

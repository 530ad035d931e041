// The checks of a stream datagram and the fields the RTP receiver reads,
// on datagrams built byte by byte here.

#include "stream/rtsp/rtp_datagram.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace stream::rtsp;
using Bytes = std::vector<std::uint8_t>;

// A header: version 2, payload type 101, sequence 0x1234, then `extra`.
Bytes datagram(std::uint8_t first, std::uint8_t second, const Bytes& extra = {})
{
    // Twelve bytes are the fixed RTP header. The caller sets the two flag bytes, so 0x80 is
    // version 2 with nothing optional, 0x90 adds the extension bit and 0x81 announces one CSRC.
    // Timestamp and SSRC stay zero.
    Bytes d{first, second, 0x12, 0x34, 0, 0, 0, 0, 0, 0, 0, 0};
    d.insert(d.end(), extra.begin(), extra.end());
    return d;
}

// An extension of `words` 32-bit words (`declared` in its length field)
// with the first word `firstWord`, and payload bytes after it.
Bytes withExtension(std::uint16_t declared, int words, std::uint32_t firstWord, const Bytes& payload)
{
    // The length field takes `declared`, not `words`, so a row can announce more than it carries:
    // 100 declared with one word present is how the overrun rows are made. The field is big-endian
    // and counts 32-bit words after these four bytes.
    Bytes extra{0xBE, 0xDE, static_cast<std::uint8_t>(declared >> 8), static_cast<std::uint8_t>(declared)};
    for (int w = 0; w < words; ++w) {
        const std::uint32_t v = w == 0 ? firstWord : 0x11111111;
        extra.insert(extra.end(), {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                                   static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
    }
    extra.insert(extra.end(), payload.begin(), payload.end());
    return datagram(0x90, 101, extra);
}

struct CheckCase {
    // Ends up in the gtest test name, so it has to be unique in the table and hold only letters,
    // digits and underscores.
    std::string name;
    Bytes bytes;
    int outcome;
    // Checked on refused datagrams too: a wrong payload type with ten bytes after the header still
    // reports ten.
    std::size_t payload;  // payload length the receiver would store
};

// Test names and failure messages show the row by its name.
void PrintTo(const CheckCase& c, std::ostream* os)
{
    *os << c.name;
}

class DatagramChecks : public ::testing::TestWithParam<CheckCase> {};

TEST_P(DatagramChecks, OutcomeAndPayload)
{
    const CheckCase& c = GetParam();
    EXPECT_EQ(checkDatagram(c.bytes), c.outcome);
    EXPECT_EQ(datagramPayload(c.bytes).size(), c.payload);
}

// Where two rules apply, the row fixes which one wins: type 96 with a CSRC gives the wrong-type
// outcome. The type is compared without the marker bit, so 0xE0 is 96 and 0xE5 is 101. An end mark
// needs an extension of exactly one word with bit 0 set: 0x80000001 ends the stream, while
// 0xFFFFFFFE, or a first word of 1 in a two-word extension, does not.
INSTANTIATE_TEST_SUITE_P(
    Table, DatagramChecks,
    ::testing::Values(
        CheckCase{"plain", datagram(0x80, 101, Bytes(100, 7)), kDatagramAccepted, 100},
        CheckCase{"header_only", datagram(0x80, 101), kDatagramAccepted, 0},
        CheckCase{"marker_bit_ignored", datagram(0x80, 0x80 | 101, Bytes(5, 1)), kDatagramAccepted, 5},
        CheckCase{"eleven_bytes", Bytes{0x80, 101, 0, 1, 0, 0, 0, 0, 0, 0, 0}, kDatagramMalformed, 0},
        CheckCase{"empty", Bytes{}, kDatagramMalformed, 0},
        CheckCase{"type_96", datagram(0x80, 96, Bytes(10, 0)), kDatagramWrongType, 10},
        CheckCase{"type_101_plus_marker_is_not_type_96", datagram(0x80, 0xE0, Bytes(1, 0)), kDatagramWrongType, 1},
        CheckCase{"one_csrc", datagram(0x81, 101, Bytes(10, 0)), kDatagramHasCsrc, 10},
        CheckCase{"type_checked_before_csrc", datagram(0x81, 96), kDatagramWrongType, 0},
        CheckCase{"extension_no_words", withExtension(0, 0, 0, Bytes(9, 3)), kDatagramAccepted, 9},
        CheckCase{"extension_two_words", withExtension(2, 2, 1, Bytes(9, 3)), kDatagramAccepted, 9},
        CheckCase{"end_mark", withExtension(1, 1, 1, {}), kDatagramEndOfStream, 0},
        CheckCase{"end_mark_with_payload", withExtension(1, 1, 0x80000001, Bytes(4, 2)), kDatagramEndOfStream, 4},
        CheckCase{"one_word_bit_0_clear", withExtension(1, 1, 0xFFFFFFFE, Bytes(4, 2)), kDatagramAccepted, 4},
        // Extensions that run past the datagram: nothing may read them.
        CheckCase{"extension_header_cut", datagram(0x90, 101, Bytes{0xBE, 0xDE, 0}), kDatagramMalformed, 0},
        CheckCase{"end_mark_word_missing", withExtension(1, 0, 0, {}), kDatagramMalformed, 0},
        CheckCase{"end_mark_word_cut", datagram(0x90, 101, Bytes{0xBE, 0xDE, 0, 1, 0, 0, 0}), kDatagramMalformed, 0},
        CheckCase{"length_past_end", withExtension(100, 1, 1, Bytes(20, 0)), kDatagramMalformed, 0},
        CheckCase{"largest_length", withExtension(0xFFFF, 1, 1, {}), kDatagramMalformed, 0}),
    [](const auto& info) { return info.param.name; });

TEST(DatagramFields, SequenceNumberIsNetworkOrder)
{
    EXPECT_EQ(sequenceNumber(datagram(0x80, 101)), 0x1234);
    // Three bytes hold only half of the sequence field, so the result is 0 and not a number made
    // from the 0xFF.
    EXPECT_EQ(sequenceNumber(Bytes{0x80, 101, 0xFF}), 0);
}

TEST(DatagramFields, PayloadFollowsTheExtension)
{
    const Bytes payload{1, 2, 3, 4, 5};
    const Bytes d = withExtension(2, 2, 0, payload);
    const auto got = datagramPayload(d);
    EXPECT_EQ(Bytes(got.begin(), got.end()), payload);
    // Four bytes of extension header plus two words of four bytes make 12; the fixed RTP header is
    // not counted.
    EXPECT_EQ(extensionLength(d), std::optional<std::size_t>(12));
}

}  // namespace

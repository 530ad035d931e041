// Data packets read field by field in the multiple-payload layout, refused
// whole when anything passes the packet, and their times rebased.

#include "asf_test_support.h"
#include "stream/asf/asf_data_packet.h"

#include <gtest/gtest.h>

namespace asftest {
namespace {

using namespace stream::asf;

// The fixed-extent span takes its length on trust, so bytes must hold at least kPacketSize bytes;
// a shorter vector would be read past its end.
PacketParse parse(const Bytes& bytes, PacketView& view)
{
    return parseDataPacket(std::span<const std::uint8_t, kPacketSize>(bytes.data(), kPacketSize), view);
}

// A packet laid out field by field: every variable field's size chosen.
struct Layout {
    // The low four bits count the bytes that follow: 0x82 puts two zero bytes behind it, 0x8F
    // fifteen.
    std::uint8_t errorCorrection = 0x82;  // 0: none
    // Each type is a two-bit code for a field's width: 0 leaves the field out, 1 is one byte, 2 is
    // two bytes and 3 is four.
    int packetLengthType = 0, sequenceType = 0, paddingType = 2;
    int replicatedType = 1, offsetType = 3, numberType = 1, payloadLengthType = 2;
    // Used only when paddingAuto is false, which lets a test state a padding that does not match
    // the packet.
    std::uint32_t padding = 0;  // as written; the packet is filled up to 1400 anyway
    bool paddingAuto = true;
};

// In the default layout the packet head takes 14 bytes and each payload head 17, counting 8 bytes
// of replicated data. The callers keep heads and payloads within 1400 bytes; more would wrap the
// automatic padding and be cut off by the final resize.
Bytes layoutPacket(const Layout& l, const std::vector<Payload>& payloads, std::size_t replicatedBytes = 8)
{
    static constexpr int sizes[] = {0, 1, 2, 4};
    Bytes out;
    if (l.errorCorrection != 0) {
        out.push_back(l.errorCorrection);
        out.resize(out.size() + (l.errorCorrection & 0x0F), 0);
    }
    // Bit 0 selects the multiple-payload layout. The defaults give 0x11 here and 0x5D in the next
    // byte.
    out.push_back(static_cast<std::uint8_t>(1 | l.sequenceType << 1 | l.paddingType << 3 | l.packetLengthType << 5));
    out.push_back(static_cast<std::uint8_t>(l.replicatedType | l.offsetType << 2 | l.numberType << 4 | 1 << 6));
    putLe(out, 1400, sizes[l.packetLengthType]);
    putLe(out, 7, sizes[l.sequenceType]);
    // The padding is known only once the payloads are laid out, so its field is written as zero to
    // hold its place and filled in at the end.
    const std::size_t paddingAt = out.size();
    putLe(out, 0, sizes[l.paddingType]);
    putLe(out, 4321, 4);
    putLe(out, 0, 2);
    // The count has the low six bits and the payload length type the top two, so two payloads with
    // word lengths give 0x82.
    out.push_back(static_cast<std::uint8_t>(payloads.size() | l.payloadLengthType << 6));
    for (const Payload& p : payloads) {
        out.push_back(static_cast<std::uint8_t>(p.stream | (p.key ? 0x80 : 0)));
        putLe(out, p.objectNumber, sizes[l.numberType]);
        putLe(out, p.offset, sizes[l.offsetType]);
        putLe(out, replicatedBytes, sizes[l.replicatedType]);
        Bytes replicated;
        putLe(replicated, p.objectSize, 4);
        putLe(replicated, p.timeMs, 4);
        // Above 8 bytes the rest is filled with 0xAB, which no payload here uses; below 8 the end
        // of the time is cut off.
        replicated.resize(replicatedBytes, 0xAB);
        append(out, replicated);
        putLe(out, p.bytes.size(), sizes[l.payloadLengthType]);
        append(out, p.bytes);
    }
    // By now out includes the padding field itself, so one payload of 100 bytes in the default
    // layout gives 1400 - 14 - 17 - 100 = 1269.
    const std::size_t padding = l.paddingAuto ? 1400 - out.size() : l.padding;
    Bytes paddingField;
    putLe(paddingField, padding, sizes[l.paddingType]);
    std::copy(paddingField.begin(), paddingField.end(), out.begin() + static_cast<std::ptrdiff_t>(paddingAt));
    out.resize(1400, 0);
    return out;
}

TEST(AsfDataPacket, PayloadsAreReadInEveryFieldLayout)
{
    // The second payload is the later half of an object, 64 bytes at offset 64 of 128, and no key
    // frame, so a parser that assumed whole objects or a set key bit would fail.
    const std::vector<Payload> payloads{{1, true, 200, 0, 3000, 3500, Bytes(500, 0x61)},
                                        {2, false, 9, 64, 128, 3532, Bytes(64, 0x62)}};
    struct Case {
        const char* what;
        Layout layout;
    };
    auto with = [](auto change) {
        Layout l;
        change(l);
        return l;
    };
    // Each case starts from the default layout and changes one or two fields, so a failure points
    // at the width that was misread.
    const Case cases[] = {
        {"usual", Layout{}},
        {"no error correction", with([](Layout& l) { l.errorCorrection = 0; })},
        {"error correction of 15 bytes", with([](Layout& l) { l.errorCorrection = 0x8F; })},
        {"packet length and sequence as words", with([](Layout& l) { l.packetLengthType = 2; l.sequenceType = 2; })},
        {"packet length as a double word, padding as a byte", with([](Layout& l) { l.packetLengthType = 3; l.paddingType = 1; })},
        {"object numbers as double words, offsets as words", with([](Layout& l) { l.numberType = 3; l.offsetType = 2; })},
        {"replicated length as a word", with([](Layout& l) { l.replicatedType = 2; })},
        {"payload lengths as double words", with([](Layout& l) { l.payloadLengthType = 3; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes bytes = layoutPacket(c.layout, payloads);
        PacketView view;
        ASSERT_EQ(parse(bytes, view), PacketParse::Ok);
        EXPECT_EQ(view.sendTimeMs, 4321u);
        ASSERT_EQ(view.payloadCount, 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            const PayloadView& v = view.payloads[i];
            const Payload& p = payloads[i];
            EXPECT_EQ(v.stream, p.stream);
            EXPECT_EQ(v.keyFrame, p.key);
            EXPECT_EQ(v.objectNumber, p.objectNumber);
            EXPECT_EQ(v.offset, p.offset);
            EXPECT_EQ(v.objectSize, p.objectSize);
            EXPECT_EQ(v.presentationMs, p.timeMs);
            // The length has to match before the bytes are compared, because std::equal reads as
            // many bytes as the expected payload has, starting at dataAt, an offset into the
            // packet.
            ASSERT_EQ(v.length, p.bytes.size());
            EXPECT_TRUE(std::equal(p.bytes.begin(), p.bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(v.dataAt)));
        }
    }
}

TEST(AsfDataPacket, ReplicatedDataBeyondEightBytesIsSkippedAndShortOnesGiveNoTime)
{
    const std::vector<Payload> one{{1, true, 3, 0, 900, 3200, Bytes(100, 0x71)}};
    PacketView view;
    // Twelve bytes of 0xAB follow the size and the time. If the parser skipped only eight, dataAt
    // would land on 0xAB instead of 0x71.
    const Bytes long_ = layoutPacket(Layout{}, one, 20);
    ASSERT_EQ(parse(long_, view), PacketParse::Ok);
    EXPECT_EQ(view.payloads[0].objectSize, 900u);
    EXPECT_EQ(view.payloads[0].presentationMs, 3200u);
    EXPECT_EQ(long_[view.payloads[0].dataAt], 0x71);

    // Seven bytes cannot hold both four-byte values, so neither is taken: even the size, whose
    // bytes are all there, reads as 0. The payload itself stays usable.
    const Bytes short_ = layoutPacket(Layout{}, one, 7);
    ASSERT_EQ(parse(short_, view), PacketParse::Ok);
    EXPECT_EQ(view.payloads[0].objectSize, 0u);
    EXPECT_EQ(view.payloads[0].timeAt, kNoField);
    EXPECT_EQ(view.payloads[0].length, 100u);
}

TEST(AsfDataPacket, AnythingPastThePacketRefusesIt)
{
    const std::vector<Payload> one{{1, true, 3, 0, 900, 3200, Bytes(100, 0x71)}};
    auto with = [](auto change) {
        Layout l;
        change(l);
        return l;
    };
    // 1369 bytes fill the packet exactly, 1400 - 14 - 17. The length field lies 15 bytes into the
    // payload head, low byte first, and 0x055A is 1370.
    Bytes payloadPastEnd = packet({{1, true, 3, 0, 2000, 3200, Bytes(1369, 1)}});
    payloadPastEnd[14 + 15] = 0x5A;  // length 1370: one byte past the packet
    payloadPastEnd[14 + 16] = 0x05;
    // The payload ends at byte 131, while a padding of 1270 lets payloads run only to 1400 - 1270
    // = 130.
    Bytes payloadIntoPadding = packet({{1, true, 3, 0, 900, 3200, Bytes(100, 1)}});
    // Padding one byte longer than the room behind the payload.
    payloadIntoPadding[5] = static_cast<std::uint8_t>(1400 - 14 - 17 - 100 + 1);
    payloadIntoPadding[6] = static_cast<std::uint8_t>((1400 - 14 - 17 - 100 + 1) >> 8);
    // Padding that leaves 10 bytes after the packet head: the payload's
    // head fits, its replicated data does not.
    Bytes replicatedPastEnd = packet({{1, true, 3, 0, 900, 3200, {}}});
    // Of the 10 bytes left, the stream, object number, offset and replicated length take 7, which
    // leaves 3 for 8 bytes of replicated data.
    replicatedPastEnd[5] = static_cast<std::uint8_t>(1400 - 24);
    replicatedPastEnd[6] = static_cast<std::uint8_t>((1400 - 24) >> 8);
    Bytes countPastEnd = packet({{1, true, 3, 0, 900, 3200, Bytes(1369 - 17, 1)}});
    // The top two bits still say word lengths; only the count in the low bits goes from 1 to 2.
    countPastEnd[13] = 0x82;  // two payloads announced, one fits
    Bytes errorCorrectionPastEnd(1400, 0xFF);

    struct Case {
        const char* what;
        Bytes bytes;
        PacketParse expected;
    };
    // A count of zero has its own result, apart from Malformed. The last case is the counterpart
    // of the first: 1369 bytes pass where 1370 are refused.
    const Case cases[] = {
        {"a payload one byte past the packet", payloadPastEnd, PacketParse::Malformed},
        {"a payload reaching into the padding", payloadIntoPadding, PacketParse::Malformed},
        {"replicated data past the packet", replicatedPastEnd, PacketParse::Malformed},
        {"more payloads than fit", countPastEnd, PacketParse::Malformed},
        {"padding longer than the packet",
         layoutPacket(with([](Layout& l) { l.paddingAuto = false; l.padding = 1400; }), one), PacketParse::Malformed},
        {"all bytes FF", errorCorrectionPastEnd, PacketParse::Malformed},
        {"no payloads", layoutPacket(Layout{}, {}), PacketParse::NoPayloads},
        {"exactly full", packet({{1, true, 3, 0, 2000, 3200, Bytes(1369, 1)}}), PacketParse::Ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PacketView view;
        EXPECT_EQ(parse(c.bytes, view), c.expected);
    }
}

TEST(AsfDataPacket, TimesAreRebasedWithoutGoingBelowZero)
{
    Bytes bytes = packet({{1, true, 1, 0, 500, 5000, Bytes(50, 1)}, {2, true, 4, 0, 128, 900, Bytes(128, 2)}}, 2000);
    PacketView view;
    ASSERT_EQ(parse(bytes, view), PacketParse::Ok);
    // The times are changed in the packet's own bytes, with the view of the parse above as guide,
    // so that parse has to succeed first.
    rebaseTimes(std::span<std::uint8_t, kPacketSize>(bytes.data(), kPacketSize), view, 1500);
    // A second parse reads the times back from the bytes: 2000 - 1500 = 500 for the send time and
    // 5000 - 1500 = 3500 for the first payload.
    PacketView after;
    ASSERT_EQ(parse(bytes, after), PacketParse::Ok);
    EXPECT_EQ(after.sendTimeMs, 500u);
    EXPECT_EQ(after.payloads[0].presentationMs, 3500u);
    EXPECT_EQ(after.payloads[1].presentationMs, 0u);  // 900 is below the base
    // Nothing else moved.
    EXPECT_EQ(after.payloads[0].objectSize, 500u);
    EXPECT_EQ(after.payloads[1].length, 128u);
}

}  // namespace
}  // namespace asftest

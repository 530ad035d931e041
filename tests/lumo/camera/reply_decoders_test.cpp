// The reply decoders on hand-made datagrams: every decoder refuses a reply
// one byte shorter than the fields it reads, leaving its outputs alone, and
// the readings that depend on values rather than lengths.

#include "lumo/camera/reply_decoders.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace {

using lumo::wire::Reply;
using Bytes = std::vector<std::uint8_t>;

// A reply of `length` bytes: sequence, flag word 0, result word 0, then
// recognisable data bytes.
Bytes patterned(std::size_t length)
{
    // Only the flag word and the result word matter at zero here. From byte 6 on the data climbs
    // from 0x26, so a value read low byte first at offset 6 is 0x2726, or 10022, and is never
    // mistaken for a zero. A length under 6 gives nothing but zeros, and a length of 0 an empty
    // datagram.
    Bytes b(length);
    for (std::size_t i = 0; i < length; ++i)
        b[i] = i < 6 ? 0 : static_cast<std::uint8_t>(0x20 + i);
    return b;
}

// Holds one target for each kind of value the decoders write, preset so that a write shows. The
// scalars start at odd small numbers. The arrays start at zero, which the patterned data bytes
// never are, so even one copied element is noticed.
struct Outputs {
    std::string text = "untouched";
    std::int16_t a = 77, b = 78;
    std::uint16_t ua = 77, ub = 78;
    std::array<std::uint16_t, 18> table{};
    std::array<std::uint8_t, 200> ex{};
    std::array<std::uint16_t, 7> lens7{};
    std::array<std::uint16_t, 6> lens6{};
    lumo::DhcpFields dhcp{7, 7, 7, 7, 7};
    lumo::CameraIdentity identity{5, 5, 5};

    // Compares against a newly built object, so the presets are written down once. The dhcp and
    // identity values are compared with literals instead, and the 7 and 5 here have to follow
    // their initialisers if those change.
    bool untouched() const
    {
        Outputs fresh;
        return text == fresh.text && a == fresh.a && b == fresh.b && ua == fresh.ua && ub == fresh.ub &&
               table == fresh.table && ex == fresh.ex && lens7 == fresh.lens7 && lens6 == fresh.lens6 &&
               dhcp.at6 == 7 && dhcp.at22 == 7 && identity.typeCode == 5 && identity.cameraType == 5;
    }
};

// Puts decoders of different signatures behind one call, so that a single loop can test them. The
// lambda picks the output that the decoder writes and returns its result, where -1 stands for "no
// usable reply".
struct DecoderCase {
    const char* name;
    std::size_t needed;  // bytes the decoder reads on its success path
    std::function<int(Reply, Outputs&)> decode;
};

// Each `needed` is the exact boundary between refusal and success, so it has to change together
// with the fields a decoder reads. The version decoder returns a bool, which its lambda turns into
// 0 or -1 to fit the common convention. Decoders that only return a value ignore the outputs.
const DecoderCase kDecoders[] = {
    {"accepted when zero", 6, [](Reply r, Outputs&) { return lumo::decodeAcceptedWhenZero(r); }},
    {"refused when one", 6, [](Reply r, Outputs&) { return lumo::decodeRefusedWhenOne(r); }},
    {"word", 6, [](Reply r, Outputs&) { return lumo::decodeWord(r); }},
    {"check password", 6, [](Reply r, Outputs&) { return lumo::decodeCheckPassword(r); }},
    {"version", 10, [](Reply r, Outputs& o) { return lumo::decodeGetVersion(r, o.identity) ? 0 : -1; }},
    {"mac address", 10, [](Reply r, Outputs& o) { return lumo::decodeGetMacAddress(r, o.text); }},
    {"camera id", 12, [](Reply r, Outputs& o) { return lumo::decodeGetCameraId(r, o.text); }},
    {"motor position", 10, [](Reply r, Outputs& o) { return lumo::decodeGetMotorPos(r, o.a); }},
    {"motor table", 54, [](Reply r, Outputs& o) { return lumo::decodeGetMotorTbl(r, o.table); }},
    {"extended motor table", 206, [](Reply r, Outputs& o) { return lumo::decodeGetExmotorTbl(r, o.ex); }},
    {"get_zfi", 22, [](Reply r, Outputs& o) { return lumo::decodeGetZfi(r, o.lens7); }},
    {"set_zfi", 20, [](Reply r, Outputs& o) { return lumo::decodeSetZfi(r, o.lens6); }},
    {"camera info", 10, [](Reply r, Outputs&) { return lumo::decodeGetCameraInfo(r); }},
    {"set frame size", 10, [](Reply r, Outputs&) { return lumo::decodeSetFrameSize(r); }},
    {"set scale factor", 8, [](Reply r, Outputs&) { return lumo::decodeSetScaleFactor(r); }},
    {"get scale factor", 8, [](Reply r, Outputs&) { return lumo::decodeGetScaleFactor(r); }},
    {"capture speed", 8, [](Reply r, Outputs& o) { return lumo::decodeGetCaptSpeed(r, o.a); }},
    {"capture size", 10, [](Reply r, Outputs& o) { return lumo::decodeGetCaptSize(r, true, o.a, o.b); }},
    {"mpeg4 parameters", 12, [](Reply r, Outputs& o) { return lumo::decodeGetMpeg4Param(r, o.ua, o.ub); }},
    {"mask or gateway", 10, [](Reply r, Outputs& o) { return lumo::decodeGetNetAddress(r, o.text); }},
    {"ip address", 10, [](Reply r, Outputs& o) { return lumo::decodeGetIpAddress(r, o.text); }},
    {"dhcp", 26, [](Reply r, Outputs& o) { return lumo::decodeGetDhcp(r, o.dhcp); }},
};

// Walks both sides of each boundary. For the motor position, lengths 0 to 9 must give -1 and
// lengths 10 to 12 must not, so an off-by-one in either direction fails.
TEST(ReplyDecoders, AReplyShorterThanItsFieldsIsNoReply)
{
    for (const DecoderCase& c : kDecoders) {
        SCOPED_TRACE(c.name);
        for (std::size_t length = 0; length < c.needed; ++length) {
            const Bytes bytes = patterned(length);
            // Built anew for each length, so a stray write is reported at the length that caused
            // it and not at all later ones.
            Outputs out;
            EXPECT_EQ(c.decode(Reply(bytes), out), -1) << "length " << length;
            EXPECT_TRUE(out.untouched()) << "length " << length;
        }
        // Long enough, and longer: a usable reply.
        for (std::size_t length = c.needed; length < c.needed + 3; ++length) {
            const Bytes bytes = patterned(length);
            Outputs out;
            // Only -1 is ruled out, because what a full reply returns depends on the decoder: the
            // scale factor, for one, returns the 10022 of the pattern.
            EXPECT_NE(c.decode(Reply(bytes), out), -1) << "length " << length;
        }
    }
}

// These decoders need between 8 and 54 bytes to succeed, yet six are enough for a refusal. The
// result word therefore has to be looked at before the length is checked against the data fields;
// in the other order these replies would give -1 instead of -2.
TEST(ReplyDecoders, ARefusalNeedsOnlyTheWord)
{
    Bytes refused = patterned(6);
    // The result word lies in bytes 4 and 5, low byte first, so this makes it 1.
    refused[4] = 1;
    Outputs out;
    EXPECT_EQ(lumo::decodeGetMotorPos(Reply(refused), out.a), -2);
    EXPECT_EQ(lumo::decodeGetMotorTbl(Reply(refused), out.table), -2);
    EXPECT_EQ(lumo::decodeGetZfi(Reply(refused), out.lens7), -2);
    EXPECT_EQ(lumo::decodeGetCaptSize(Reply(refused), true, out.a, out.b), -2);
    EXPECT_EQ(lumo::decodeGetScaleFactor(Reply(refused)), -2);
    EXPECT_TRUE(out.untouched());
}

// Decoders whose result is the camera's word: a reply that ends after the
// word maps by it; only word 0 promises the data. The DHCP and multicast
// words are read unsigned, the others sign-extended.
TEST(ReplyDecoders, AWordOtherThanZeroNeedsNoData)
{
    struct Case {
        const char* name;
        std::size_t needed;
        // Picks the expected column below. It matters only for words with the top bit set.
        bool unsignedWord;
        std::function<int(Reply, Outputs&)> decode;
    };
    const Case cases[] = {
        {"image mode", 8, false, [](Reply r, Outputs& o) { return lumo::decodeGetImageMode(r, o.ua); }},
        {"mpeg4 parameters", 12, false, [](Reply r, Outputs& o) { return lumo::decodeGetMpeg4Param(r, o.ua, o.ub); }},
        {"mask or gateway", 10, false, [](Reply r, Outputs& o) { return lumo::decodeGetNetAddress(r, o.text); }},
        {"dhcp", 26, true, [](Reply r, Outputs& o) { return lumo::decodeGetDhcp(r, o.dhcp); }},
        {"multicast mode", 19, true,
         [](Reply r, Outputs& o) {
             // Outputs has no multicast member, so the lambda keeps its own, preset to 7.
             lumo::MulticastMode mode{7, {}, 7, 7, 7, 7};
             const int result = lumo::decodeGetMulticastMode(r, mode);
             // Passes a write on to Outputs by changing its text, so that untouched() covers this
             // decoder as well.
             if (mode.mode != 7 || mode.port != 7)
                 o.text = "written";
             return result;
         }},
    };
    struct Word {
        std::uint8_t low, high;
        int signedResult, unsignedResult;  // with the data missing
    };
    // Word 0 promises data that is missing, hence -1 in both columns; any other word is returned
    // as it is. The last row separates the two readings: bytes FE FF make 0xFFFE, which is 65534
    // unsigned and -2 when sign-extended.
    const Word words[] = {{0, 0, -1, -1}, {1, 0, 1, 1}, {2, 0, 2, 2}, {0x34, 0x12, 0x1234, 0x1234},
                          {0xFE, 0xFF, -2, 65534}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Word& w : words) {
            const int expected = c.unsignedWord ? w.unsignedResult : w.signedResult;
            // Starts at 6, the shortest reply that holds the whole word, and stops one byte short
            // of the full data.
            for (std::size_t length = 6; length < c.needed; ++length) {
                Bytes bytes = patterned(length);
                bytes[4] = w.low;
                bytes[5] = w.high;
                Outputs out;
                EXPECT_EQ(c.decode(Reply(bytes), out), expected) << "word " << w.low + 256 * w.high << ", length "
                                                                 << length;
                EXPECT_TRUE(out.untouched());
            }
        }
        // The same word with all the data present: having the data must not change how the word is
        // mapped.
        Bytes full = patterned(c.needed);
        full[4] = 1;
        Outputs out;
        EXPECT_EQ(c.decode(Reply(full), out), 1) << "a full reply with word 1";
    }
}

// Builds a successful reply with the width at offset 6 and the height at offset 8, low byte first.
// A width of 352 is 0x0160 and is stored as 60 01.
Bytes captureSize(std::int16_t width, std::int16_t height)
{
    Bytes b = patterned(10);
    b[6] = static_cast<std::uint8_t>(width & 0xFF);
    b[7] = static_cast<std::uint8_t>((width >> 8) & 0xFF);
    b[8] = static_cast<std::uint8_t>(height & 0xFF);
    b[9] = static_cast<std::uint8_t>((height >> 8) & 0xFF);
    return b;
}

// With mapping on, the width alone selects the size: 352 gives 320x240 even with a height of 999,
// and 704 gives 640x480 with a height of 1. Widths such as 800 and 320 pass through with their
// height, as does everything when mapping is off.
TEST(ReplyDecoders, NativeCaptureWidthsNameTheStandardSizes)
{
    struct Case {
        std::int16_t width, height;
        bool map;
        std::int16_t outWidth, outHeight;
    };
    const Case cases[] = {
        {352, 999, true, 320, 240},  {176, 0, true, 160, 120},   {704, 1, true, 640, 480},
        {800, 600, true, 800, 600},  {352, 999, false, 352, 999}, {320, 240, true, 320, 240},
    };
    for (const Case& c : cases) {
        std::int16_t w = 0, h = 0;
        EXPECT_EQ(lumo::decodeGetCaptSize(Reply(captureSize(c.width, c.height)), c.map, w, h), 0);
        EXPECT_EQ(w, c.outWidth) << c.width;
        EXPECT_EQ(h, c.outHeight) << c.width;
    }
}

TEST(ReplyDecoders, ResultCodesFromValueFields)
{
    // Makes a reply with one signed value at offset `at` and, if given, a result word. The word is
    // written first, so with `at` 4 the value replaces it, which is how the word-only decoders
    // below are fed.
    auto withI16 = [](std::size_t length, std::size_t at, std::int16_t v, std::int16_t word = 0) {
        Bytes b = patterned(length);
        b[4] = static_cast<std::uint8_t>(word & 0xFF);
        b[5] = static_cast<std::uint8_t>((word >> 8) & 0xFF);
        b[at] = static_cast<std::uint8_t>(v & 0xFF);
        b[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
        return b;
    };
    // The value at offset 8 decides here: 1 is success, 0 gives -41 and 2 gives -2.
    EXPECT_EQ(lumo::decodeSetFrameSize(Reply(withI16(10, 8, 0))), -41);
    EXPECT_EQ(lumo::decodeSetFrameSize(Reply(withI16(10, 8, 2))), -2);
    EXPECT_EQ(lumo::decodeSetFrameSize(Reply(withI16(10, 8, 1, 1))), 0) << "the word is not read";
    EXPECT_EQ(lumo::decodeSetScaleFactor(Reply(withI16(8, 6, 0))), -53);
    EXPECT_EQ(lumo::decodeSetScaleFactor(Reply(withI16(8, 6, 2))), -2);
    EXPECT_EQ(lumo::decodeSetScaleFactor(Reply(withI16(8, 6, 1))), 0);
    // Returns the value itself, so the refusal has to come from the word, and word 2 does not
    // count as one.
    EXPECT_EQ(lumo::decodeGetScaleFactor(Reply(withI16(8, 6, 55))), 55);
    EXPECT_EQ(lumo::decodeGetScaleFactor(Reply(withI16(8, 6, 55, 2))), 55) << "only word 1 refuses";
    // A word of 0 lets the signed value through, while word 3 is a refusal although the value is
    // there.
    EXPECT_EQ(lumo::decodeGetCameraInfo(Reply(withI16(10, 8, -7))), -7);
    EXPECT_EQ(lumo::decodeGetCameraInfo(Reply(withI16(10, 8, 5, 3))), -2);
    // Word 2 is what tells this decoder from the next: one accepts nothing but 0, the other
    // refuses 1 and lets 2 pass.
    EXPECT_EQ(lumo::decodeAcceptedWhenZero(Reply(withI16(6, 4, 2))), -2);
    EXPECT_EQ(lumo::decodeRefusedWhenOne(Reply(withI16(6, 4, 2))), 0);
    EXPECT_EQ(lumo::decodeCheckPassword(Reply(withI16(6, 4, 1))), 1);
    EXPECT_EQ(lumo::decodeCheckPassword(Reply(withI16(6, 4, 3))), 0);
    EXPECT_EQ(lumo::decodeWord(Reply(withI16(6, 4, -9))), -9);

    lumo::CameraIdentity id;
    // A word other than zero is no refusal here: it becomes the type code. The camera type is
    // taken from offset 6 with word 12 but stays 0 with word 11, though both replies carry 20
    // there.
    ASSERT_TRUE(lumo::decodeGetVersion(Reply(withI16(10, 6, 20, 11)), id));
    EXPECT_EQ(id.typeCode, 11);
    EXPECT_EQ(id.cameraType, 0);
    ASSERT_TRUE(lumo::decodeGetVersion(Reply(withI16(10, 6, 20, 12)), id));
    EXPECT_EQ(id.cameraType, 20);
}

}  // namespace

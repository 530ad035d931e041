// The checks of the camera road's datagrams and GOV headers, and the cut of
// a GOV into planes.

#include "gov_fixture.h"
#include "stream/camera/gov_datagram.h"

#include <gtest/gtest.h>

namespace streamtest {
namespace {

using namespace stream::camera;

// Feeds hand-made bytes through the steps that a camera's data passes: classifyDatagram sorts a
// raw datagram, checkGovRate and checkGovSize judge the header of its payload, splitVops cuts what
// follows into planes, and govFormat, graphModeOf and pictureSizeOf turn header bytes into a
// format, a mode and a size. The inputs come from makeGov and rtpDatagram, so the expected offsets
// and lengths here depend on the layout built there. The tests share no state.
TEST(GovDatagram, DatagramsAreClassifiedByTheirHeaderAndLength)
{
    const Bytes gov = makeGov(0xF5, 10, 30);
    struct Case {
        const char* what;
        Bytes datagram;
        DatagramKind expected;
    };
    // The RTP header takes 12 bytes and the configuration header 26, so a start needs 38 bytes and
    // one of 37 is dropped. Continuation data needs the 12 alone, which is why a bare header
    // passes there but not with the marker.
    const Case cases[] = {
        {"a whole GOV", rtpDatagram(gov), DatagramKind::GovStart},
        {"a start with exactly the two headers", rtpDatagram(Bytes(gov.begin(), gov.begin() + 26)),
         DatagramKind::GovStart},
        {"a start one byte short of the configuration header", rtpDatagram(Bytes(gov.begin(), gov.begin() + 25)),
         DatagramKind::Dropped},
        {"a bare marker header", rtpDatagram({}), DatagramKind::Dropped},
        {"two bytes", {0x80, 0xE2}, DatagramKind::Dropped},
        {"nothing", {}, DatagramKind::Dropped},
        {"continuation data", rtpDatagram({1, 2, 3}, false), DatagramKind::Continuation},
        {"a bare continuation header", rtpDatagram({}, false), DatagramKind::Continuation},
        {"eleven bytes", Bytes(11, 0), DatagramKind::Dropped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(classifyDatagram(c.datagram), c.expected);
    }
}

TEST(GovDatagram, HeadersAreCheckedForStartCodesRateAndSize)
{
    struct Case {
        const char* what;
        Bytes gov;
        GovCheck rate;
        GovCheck size;
    };
    // Each damaged copy spoils one start code only: byte 2 turns the first 00 00 01 into 00 00 02,
    // byte 5 turns the second into 00 01 01.
    Bytes badObject = makeGov(0xF5, 10, 30);
    badObject[2] = 0x02;
    Bytes badLayer = makeGov(0xF5, 10, 30);
    badLayer[5] = 0x01;
    // The size check reports bad start codes and a bad rate as well, before it looks at the size.
    // The rate check ignores the size, so 10 by 15 is accepted there and refused by the other.
    const Case cases[] = {
        {"QVGA at 30", makeGov(0xF5, 10, 30), GovCheck::Accepted, GovCheck::Accepted},
        {"QQVGA at 15", makeGov(0x7D, 5, 15), GovCheck::Accepted, GovCheck::Accepted},
        {"QVGA at 7.5", makeGov(0x3D, 10, 30), GovCheck::Accepted, GovCheck::Accepted},
        {"unknown rate", makeGov(0x11, 10, 30), GovCheck::BadRate, GovCheck::BadRate},
        {"width of one size, height of the other", makeGov(0xF5, 10, 15), GovCheck::Accepted, GovCheck::BadSize},
        {"unknown size", makeGov(0xF5, 20, 60), GovCheck::Accepted, GovCheck::BadSize},
        {"bad object start code", badObject, GovCheck::BadStartCodes, GovCheck::BadStartCodes},
        {"bad layer start code", badLayer, GovCheck::BadStartCodes, GovCheck::BadStartCodes},
        {"shorter than the header", Bytes(badObject.begin(), badObject.begin() + 20), GovCheck::BadStartCodes,
         GovCheck::BadStartCodes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(checkGovRate(c.gov), c.rate);
        EXPECT_EQ(checkGovSize(c.gov), c.size);
    }
    // The format is taken from bytes 13, 14 and 16 of the header; ten bytes are too few to hold
    // them and give the default format.
    EXPECT_EQ(govFormat(makeGov(0x7D, 5, 15)), (GovFormat{0x7D, 5, 15}));
    EXPECT_EQ(govFormat(Bytes(10, 0)), GovFormat{});
}

TEST(GovDatagram, AGovIsCutIntoItsPlanes)
{
    struct Case {
        const char* what;
        std::vector<std::size_t> planes;
    };
    const Case cases[] = {
        {"one plane", {100}},
        {"three planes", {300, 20, 7}},
        {"a bare plane start", {4, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes gov = makeGov(0xF5, 10, 30, c.planes);
        const auto cuts = splitVops(gov);
        ASSERT_EQ(cuts.size(), c.planes.size());
        std::size_t offset = kGovHeaderLength;
        for (std::size_t i = 0; i < cuts.size(); ++i) {
            // Pointers are compared, not contents: the cuts are views into gov and must lie end to
            // end from byte 26. For planes of 300, 20 and 7 they start at 26, 326 and 346.
            EXPECT_EQ(cuts[i].data(), gov.data() + offset) << "plane " << i;
            EXPECT_EQ(cuts[i].size(), c.planes[i]) << "plane " << i;
            offset += c.planes[i];
        }
    }
    EXPECT_TRUE(splitVops(makeGov(0xF5, 10, 30, {})).empty()) << "a header alone holds no plane";

    // Data before the first plane start is a cut of its own, as the graph
    // is handed everything after the header.
    Bytes odd = makeGov(0xF5, 10, 30, {});
    odd.insert(odd.end(), {0xAA, 0xBB, 0x00, 0x00, 0x01, 0xB6, 0x01});
    const auto cuts = splitVops(odd);
    ASSERT_EQ(cuts.size(), 2u);
    EXPECT_EQ(cuts[0].size(), 2u);
    EXPECT_EQ(cuts[1].size(), 5u);
}

TEST(GovDatagram, EachAcceptedFormatHasItsGraphMode)
{
    struct Case {
        GovFormat format;
        int mode;
    };
    // The rate picks 1, 2 or 3 and the smaller size adds 3, so 0x7D at 5 by 15 is 2 + 3 = 5. Zero
    // means that no mode fits.
    const Case cases[] = {
        {{0xF5, 10, 30}, 1}, {{0x7D, 10, 30}, 2}, {{0x3D, 10, 30}, 3}, {{0xF5, 5, 15}, 4},
        {{0x7D, 5, 15}, 5},  {{0x3D, 5, 15}, 6},  {{0x11, 10, 30}, 0}, {{0xF5, 10, 15}, 0},
        {{0xF5, 5, 30}, 0},  {{0x7D, 7, 15}, 0},  {{}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.format.rate) << " " << int(c.format.width) << " "
                                        << int(c.format.height));
        EXPECT_EQ(graphModeOf(c.format), c.mode);
    }
}

TEST(GovDatagram, PictureSizesOfTheWidthBytes)
{
    EXPECT_EQ(pictureSizeOf(10).width, 320);
    EXPECT_EQ(pictureSizeOf(10).height, 240);
    EXPECT_EQ(pictureSizeOf(5).width, 160);
    EXPECT_EQ(pictureSizeOf(5).height, 120);
    // An unknown byte gives width 0; it is not scaled like the known ones, where 10 gives 320 and
    // 5 gives 160.
    EXPECT_EQ(pictureSizeOf(7).width, 0);
}

}  // namespace
}  // namespace streamtest

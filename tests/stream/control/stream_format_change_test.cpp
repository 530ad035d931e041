// A change of the camera's frame rate or size ends the direct stream: the
// host hears of it while the stream is still up, the stream stops right
// after, and the GOV that brought the change is still checked, kept and
// shown (a new size that comes with a new rate is reported too).

#include "quimbrel_fixture.h"

#include <functional>

namespace streamtest {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kRateByteAt = 13;
constexpr std::size_t kWidthByteAt = 14;

TEST_F(QuimbrelTest, AFormatChangeIsReportedBeforeTheStopAndItsGovStillCounts)
{
    struct Case {
        const char* what;
        int width, height, rateMode;
        std::vector<std::int16_t> ends;
        std::vector<std::int16_t> frameSize;
        std::vector<bool> upAtEvents;  // whether the stream still ran at each event
        std::uint8_t rateByte, widthByte;
    };
    const Case cases[] = {
        {"the rate changes", 320, 240, 1, {2}, {}, {true}, 0x7D, 10},
        {"the size changes", 160, 120, 0, {1}, {160, 120}, {true, true}, 0xF5, 5},
        // The rate's end stops the stream; the same GOV's new size is still
        // reported after it.
        {"rate and size change together", 160, 120, 2, {2, 1}, {160, 120}, {true, false, false}, 0x3D, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startCamera();
        CQuimbrelCtrl& control = cameraControl();
        std::vector<std::int16_t> ends, sizes;
        std::vector<bool> upAtEvent;
        const auto noteUp = [&] { upAtEvent.push_back(control.streaming() && control.rtspClient()->isConnected()); };
        QObject::connect(&control, &CQuimbrelCtrl::EndStreaming, [&](std::int16_t code) {
            ends.push_back(code);
            noteUp();
        });
        QObject::connect(&control, &CQuimbrelCtrl::ChangeFrameSize, [&](std::int16_t w, std::int16_t h) {
            sizes.insert(sizes.end(), {w, h});
            noteUp();
        });
        std::vector<Bytes> seen;
        control.setGovObserver([&](std::span<const std::uint8_t> gov) { seen.emplace_back(gov.begin(), gov.end()); });
        ASSERT_EQ(call(control, "StartStreaming"), 0);
        ASSERT_TRUE(kdtest::waitFor([&] { return !seen.empty(); }, 10s)) << "the stream runs before the change";

        camsim::StreamFormat format;
        format.width = c.width;
        format.height = c.height;
        format.rateMode = c.rateMode;
        format.govFrames = 2;
        ASSERT_TRUE(responder->switchStreamFormat(format));
        ASSERT_TRUE(kdtest::waitFor([&] { return !control.streaming(); }, 10s));

        EXPECT_EQ(ends, c.ends);
        EXPECT_EQ(sizes, c.frameSize);
        EXPECT_EQ(upAtEvent, c.upAtEvents) << "the events come before the stop";
        EXPECT_FALSE(control.rtspClient()->isConnected());
        EXPECT_FALSE(control.dataReceiver()->isOpen());
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back()[kRateByteAt], c.rateByte) << "the changing GOV reaches the graph";
        EXPECT_EQ(seen.back()[kWidthByteAt], c.widthByte);
        EXPECT_EQ(control.govCopy(control.latestGov()), seen.back()) << "and is kept";
        destroyControls();
    }
}

}  // namespace
}  // namespace streamtest

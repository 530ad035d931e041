// The pause clips: the clip walker, the clip choice, the sixteen slots, the
// paused audio, and the clips the build makes, read back by ffprobe.

#include "stream/cast/pause_clip_resources.h"
#include "stream/cast/pause_clips.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace casttest {
namespace {

using stream::cast::ClipFrame;
using stream::cast::PauseClipKey;
using stream::cast::PauseClips;
using Bytes = std::vector<std::uint8_t>;

// Stores the length in four bytes, lowest first, so 5 becomes 05 00 00 00. clipOf puts such a
// field before each frame, which is why the first frame's bytes begin at offset 4 in the tables
// below.
void appendLength(Bytes& clip, std::uint32_t length)
{
    for (int shift = 0; shift < 32; shift += 8)
        clip.push_back(static_cast<std::uint8_t>(length >> shift));
}

// A clip of frames of the given sizes; frame k is filled with byte k + 1.
Bytes clipOf(const std::vector<std::uint32_t>& sizes)
{
    Bytes clip;
    for (std::size_t k = 0; k < sizes.size(); ++k) {
        appendLength(clip, sizes[k]);
        // A size of 0 appends nothing here, so such a frame is only its four length bytes. The
        // fill value lets a test tell which frame it was handed, not just how long it is.
        clip.insert(clip.end(), sizes[k], static_cast<std::uint8_t>(k + 1));
    }
    return clip;
}

// Each expected ClipFrame pairs the offset of a frame's bytes, past its length field, with their
// count. For sizes 3, 1, 2 the first frame fills 4 to 6, the next length 7 to 10, so the second
// frame lies at 11; one byte and another length later the third lies at 16.
TEST(ClipWalker, FindsWholeFramesAndStopsAtTheFirstThatRunsPastTheData)
{
    struct Case {
        const char* name;
        Bytes clip;
        std::vector<ClipFrame> frames;
    };
    Bytes cutShort = clipOf({3, 2});
    cutShort.pop_back();  // the second frame lacks its last byte
    Bytes hugeLength = clipOf({2});
    // This length field ends at offset 10. In 32-bit arithmetic 10 + 0xFFFFFFFF wraps round to 9,
    // which is less than the 18 bytes of the clip, so a bounds check that adds offset and length
    // in 32 bits would accept the frame.
    appendLength(hugeLength, 0xFFFFFFFF);
    hugeLength.insert(hugeLength.end(), 8, 0xAA);
    Bytes strayTail = clipOf({1});
    strayTail.insert(strayTail.end(), {0x05, 0x00, 0x00});  // three bytes of a length
    const Case cases[] = {
        {"empty", {}, {}},
        {"one frame", clipOf({5}), {{4, 5}}},
        {"three frames", clipOf({3, 1, 2}), {{4, 3}, {11, 1}, {16, 2}}},
        {"an empty frame counts", clipOf({2, 0, 1}), {{4, 2}, {10, 0}, {14, 1}}},
        {"last frame cut short", cutShort, {{4, 3}}},
        {"length past the data", hugeLength, {{4, 2}}},
        {"stray bytes after the last frame", strayTail, {{4, 1}}},
        {"only a short length", Bytes{0x01, 0x00}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stream::cast::walkClip(c.clip), c.frames) << c.name;
}

TEST(ClipWalker, CountsAtMostAHundredFrames)
{
    const Bytes clip = clipOf(std::vector<std::uint32_t>(130, 1));
    const auto frames = stream::cast::walkClip(clip);
    ASSERT_EQ(frames.size(), 100u);
    // Each frame takes five bytes, four of length and one of content, so frame 99 starts at 495
    // and its content at 499. The thirty frames beyond the hundredth are whole, yet go unreported.
    EXPECT_EQ(frames.back(), (ClipFrame{99 * 5 + 4, 1}));
}

TEST(FrameDuration, ByRateCodeAndWidth)
{
    struct Case {
        int code;
        int width;
        int duration;
    };
    // The durations are not simply 1000 / code: 7 gives 133 rather than 143, and 12 gives 80
    // rather than 83, so a formula cannot stand in for them. Code 4 alone is tried at widths on
    // both sides of its switch, 320 and 321. Codes without a rate, such as 5, 0 and -1, give 0.
    const Case cases[] = {
        {3, 352, 320}, {4, 176, 245}, {4, 320, 245}, {4, 321, 232}, {4, 352, 232}, {6, 352, 160},
        {7, 176, 133}, {12, 176, 80}, {15, 320, 67}, {25, 176, 40}, {30, 176, 33}, {0, 176, 0},
        {5, 176, 0},   {-1, 352, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stream::cast::frameDurationForRate(c.code, c.width), c.duration) << c.code << " at " << c.width;
}

// The twelfth is taken of the interval asked for, not of the clip's duration. At 36 ms the gap of
// 3 equals 36 / 12 and slot 1 fits, though a twelfth of the clip's own 33 ms would be too small.
// At 250 ms and width 352 the gap to 232 is 18, within 20.8.
TEST(ClipChoice, FirstSlotOfTheStreamsSizeWithinATwelfthOfItsInterval)
{
    // Code 30 lasts 33 ms: 36 ms lies exactly a twelfth away (3 ms), 37 ms
    // lies past it; 31 ms lies inside below, 30 ms past it.
    const std::vector<PauseClipKey> keys = {
        {320, 240, 67, 4},  // 0: code 15
        {176, 144, 33, 4},  // 1: code 30
        {352, 288, 232, 4},  // 2: code 4 at 352
        {320, 240, 245, 4},  // 3: code 4 at 320
        {160, 120, 40, 0},  // 4: no frames
        {160, 120, 40, 2},  // 5: code 25
        {176, 144, 33, 3},  // 6: a second clip for code 30
    };
    struct Case {
        const char* name;
        int width;
        int height;
        int interval;
        int slot;
    };
    // Slots 1 and 6 have the same size and duration, so the rows that expect 1 also fix that the
    // lower slot wins. Size must match in both directions, since 352 x 240 and 320 x 288 each
    // share only one side with a clip. An interval of zero or less finds nothing.
    const Case cases[] = {
        {"66 ms takes the 67 ms clip", 320, 240, 66, 0},
        {"80 ms takes none", 320, 240, 80, -1},
        {"at one twelfth above", 176, 144, 36, 1},
        {"past one twelfth above", 176, 144, 37, -1},
        {"inside below", 176, 144, 31, 1},
        {"past one twelfth below", 176, 144, 30, -1},
        {"code 4 at width 352", 352, 288, 250, 2},
        {"code 4 at width 320", 320, 240, 250, 3},
        {"width differs", 352, 240, 67, -1},
        {"height differs", 320, 288, 67, -1},
        {"a clip without frames is passed over", 160, 120, 40, 5},
        {"interval 0", 176, 144, 0, -1},
        {"negative interval", 176, 144, -33, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stream::cast::choosePauseClip(keys, c.width, c.height, c.interval), c.slot) << c.name;
}

TEST(PauseClipSlots, CodeFourDependsOnTheClipsWidth)
{
    PauseClips clips;
    // The slot is given a rate code, but its key holds the duration worked out from code and
    // width, and choose compares that duration. These checks are ASSERTs because the key pointers
    // are dereferenced right after.
    ASSERT_EQ(clips.add(320, 240, 4, clipOf({1})), 0);
    ASSERT_EQ(clips.add(321, 240, 4, clipOf({1})), 1);
    EXPECT_EQ(clips.key(0)->frameDurationMs, 245);
    EXPECT_EQ(clips.key(1)->frameDurationMs, 232);
    EXPECT_EQ(clips.choose(320, 240, 245), 0);
    EXPECT_EQ(clips.choose(321, 240, 245), 1);  // 232 lies within 245 / 12
    // The gap of 28 ms is more than 260 / 12, about 21.7.
    EXPECT_EQ(clips.choose(321, 240, 260), -1);
}

TEST(PauseClipSlots, SixteenSlotsThenRefusedUntilCleared)
{
    PauseClips clips;
    // The sixteen clips are identical and still get a slot each: add does not merge duplicates,
    // and it returns the slot's index.
    for (int i = 0; i < stream::cast::kPauseClipSlots; ++i)
        EXPECT_EQ(clips.add(176, 144, 15, clipOf({2})), i);
    // A refused clip leaves the count at sixteen, and after clear the numbering starts at 0 again.
    EXPECT_EQ(clips.add(176, 144, 15, clipOf({2})), -1);
    EXPECT_EQ(clips.used(), 16);
    clips.clear();
    EXPECT_EQ(clips.used(), 0);
    EXPECT_EQ(clips.add(176, 144, 15, clipOf({2})), 0);
}

TEST(PauseClipSlots, TheClipIsCopiedAndCountedAtMostAHundredFrames)
{
    PauseClips clips;
    Bytes clip = clipOf(std::vector<std::uint32_t>(120, 3));
    ASSERT_EQ(clips.add(176, 144, 15, clip), 0);
    std::fill(clip.begin(), clip.end(), 0xEE);  // the caller's buffer goes away
    EXPECT_EQ(clips.key(0)->frames, 100u);
    // nextFrame serves only a chosen slot, so the choice has to come first. 67 ms is the duration
    // of code 15, a gap of zero.
    ASSERT_EQ(clips.choose(176, 144, 67), 0);
    for (int k = 0; k < 100; ++k) {
        const auto frame = clips.nextFrame();
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->bytes.size(), 3u);
        // Frames still read 1 to 100 although the source buffer now holds 0xEE throughout, so the
        // slot cannot be referring to the caller's memory.
        EXPECT_EQ(frame->bytes[0], static_cast<std::uint8_t>(k + 1)) << k;
    }
    // Had all 120 frames been kept, this call would return the hundred and first, with first
    // false.
    EXPECT_TRUE(clips.nextFrame()->first);  // wraps after the hundredth
}

TEST(PauseClipSlots, FramesWrapAndOnlyTheFirstIsAClearPointAndChoosingRewinds)
{
    PauseClips clips;
    ASSERT_EQ(clips.add(352, 288, 7, clipOf({4, 2, 3})), 0);
    EXPECT_FALSE(clips.nextFrame()) << "no clip chosen yet";
    ASSERT_EQ(clips.choose(352, 288, 133), 0);
    const std::vector<std::pair<std::size_t, bool>> expected = {{4, true}, {2, false}, {3, false}, {4, true}, {2, false}};
    for (const auto& [size, first] : expected) {
        const auto frame = clips.nextFrame();
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->bytes.size(), size);
        EXPECT_EQ(frame->first, first);
    }
    // Five reads of a three-frame clip leave the third frame next. Getting the first one after
    // this call therefore shows a rewind by choose and not an ordinary wrap.
    ASSERT_EQ(clips.choose(352, 288, 133), 0);
    EXPECT_TRUE(clips.nextFrame()->first);
    clips.clearChoice();
    EXPECT_FALSE(clips.nextFrame());
    // A slot whose clip holds no whole frame is never chosen.
    PauseClips broken;
    // The length field reads 0x0000FFFF, 65535 bytes, with one byte behind it. add still takes the
    // clip and gives it slot 0; it is choose that passes over it, because its frame count is zero.
    ASSERT_EQ(broken.add(352, 288, 7, Bytes{0xFF, 0xFF, 0x00, 0x00, 0x01}), 0);
    EXPECT_EQ(broken.choose(352, 288, 133), -1);
    EXPECT_FALSE(broken.nextFrame());
}

TEST(PausedAudio, TheSilenceBlockForOneHundredTwentyEightBytesElseZeros)
{
    const auto block = stream::cast::silenceBlock();
    EXPECT_EQ(block[0], 0x33);
    EXPECT_EQ(block[1], 0xf0);
    EXPECT_EQ(block[127], 0x3f);
    // Only a size of exactly 128 gets the block. It is neither cut for 127 nor repeated for 256,
    // and size 0 gives an empty sample.
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{127}, std::size_t{129},
                                   std::size_t{256}}) {
        EXPECT_EQ(stream::cast::pausedAudioSample(size), Bytes(size, 0)) << size;
    }
    EXPECT_EQ(stream::cast::pausedAudioSample(128), Bytes(block.begin(), block.end()));
}

// ---- the clips the build makes ----

// The frames of a clip back to back, their length fields removed: an
// MPEG-4 Part 2 elementary stream.
Bytes elementaryStream(std::span<const std::uint8_t> clip)
{
    Bytes out;
    // walkClip reports offsets that already lie past each length field, so copying from offset to
    // offset + size leaves those fields out.
    for (const ClipFrame& f : stream::cast::walkClip(clip))
        out.insert(out.end(), clip.begin() + static_cast<std::ptrdiff_t>(f.offset),
                   clip.begin() + static_cast<std::ptrdiff_t>(f.offset + f.size));
    return out;
}

// Where the first start code with this value begins, or npos.
std::size_t findStartCode(std::span<const std::uint8_t> bytes, std::uint8_t low, std::uint8_t high)
{
    // Written as i + 3 < size because size() - 3 would wrap to a huge unsigned number for spans
    // shorter than four bytes.
    for (std::size_t i = 0; i + 3 < bytes.size(); ++i) {
        if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1 && bytes[i + 3] >= low && bytes[i + 3] <= high)
            return i;
    }
    return std::string::npos;
}

TEST(BuiltPauseClips, EveryResourceNumberHoldsItsClip)
{
    std::set<int> numbers;
    for (const auto& clip : stream::cast::pauseClipResources())
        numbers.insert(clip.entry.resource);
    // The set would hide a number used twice; the count of fourteen from pauseClipsForSets below
    // would not.
    EXPECT_EQ(numbers, (std::set<int>{277, 279, 280, 281, 282, 283, 284, 285, 286, 287, 288, 289, 290, 291}));
    // 278 is a gap inside the range and 292 lies just past its end, so the lookup must match exact
    // numbers and not a range.
    EXPECT_FALSE(stream::cast::findPauseClip(278));
    EXPECT_FALSE(stream::cast::findPauseClip(292));
    const auto clip = stream::cast::findPauseClip(284);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->entry.width, 176);
    EXPECT_EQ(clip->entry.rateCode, 30);
    EXPECT_EQ(stream::cast::pauseClipsForSets(1).size(), 7u);
    EXPECT_EQ(stream::cast::pauseClipsForSets(2).size(), 7u);
    // The argument works as a bit mask: 1 and 2 pick seven clips each, 3 picks both groups, 0
    // picks none.
    EXPECT_EQ(stream::cast::pauseClipsForSets(3).size(), 14u);
    EXPECT_TRUE(stream::cast::pauseClipsForSets(0).empty());
}

TEST(BuiltPauseClips, EachOpensWithAnIntraPlaneBehindItsOwnVideoObjectLayer)
{
    for (const auto& clip : stream::cast::pauseClipResources()) {
        const auto frames = stream::cast::walkClip(clip.data);
        // Two frames at least, so that back() and frames[0] exist and the loop over later frames
        // has something to check.
        ASSERT_GE(frames.size(), 2u) << clip.entry.resource;
        // The whole clip is whole frames.
        EXPECT_EQ(frames.back().offset + frames.back().size, clip.data.size()) << clip.entry.resource;
        const auto first = clip.data.subspan(frames[0].offset, frames[0].size);
        // In MPEG-4 Part 2 the start codes 0x20 to 0x2F open a video object layer, which carries
        // the picture size and timing, and 0xB6 opens a coded picture. A decoder needs the layer
        // before the picture.
        const std::size_t layer = findStartCode(first, 0x20, 0x2F);
        const std::size_t plane = findStartCode(first, 0xB6, 0xB6);
        ASSERT_NE(layer, std::string::npos) << clip.entry.resource;
        ASSERT_NE(plane, std::string::npos) << clip.entry.resource;
        EXPECT_LT(layer, plane);
        ASSERT_LT(plane + 4, first.size());
        // The two top bits after the picture start code give the coding type: 0 is intra, 1 is
        // predicted. A byte of 0x10 shifts to 0 and passes, 0x50 shifts to 1 and fails.
        EXPECT_EQ(first[plane + 4] >> 6, 0) << "intra-coded, clip " << clip.entry.resource;
        // No later frame repeats the stream headers.
        for (std::size_t k = 1; k < frames.size(); ++k) {
            const auto later = clip.data.subspan(frames[k].offset, frames[k].size);
            // With the headers in frame 0 alone, decoding has to begin there, which matches
            // PauseClips marking only that frame as first.
            EXPECT_EQ(findStartCode(later, 0x20, 0x2F), std::string::npos) << clip.entry.resource << " frame " << k;
        }
    }
}

TEST(BuiltPauseClips, FfprobeReadsEachAsSimpleProfileMpeg4AtItsSize)
{
    const QString ffprobe = QStandardPaths::findExecutable("ffprobe");
    if (ffprobe.isEmpty())
        KD_MISSING_TOOL() << "ffprobe is not installed";
    const kdtest::TempDir dir;
    for (const auto& clip : stream::cast::pauseClipResources()) {
        const auto file = dir / ("clip" + std::to_string(clip.entry.resource) + ".m4v");
        const Bytes stream = elementaryStream(clip.data);
        kdtest::writeFile(file, std::string(stream.begin(), stream.end()));
        QProcess probe;
        // A bare elementary stream has no container, so the format is named outright.
        // nb_read_frames is filled in only with -count_frames, which makes ffprobe decode the
        // whole stream.
        probe.start(ffprobe, {"-v", "error", "-f", "m4v", "-count_frames", "-show_entries",
                              "stream=codec_name,profile,width,height,nb_read_frames", "-of", "csv=p=0",
                              QString::fromStdString(file.string())});
        ASSERT_TRUE(probe.waitForFinished(30000)) << "ffprobe did not finish";
        ASSERT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
        // ffprobe can complain about a damaged frame and still exit with 0, so its error text must
        // be empty too. The read in the ASSERT above runs only when that check fails, so it has
        // not drained the text before this one.
        EXPECT_EQ(probe.readAllStandardError().toStdString(), "") << clip.entry.resource;
        // The last field compares the frames ffprobe decoded with the frames walkClip counted.
        const std::string expected = "mpeg4,Simple Profile," + std::to_string(clip.entry.width) + "," +
                                     std::to_string(clip.entry.height) + "," +
                                     std::to_string(stream::cast::walkClip(clip.data).size());
        EXPECT_EQ(probe.readAllStandardOutput().trimmed().toStdString(), expected) << clip.entry.resource;
    }
}

}  // namespace
}  // namespace casttest

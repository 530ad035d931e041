// Arbitrary bytes as a pause clip: the walker's frames lie inside the clip,
// follow each other without gaps behind their length fields, number at most
// a hundred, and stop only where the next frame is not whole. The clip slots
// copy the same frames, and a chosen clip plays them in order and wraps,
// with only the first one a clean point.
//
// Input: one byte for the rate code, then the clip.

#include "stream/cast/pause_clip_set.h"
#include "stream/cast/pause_clips.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "fuzz_check.h"

using namespace stream::cast;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const int rateCode = data[0] & 0x1F;
    const std::span<const std::uint8_t> clip(data + 1, size - 1);

    const std::vector<ClipFrame> frames = walkClip(clip);
    check(frames.size() <= kPauseClipFrameLimit);
    std::size_t at = 0;
    for (const ClipFrame& f : frames) {
        check(f.offset == at + kClipLengthField);
        check(f.offset + f.size <= clip.size());
        const std::size_t length = std::size_t{clip[at]} | (std::size_t{clip[at + 1]} << 8) |
                                   (std::size_t{clip[at + 2]} << 16) | (std::size_t{clip[at + 3]} << 24);
        check(length == f.size);
        at = f.offset + f.size;
    }
    if (frames.size() < kPauseClipFrameLimit && clip.size() - at >= kClipLengthField) {
        // The walk stopped at a frame that runs past the clip.
        const std::size_t length = std::size_t{clip[at]} | (std::size_t{clip[at + 1]} << 8) |
                                   (std::size_t{clip[at + 2]} << 16) | (std::size_t{clip[at + 3]} << 24);
        check(length > clip.size() - at - kClipLengthField);
    }
    // A smaller limit gives the first frames of the same walk.
    const std::vector<ClipFrame> few = walkClip(clip, 3);
    check(few.size() == (frames.size() < 3 ? frames.size() : 3));
    for (std::size_t i = 0; i < few.size(); ++i)
        check(few[i] == frames[i]);

    PauseClips clips;
    const int width = 176, height = 144;
    check(clips.add(width, height, rateCode, clip) == 0);
    const int duration = frameDurationForRate(rateCode, width);
    const int chosen = clips.choose(width, height, duration);
    check(chosen == ((duration > 0 && !frames.empty()) ? 0 : -1));
    if (chosen < 0) {
        check(!clips.nextFrame());
        return 0;
    }
    for (std::size_t round = 0; round < frames.size() + 2; ++round) {
        const auto frame = clips.nextFrame();
        check(frame.has_value());
        const ClipFrame& expected = frames[round % frames.size()];
        check(frame->first == (round % frames.size() == 0));
        check(frame->bytes.size() == expected.size);
        for (std::size_t i = 0; i < expected.size; ++i)
            check(frame->bytes[i] == clip[expected.offset + i]);
    }
    return 0;
}

#pragma once
// What a paused cast sends instead of the live stream: frames of a stored
// pause clip in place of video, silence in place of audio.
//
// A clip is a run of frames, each a 32-bit little-endian length followed by
// that many bytes of compressed video. At most 100 frames of a clip count; a
// frame whose length runs past the clip's data ends the clip before that
// frame, so a cut clip still yields whole frames only.
//
// Not thread-safe: the cast guards its clips with its own lock.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace stream::cast {

inline constexpr int kPauseClipSlots = 16;
inline constexpr std::size_t kPauseClipFrameLimit = 100;
inline constexpr std::size_t kClipLengthField = 4;

// One frame of a clip: where its bytes begin (after the length field) and
// how many there are.
struct ClipFrame {
    std::size_t offset = 0;
    std::size_t size = 0;
    bool operator==(const ClipFrame&) const = default;
};

// The frames of a clip in order, at most `limit` of them.
std::vector<ClipFrame> walkClip(std::span<const std::uint8_t> clip, std::size_t limit = kPauseClipFrameLimit);

// What the clip choice looks at in a slot. A slot without frames is never
// chosen.
struct PauseClipKey {
    int width = 0;
    int height = 0;
    int frameDurationMs = 0;
    std::size_t frames = 0;
};

// The first slot whose picture size equals the stream's and whose frame
// duration lies within one twelfth of the stream's frame interval, both
// bounds included; -1 when none fits or the interval is unknown (0).
int choosePauseClip(std::span<const PauseClipKey> keys, int width, int height, int frameIntervalMs);

class PauseClips {
public:
    struct Frame {
        std::span<const std::uint8_t> bytes;
        bool first = false;  // the clip's first frame (a clean point)
    };

    // Copies the clip into the first free slot and counts its frames; the
    // slot's index, or -1 when every slot is taken or memory is short.
    int add(int width, int height, int rateCode, std::span<const std::uint8_t> clip);
    // Frees every slot and the choice.
    void clear();

    // Chooses the clip for a stream (choosePauseClip) and rewinds it to its
    // first frame. The chosen slot, or -1.
    int choose(int width, int height, int frameIntervalMs);
    void clearChoice() { chosen_ = -1; }
    int chosen() const { return chosen_; }

    // The chosen clip's next frame; the clip wraps after its last frame.
    // Nothing without a chosen clip.
    std::optional<Frame> nextFrame();

    std::optional<PauseClipKey> key(int slot) const;
    int used() const;

private:
    struct Slot {
        PauseClipKey key;
        std::vector<std::uint8_t> data;
        std::vector<ClipFrame> frames;
        std::size_t next = 0;
    };

    std::array<std::optional<Slot>, kPauseClipSlots> slots_;
    int chosen_ = -1;
};

// The fixed block a paused cast sends for a 128-byte audio sample.
std::span<const std::uint8_t, 128> silenceBlock();

// The audio a paused cast sends in place of a live sample of `size` bytes:
// the silence block for 128 bytes, else zeros.
std::vector<std::uint8_t> pausedAudioSample(std::size_t size);

}  // namespace stream::cast

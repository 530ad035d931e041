/*
 * Keeps copies of pause clips in fixed slots, picks the one that fits a stream and plays its
 * frames in a loop. Adding a clip indexes its frames once, as offsets into the slot's own copy. A
 * successful choice names the slot that nextFrame then reads and advances, until another choice or
 * a clear. Substitute audio comes from free functions that share no state with the slots.
 */
#include "stream/cast/pause_clips.h"

#include "stream/cast/pause_clip_set.h"

#include <new>

namespace stream::cast {

std::vector<ClipFrame> walkClip(std::span<const std::uint8_t> clip, std::size_t limit)
{
    std::vector<ClipFrame> frames;
    std::size_t at = 0;
    // The position never passes the end, so the subtraction cannot wrap; one to three bytes left
    // over are too few for a length field and end the walk.
    while (frames.size() < limit && clip.size() - at >= kClipLengthField) {
        const std::size_t length = std::size_t{clip[at]} | (std::size_t{clip[at + 1]} << 8) |
                                   (std::size_t{clip[at + 2]} << 16) | (std::size_t{clip[at + 3]} << 24);
        at += kClipLengthField;
        // Comparing with what remains, instead of adding length to the position, cannot overflow.
        // The bytes 02 00 00 00 AA BB pass and give the frame {4, 2}.
        if (length > clip.size() - at)
            break;
        frames.push_back({at, length});
        at += length;
    }
    return frames;
}

int choosePauseClip(std::span<const PauseClipKey> keys, int width, int height, int frameIntervalMs)
{
    if (frameIntervalMs <= 0)
        return -1;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const PauseClipKey& slot = keys[i];
        if (slot.frames == 0 || slot.width != width || slot.height != height)
            continue;
        // |duration - interval| <= interval / 12, kept in whole numbers.
        const long long difference = static_cast<long long>(slot.frameDurationMs) - frameIntervalMs;
        // At 250 ms a 232 ms clip fits, as 12 * 18 = 216; at 40 ms a 33 ms clip does not, as 12 *
        // 7 = 84.
        if (12 * (difference < 0 ? -difference : difference) <= frameIntervalMs)
            return static_cast<int>(i);
    }
    return -1;
}

int PauseClips::add(int width, int height, int rateCode, std::span<const std::uint8_t> clip)
{
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (slots_[i])
            continue;
        try {
            // Built aside and moved in last, so that a failed allocation leaves the array's slot
            // free.
            Slot slot;
            slot.data.assign(clip.begin(), clip.end());
            slot.frames = walkClip(slot.data);
            // An unknown rate code gives duration 0, which fits no positive interval: such a clip
            // takes a slot but is never chosen.
            slot.key = {width, height, frameDurationForRate(rateCode, width), slot.frames.size()};
            slots_[i] = std::move(slot);
        } catch (const std::bad_alloc&) {
            return -1;
        }
        return static_cast<int>(i);
    }
    return -1;
}

void PauseClips::clear()
{
    for (auto& slot : slots_)
        slot.reset();
    // nextFrame dereferences the chosen slot unchecked, so the choice must go with the slots.
    chosen_ = -1;
}

int PauseClips::choose(int width, int height, int frameIntervalMs)
{
    // Free slots keep a default key with 0 frames, which the choice skips, so key indexes equal
    // slot indexes.
    std::array<PauseClipKey, kPauseClipSlots> keys{};
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (slots_[i])
            keys[i] = slots_[i]->key;
    }
    chosen_ = choosePauseClip(keys, width, height, frameIntervalMs);
    if (chosen_ >= 0)
        slots_[static_cast<std::size_t>(chosen_)]->next = 0;
    return chosen_;
}

std::optional<PauseClips::Frame> PauseClips::nextFrame()
{
    if (chosen_ < 0)
        return std::nullopt;
    Slot& slot = *slots_[static_cast<std::size_t>(chosen_)];
    const std::size_t index = slot.next;
    // A chosen slot has at least one frame, so this index is valid and the modulus below is not
    // zero.
    const ClipFrame& frame = slot.frames[index];
    slot.next = (index + 1) % slot.frames.size();
    // The bytes are a view into the slot and must not be used after clear().
    return Frame{std::span(slot.data).subspan(frame.offset, frame.size), index == 0};
}

std::optional<PauseClipKey> PauseClips::key(int slot) const
{
    if (slot < 0 || slot >= kPauseClipSlots || !slots_[static_cast<std::size_t>(slot)])
        return std::nullopt;
    return slots_[static_cast<std::size_t>(slot)]->key;
}

int PauseClips::used() const
{
    int count = 0;
    for (const auto& slot : slots_)
        count += slot ? 1 : 0;
    return count;
}

namespace {

constexpr std::uint8_t kSilence[128] = {
    0x33, 0xf0, 0x0c, 0x03, 0x33, 0xc3, 0xcc, 0x00, 0x0c, 0xf3, 0xff, 0xfc, 0xff, 0x30, 0xc0, 0xc3,
    0xf0, 0xf3, 0x0f, 0x3c, 0x00, 0x3c, 0xcf, 0xcc, 0x03, 0xc0, 0x3c, 0x0c, 0xf0, 0xc0, 0xc0, 0x03,
    0x0f, 0x30, 0x00, 0xc0, 0xc3, 0xfc, 0x30, 0xfc, 0x03, 0x00, 0x03, 0x30, 0x3f, 0xf0, 0xcc, 0xcc,
    0x03, 0xff, 0xff, 0xf3, 0xcc, 0xf0, 0x0f, 0xc0, 0x0c, 0x30, 0xcc, 0x33, 0x0c, 0xc3, 0x00, 0x3c,
    0x03, 0x0f, 0x0c, 0xc0, 0x03, 0x03, 0x0f, 0x03, 0x00, 0x00, 0xc0, 0xf0, 0xf0, 0xcc, 0xf0, 0xc3,
    0x00, 0xff, 0x00, 0x30, 0x30, 0xcc, 0x0c, 0xc3, 0x0f, 0xcf, 0xff, 0xf3, 0xcc, 0xcc, 0x0f, 0xfc,
    0xc0, 0x0f, 0xf3, 0xc0, 0xff, 0x3c, 0x0f, 0xc3, 0x3f, 0xcf, 0x00, 0x30, 0x33, 0xc3, 0xc3, 0x03,
    0xc0, 0x00, 0xcc, 0xf0, 0xf0, 0xff, 0xc3, 0xf0, 0xcc, 0xc0, 0x3c, 0xcf, 0x0c, 0xc0, 0xcc, 0x3f,
};

}  // namespace

std::span<const std::uint8_t, 128> silenceBlock()
{
    return std::span<const std::uint8_t, 128>(kSilence);
}

std::vector<std::uint8_t> pausedAudioSample(std::size_t size)
{
    // Exactly 128 bytes get the block; size 0 gives an empty vector.
    if (size == sizeof kSilence)
        return std::vector<std::uint8_t>(std::begin(kSilence), std::end(kSilence));
    return std::vector<std::uint8_t>(size, 0);
}

}  // namespace stream::cast

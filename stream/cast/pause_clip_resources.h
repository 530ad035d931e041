#pragma once
// The pause clips compiled into the cast library (made at build time by
// tools/pauseclips), looked up by resource number or by the bits of the
// "LoadPauseData" setting.

#include "stream/cast/pause_clip_set.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace stream::cast {

struct PauseClipResource {
    PauseClipEntry entry;
    std::span<const std::uint8_t> data;  // the clip, in the clip format
};

// Every clip, in the order of kPauseClipSet.
std::span<const PauseClipResource> pauseClipResources();

// The clip stored under a resource number; nothing for a number without one.
std::optional<PauseClipResource> findPauseClip(int resource);

// The clips whose set bit is in `setBits`, in resource order.
std::vector<PauseClipResource> pauseClipsForSets(std::uint32_t setBits);

}  // namespace stream::cast

/*
 * Scans the compiled-in clip table by resource number or set bits and returns copies whose data
 * spans share the table's bytes.
 */
#include "stream/cast/pause_clip_resources.h"

namespace stream::cast {

std::optional<PauseClipResource> findPauseClip(int resource)
{
    for (const PauseClipResource& clip : pauseClipResources()) {
        if (clip.entry.resource == resource)
            return clip;
    }
    return std::nullopt;
}

std::vector<PauseClipResource> pauseClipsForSets(std::uint32_t setBits)
{
    std::vector<PauseClipResource> clips;
    for (const PauseClipResource& clip : pauseClipResources()) {
        // One shared bit is enough: 3 takes both sets, 0 takes nothing.
        if (clip.entry.set & setBits)
            clips.push_back(clip);
    }
    return clips;
}

}  // namespace stream::cast

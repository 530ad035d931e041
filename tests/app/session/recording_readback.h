#pragma once
// Reading a local recording back: the recordings of a folder, and a walk of
// one from its header to its end.

#include "lumo/recordplay/frame_walker.h"

#include <filesystem>
#include <vector>

namespace apptest {

inline std::vector<std::filesystem::path> recordingsIn(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".rec")
            found.push_back(entry.path());
    return found;
}

struct RecordingWalk {
    bool finished = false;     // the header says the recording was ended
    std::size_t frames = 0;    // frames walked
    bool countMatches = false; // as many as the header counts
    bool reachesEnd = false;   // the frames lie back to back up to the file's end
};

inline RecordingWalk walkRecording(const std::filesystem::path& path)
{
    RecordingWalk walk;
    lumo::recordplay::RecordedFile file;
    std::vector<std::uint8_t> headerBytes(lumo::recfile::kHeaderSize);
    if (!file.open(path) || !file.readExact(0, headerBytes))
        return walk;
    const auto header = lumo::recfile::parseHeader(headerBytes);
    if (!header)
        return walk;
    walk.finished = lumo::recfile::isFinished(*header);
    lumo::recordplay::FrameWalker walker(file, lumo::recfile::Kind::Jpeg);
    walk.frames = walker.walkAll();
    walk.countMatches = walk.frames == header->frameCount;
    std::uint64_t end = lumo::recfile::kHeaderSize;
    bool backToBack = true;
    for (std::size_t i = 0; i < walk.frames; ++i) {
        const auto frame = walker.frame(i);
        backToBack = backToBack && frame && frame->offset == end;
        if (frame)
            end = frame->offset + frame->size;
    }
    walk.reachesEnd = backToBack && end == file.length();
    return walk;
}

}  // namespace apptest

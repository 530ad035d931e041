/*
 * Plays back recorded files through handles, each holding a sorted list of files, a cursor into it
 * and a byte offset in the current file. Opening a name or pattern filters the candidate files and
 * lists the handle; the public calls that take a handle look it up in that list before touching
 * it. Header reads and frame reads move the same cursor, so a header read also decides where the
 * next frame comes from. Separately, a frame described by its path, offset and size can be copied
 * into a temporary file without any handle.
 */
#include "lumo/recordplay/playback_engine.h"

#include "platform/paths/paths.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <new>
#include <system_error>

namespace lumo::recordplay {

// State behind one handle. `cursor` and `readOffset` say where the next frame is read, while
// `openIndex` says which file is really open; the two may differ after the cursor moves, and
// nextPlayInfo then opens the right file.
struct PlaybackEngine::PlayFile {
    std::vector<std::filesystem::path> index;
    std::size_t cursor = 0;  // index.size(): none (past the last file)
    std::uint64_t readOffset = recfile::kHeaderSize;
    RecordedFile file;
    std::size_t openIndex = SIZE_MAX;  // the index entry `file` holds open, if any

    // Opens index entry i as `file`, also when it is open already (its
    // length is read again).
    bool open(std::size_t i)
    {
        // SIZE_MAX is no valid entry, so after a failed open the comparison below gives false and
        // the next frame read tries to open the file again.
        openIndex = file.open(index[i]) ? i : SIZE_MAX;
        return openIndex == i;
    }
};

namespace {

char lower(char c)
{
    // The cast matters: std::tolower is undefined for negative values other than EOF, which bytes
    // above 0x7F would be where char is signed.
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// Matches * (any run) and ? (one character), ignoring ASCII case.
bool wildcardMatch(std::string_view pattern, std::string_view name)
{
    // `starP` is the last * met and `starN` the place in the name where its run currently ends.
    // Going back to the last * alone is enough, as a longer run for an earlier one can gain
    // nothing.
    std::size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        // A * of the pattern is a run even where the name has a * too.
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || lower(pattern[p]) == lower(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            // Mismatch after a *: let its run take one more character and retry. With "*.rec" and
            // "a.b.rec", the first dot matches but b against r fails; the run grows to "a.b" and
            // the rest then matches.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // The name is used up, so what is left of the pattern may only be stars, which match an empty
    // run.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool isRegularFile(const std::filesystem::path& path)
{
    // The error_code overload does not throw; a path that cannot be examined simply counts as not
    // regular.
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// The header of a file; nullopt when it cannot be read or lacks the signature.
std::optional<recfile::Header> readHeaderOf(RecordedFile& file)
{
    std::array<std::uint8_t, recfile::kHeaderSize> bytes{};
    // A file shorter than the header fails here, so parseHeader gets a full header's worth of
    // bytes.
    if (!file.readExact(0, bytes))
        return std::nullopt;
    return recfile::parseHeader(bytes);
}

}  // namespace

PlaybackEngine::PlaybackEngine(recfile::Kind kind, IsBeingRecorded isBeingRecorded)
    : kind_(kind), isBeingRecorded_(std::move(isBeingRecorded))
{
}

// Defined here because destroying the unique_ptr list needs the complete PlayFile, which the
// header only declares.
PlaybackEngine::~PlaybackEngine() = default;

PlaybackEngine::PlayHandle PlaybackEngine::OpenPlayFile(const std::string& nameOrPattern, bool /*lookUp*/)
{
    if (nameOrPattern.empty())
        return nullptr;
    const std::size_t slash = nameOrPattern.rfind('/');
    const std::filesystem::path folder =
        slash == std::string::npos ? std::filesystem::path(".") : std::filesystem::path(nameOrPattern.substr(0, slash + 1));
    const std::string pattern = slash == std::string::npos ? nameOrPattern : nameOrPattern.substr(slash + 1);
    if (pattern.empty())
        return nullptr;
    // A * or ? makes a pattern only where no file has that very name (found
    // as a plain name is): a recording named "x?.rec" opens alone, never
    // together with "xy.rec".
    const std::optional<std::filesystem::path> named = platform::paths::findIgnoringCase(folder, pattern);
    const bool isPattern = !named && pattern.find_first_of("*?") != std::string::npos;

    std::vector<std::filesystem::path> candidates;
    if (isPattern) {
        std::error_code ec;
        // An unreadable or missing folder sets `ec` and ends the loop without an exception; names
        // gathered before an error are kept.
        for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (wildcardMatch(pattern, name))
                candidates.push_back(slash == std::string::npos ? std::filesystem::path(name) : folder / name);
        }
        // Directory order is unspecified, so sorting fixes the play order. It compares bytes, so
        // "B.rec" comes before "a.rec" although matching ignores case.
        std::sort(candidates.begin(), candidates.end());
    } else if (named) {
        candidates.push_back(slash == std::string::npos ? named->filename() : *named);
    }

    auto play = std::make_unique<PlayFile>();
    for (const std::filesystem::path& path : candidates) {
        if (!isRegularFile(path))
            continue;
        // An empty std::function throws when called, hence the test before it.
        if (isBeingRecorded_ && isBeingRecorded_(path))
            continue;
        RecordedFile file;
        if (!file.open(path))
            continue;
        const std::optional<recfile::Header> header = readHeaderOf(file);
        if (!header)
            continue;
        if ((isPattern || namedFilesMustBeFinished_) && !recfile::isFinished(*header))
            continue;
        play->index.push_back(path);
    }
    if (play->index.empty())
        return nullptr;
    // The filter loop used its own RecordedFile for each candidate, so the first file is opened
    // again in the play file and its header checked once more.
    if (!play->open(0) || !readHeaderOf(play->file))
        return nullptr;
    // The index was built without the lock, since no other thread could see it yet; only the
    // shared list needs it.
    const std::lock_guard lock(mutex_);
    playFiles_.push_back(std::move(play));
    // The handle is the address of the PlayFile itself, which stays put when the vector grows
    // because the vector holds only pointers.
    return playFiles_.back().get();
}

void PlaybackEngine::ClosePlayFile(PlayHandle handle)
{
    const std::lock_guard lock(mutex_);
    // Handles are compared and not dereferenced, so null or an already closed handle just matches
    // nothing.
    std::erase_if(playFiles_, [handle](const std::unique_ptr<PlayFile>& p) { return p.get() == handle; });
}

bool PlaybackEngine::isListed(PlayHandle handle) const
{
    // Takes the mutex itself, and std::mutex is not recursive: do not call this with mutex_ held.
    // The lock is gone on return, so the handle stays valid only if no other thread closes it
    // meanwhile.
    const std::lock_guard lock(mutex_);
    return handle != nullptr &&
           std::any_of(playFiles_.begin(), playFiles_.end(), [handle](const auto& p) { return p.get() == handle; });
}

std::vector<std::filesystem::path> PlaybackEngine::playIndex(PlayHandle handle) const
{
    if (!isListed(handle))
        return {};
    return handle->index;
}

bool PlaybackEngine::ReadFirstFileHeader(PlayHandle handle, FileHeaderInfo& out, const char* companionExtension)
{
    if (!isListed(handle) || handle->index.empty())
        return false;
    handle->cursor = 0;
    return readHeader(*handle, out, companionExtension);
}

bool PlaybackEngine::ReadNextFileHeader(PlayHandle handle, FileHeaderInfo& out, const char* companionExtension)
{
    if (!isListed(handle) || handle->index.empty() || handle->cursor >= handle->index.size())
        return false;
    // Stepping past the last file leaves the cursor at index.size(), where frame reads also return
    // false until a "first" call sets it back to 0.
    if (++handle->cursor >= handle->index.size())
        return false;
    return readHeader(*handle, out, companionExtension);
}

bool PlaybackEngine::readHeader(PlayFile& play, FileHeaderInfo& out, const char* companionExtension)
{
    const std::filesystem::path& path = play.index[play.cursor];
    out = FileHeaderInfo{};
    out.path = path;
    // Opens the file even if it is open already, so that the length is current before an
    // unfinished file is walked.
    if (!play.open(play.cursor))
        return false;
    const std::optional<recfile::Header> header = readHeaderOf(play.file);
    if (!header)
        return false;
    // Frame reading now starts at this file's first frame, whatever was read before.
    play.readOffset = recfile::kHeaderSize;
    out.headerFlag = header->flag != 0;
    if (recfile::isFinished(*header)) {
        out.firstFrame = header->firstFrame;
        out.lastFrame = header->lastFrame;
        out.frameCount = header->frameCount;
    } else {
        // Cut short: count and times come from the frames themselves.
        out.finished = false;
        FrameWalker walker(play.file, kind_);
        const std::size_t count = walker.walkAll();
        out.frameCount = static_cast<std::uint32_t>(std::min<std::size_t>(count, UINT32_MAX));
        // The check also keeps `count - 1` from wrapping around. With no frames, both times stay
        // zero.
        if (count > 0) {
            if (const std::optional<PlayInfo> first = walker.frame(0))
                out.firstFrame = first->time;
            if (const std::optional<PlayInfo> last = walker.frame(count - 1))
                out.lastFrame = last->time;
        }
    }
    if (companionExtension != nullptr) {
        std::string companion = path.string();
        const std::size_t dot = companion.rfind('.');
        const std::size_t slash = companion.rfind('/');
        if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
            // For "/rec/a.rec", "alm" keeps the dot and gives "/rec/a.alm"; an empty extension
            // drops it and gives "/rec/a". A dot inside a folder name is not taken for an
            // extension.
            companion.resize(*companionExtension == '\0' ? dot : dot + 1);
            companion += companionExtension;
        }
        std::error_code ec;
        const std::uintmax_t size = std::filesystem::file_size(companion, ec);
        // On error file_size returns the largest value, so `ec` has to be tested as well as the
        // size.
        out.companionFound = !ec && size > 34;
    }
    return true;
}

bool PlaybackEngine::readFrame(RecordedFile& file, std::uint64_t& offset, PlayInfo& info, bool& endOfFile) const
{
    return kind_ == recfile::Kind::Jpeg ? ReadJpegFrameInfo(file, offset, info, endOfFile)
                                        : ReadMpegFrameInfo(file, offset, info, endOfFile);
}

bool PlaybackEngine::GetFirstPlayInfo(PlayHandle handle, PlayInfo& out)
{
    if (!isListed(handle) || handle->index.empty())
        return false;
    handle->cursor = 0;
    handle->readOffset = recfile::kHeaderSize;
    return nextPlayInfo(*handle, out);
}

bool PlaybackEngine::GetNextPlayInfo(PlayHandle handle, PlayInfo& out)
{
    if (!isListed(handle) || handle->cursor >= handle->index.size())
        return false;
    return nextPlayInfo(*handle, out);
}

// Needs a cursor below index.size(); both callers and the loop's end check that. The file stays
// open between calls, which keeps its read-ahead window useful.
bool PlaybackEngine::nextPlayInfo(PlayFile& play, PlayInfo& out)
{
    for (;;) {
        if (play.openIndex != play.cursor && !play.open(play.cursor))
            return false;
        std::uint64_t offset = play.readOffset;
        bool endOfFile = false;
        // The reader leaves `out` as it is when it fails.
        if (readFrame(play.file, offset, out, endOfFile)) {
            out.file = play.index[play.cursor].native();
            // After the last frame the cursor already stands on the next file, or on index.size(),
            // which makes the next call return false.
            if (endOfFile) {
                play.readOffset = recfile::kHeaderSize;
                ++play.cursor;
            } else {
                play.readOffset = offset;
            }
            return true;
        }
        // No frame here: the file is empty, damaged or cut off at this point. The rest of it is
        // skipped and the next file is tried from its first frame.
        play.readOffset = recfile::kHeaderSize;
        if (++play.cursor >= play.index.size())
            return false;
    }
}

bool PlaybackEngine::ReadFrameData(const std::filesystem::path& file, std::uint64_t offset, std::span<std::uint8_t> buffer)
{
    // Uses a file object of its own, so it disturbs no play handle and works after the handle is
    // closed.
    RecordedFile f;
    return f.open(file) && f.readExact(offset, buffer);
}

std::string formatDateTime(const SystemTime& t)
{
    char text[40];
    // The precision pads with zeros: 5 March 2024, 07:08:09 and 12 ms gives "20240305070809012".
    std::snprintf(text, sizeof text, "%4.4d%2.2d%2.2d%2.2d%2.2d%2.2d%3.3d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second, t.milliseconds);
    return text;
}

JpegTmpfile MakeJpegTmpfile(const PlayInfo& element)
{
    JpegTmpfile result;
    std::vector<std::uint8_t> frame;
    try {
        frame.resize(element.size);
    } catch (const std::bad_alloc&) {
        result.status = kTmpfileNotRead;
        return result;
    }
    // The frame is read before the temporary file is made, so a failed read leaves no file behind.
    if (element.size == 0 || !PlaybackEngine::ReadFrameData(element.file, element.offset, frame)) {
        result.status = kTmpfileNotRead;
        return result;
    }
    const std::optional<platform::paths::TempFile> temp = platform::paths::makeTempFile("KDM", ".tmp");
    if (!temp) {
        result.status = kTmpfileNotWritten;
        return result;
    }
    std::size_t done = 0;
    bool ok = true;
    while (done < frame.size()) {
        // write may take only part of the data, so the loop goes on from `done`. An interrupted
        // call is repeated; a result of 0 counts as failure, or the loop might never end.
        const ssize_t n = ::write(temp->fd, frame.data() + done, frame.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // Some file systems report a failed write only at close, so its result counts too.
    if (::close(temp->fd) != 0)
        ok = false;
    if (!ok) {
        std::error_code ec;
        std::filesystem::remove(temp->path, ec);
        result.status = kTmpfileNotWritten;
        return result;
    }
    result.status = kTmpfileOk;
    result.file = temp->path;
    result.dateTime = formatDateTime(element.time);
    return result;
}

}  // namespace lumo::recordplay

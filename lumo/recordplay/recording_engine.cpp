/*
 * Writes recordings to disk and watches the free space while doing so. A recording goes through
 * OpenRecordFile, which creates the file with a bare header, then WriteRecordFrame for each frame,
 * then CloseRecordFile, which writes the real header over the first one. What that header needs is
 * gathered in the Recording meanwhile. DeleteOldRecordings makes room, at the start or when a
 * secondary recording runs low. Problems reach the owner as posted notices, while the caller sees
 * only a null handle or a 0.
 */
#include "lumo/recordplay/recording_engine.h"

#include "lumo/camera/camera_settings.h"
#include "lumo/recordplay/recorded_file_format.h"
#include "platform/paths/paths.h"
#include "platform/profile/name_compare.h"
#include "platform/profile/profile_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <system_error>
#include <tuple>
#include <unordered_set>

namespace fs = std::filesystem;

namespace lumo::recordplay {

struct RecordingEngine::Recording {
    int fd = -1;
    fs::path path;
    // Picks the stop threshold; only a recording with this unset triggers housekeeping while it is
    // being written.
    bool primary = true;
    double freeSpace = 0;
    int retentionDaysWhileWriting = 0;
    std::uint32_t frameCount = 0;
    // A flag of its own, because an all-zero frame time is a valid first time and could not mark
    // "none yet".
    bool firstFrameSeen = false;
    bool failed = false;            // a write failed: the recording must end
    std::uint64_t endOffset = recfile::kHeaderSize;  // end of the last whole frame
    fs::path renameTarget;          // type 20: named after the first frame's time
    std::string companionExtension;
    bool hasText = false;
    std::string text;
    std::uint8_t flag = 0;
    SystemTime firstFrame;
    SystemTime lastFrame;
    std::vector<std::string> names;  // distinct texts in the order first seen
    // Holds the same texts as names, for a quick duplicate test on each frame; names keeps the
    // order.
    std::unordered_set<std::string> nameSet;
};

namespace {

constexpr int kMaxNameSuffix = 9999;

fs::path folderOf(const fs::path& file)
{
    // A bare file name has an empty parent path, which cannot be opened as a folder, so "." stands
    // in for it.
    fs::path folder = file.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

std::string extensionOf(const fs::path& file)
{
    std::string ext = file.extension().string();
    return ext.empty() ? ext : ext.substr(1);
}

// Writes all bytes at offset; false with errno set (ENOSPC for a write that
// stops short without an error).
bool writeAllAt(int fd, const std::uint8_t* data, std::size_t length, off_t offset)
{
    while (length > 0) {
        // pwrite takes its position from the argument, so header and frames can be written in any
        // order without seeking.
        const ssize_t n = ::pwrite(fd, data, length, offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        data += n;
        length -= static_cast<std::size_t>(n);
        offset += n;
    }
    return true;
}

// Moves source to the first free name of target's suffix series without
// replacing any file. The new path, or empty when every try failed.
fs::path renameWithoutReplacing(const fs::path& source, const fs::path& target)
{
    for (int n = 0; n <= kMaxNameSuffix; ++n) {
        const fs::path candidate = suffixedPath(target, n);
        // The source may be in the series itself. If "20021213120005-1.rec" is to become
        // "20021213120005.rec" and that name is taken, n = 1 meets the source, which then keeps
        // its name instead of moving on to "-2".
        if (candidate == source)
            return source;
        if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, candidate.c_str(), RENAME_NOREPLACE) == 0)
            return candidate;
        if (errno == EEXIST)
            continue;
        // Only a taken name is worth another suffix; other errors would come back for every
        // candidate.
        if (errno != EINVAL && errno != ENOSYS)
            return {};
        // The file system cannot rename without replacing: a hard link fails
        // on an existing name just the same.
        if (::link(source.c_str(), candidate.c_str()) == 0) {
            ::unlink(source.c_str());
            return candidate;
        }
        if (errno != EEXIST)
            return {};
    }
    return {};
}

auto timeKey(const SystemTime& t)
{
    // Tuples compare from left to right, hence year first. Milliseconds are left out, so a frame
    // at 23:59:59.500 still counts as within a cut-off of 23:59:59.
    return std::make_tuple(t.year, t.month, t.day, t.hour, t.minute, t.second);
}

// Today at 23:59:59 local time minus days.
SystemTime cutOff(int days)
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    // May go to zero or below, which mktime carries into the month before: 13 December minus 15
    // days is day -2, that is 28 November.
    local.tm_mday -= days;
    local.tm_hour = 23;
    local.tm_min = 59;
    local.tm_sec = 59;
    // Lets mktime work out daylight saving for the target day, which may differ from today's.
    local.tm_isdst = -1;
    std::mktime(&local);  // normalises the day
    SystemTime t;
    t.year = static_cast<std::uint16_t>(local.tm_year + 1900);
    t.month = static_cast<std::uint16_t>(local.tm_mon + 1);
    t.day = static_cast<std::uint16_t>(local.tm_mday);
    t.hour = 23;
    t.minute = 59;
    t.second = 59;
    return t;
}

bool endsWith(std::string_view text, std::string_view tail)
{
    // An empty tail matches every text; DeleteOldRecordings relies on this when it has no text
    // filter.
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

}  // namespace

fs::path suffixedPath(const fs::path& file, int n)
{
    if (n <= 0)
        return file;
    fs::path result = file;
    result.replace_filename(file.stem().string() + "-" + std::to_string(n) + file.extension().string());
    return result;
}

RecordingEngine::RecordingEngine() : RecordingEngine(lumo::cameraSettingsPath()) {}

RecordingEngine::RecordingEngine(const fs::path& settingsFile)
    : recordPlayIni_(platform::paths::installFolder() / "recordplay.ini"),
      simulationCount_(platform::profile::readInt(settingsFile, "RecordPlay", "DiskLimit Error Check", 0))
{
}

RecordingEngine::~RecordingEngine()
{
    for (const auto& r : recordings_)
        if (r->fd >= 0)
            ::close(r->fd);
}

void RecordingEngine::SetDiskThresholds(double primaryStop, double secondaryStop, double warningMargin)
{
    primaryStop_ = primaryStop;
    secondaryStop_ = secondaryStop;
    warningMargin_ = warningMargin;
}

void RecordingEngine::SetNotifyWindow(unsigned stopMessage, unsigned warningMessage, platform::TargetId owner)
{
    stopMessage_ = stopMessage;
    warningMessage_ = warningMessage;
    owner_ = owner;
}

void RecordingEngine::setFreeSpaceProvider(FreeSpaceProvider provider) { freeSpace_ = std::move(provider); }

void RecordingEngine::notify(unsigned message, platform::WParam code, platform::LParam moreInfo) const
{
    if (owner_ != 0 && message != 0)
        platform::MessageTarget::post(owner_, message, code, moreInfo);
}

double RecordingEngine::stopThreshold(const Recording& r) const
{
    return r.primary ? primaryStop_ : secondaryStop_;
}

RecordingEngine::Recording* RecordingEngine::find(Handle record) const
{
    if (!record)
        return nullptr;
    // Compares addresses only and never looks through the handle, so one whose recording has been
    // closed is not dereferenced.
    for (const auto& r : recordings_)
        if (r.get() == record)
            return r.get();
    return nullptr;
}

double RecordingEngine::GetFreeDiskSpace(const fs::path& path) const
{
    const fs::path folder = folderOf(path);
    if (freeSpace_)
        return freeSpace_(folder);
    return static_cast<double>(platform::paths::freeBytes(folder));
}

double RecordingEngine::freeSpaceOf(const Recording& r) const
{
    if (freeSpace_)
        return freeSpace_(folderOf(r.path));
    // The open file names its volume: no path look-up on every frame.
    struct statvfs info {};
    // A failed query counts as 0 bytes, which stops the recording under any positive threshold.
    if (::fstatvfs(r.fd, &info) != 0)
        return 0;
    // f_bavail counts the blocks open to ordinary users in units of f_frsize: 25600 blocks of 4096
    // bytes are 104857600, exactly the default secondary threshold.
    return static_cast<double>(info.f_bavail) * static_cast<double>(info.f_frsize);
}

bool RecordingEngine::isRecording(const fs::path& file) const
{
    const fs::path wanted = file.lexically_normal();
    std::error_code ec;
    for (const auto& r : recordings_) {
        if (r->path.lexically_normal() == wanted)
            return true;
        // Catches another spelling of the same file, such as a relative path or a symbolic link.
        // With ec given, a file that does not exist yields false instead of an exception.
        if (fs::equivalent(r->path, file, ec))
            return true;
    }
    return false;
}

DeleteResult RecordingEngine::deleteRecording(const fs::path& file)
{
    // Must come before the unlink, which succeeds on an open file too: the recording would go on
    // writing to a file without a name.
    if (isRecording(file))
        return DeleteResult::Busy;
    return ::unlink(file.c_str()) == 0 ? DeleteResult::Deleted : DeleteResult::Failed;
}

fs::path RecordingEngine::recordingPath(Handle record) const
{
    const Recording* r = find(record);
    return r ? r->path : fs::path();
}

RecordingEngine::Handle RecordingEngine::OpenRecordFile(const fs::path& file, const OpenOptions& options)
{
    // Without this test the exclusive create below would find the name taken and start a second
    // recording under a suffix.
    if (isRecording(file)) {
        notify(stopMessage_, kStopAlreadyRecording, options.moreInfo);
        return nullptr;
    }
    const std::string text = options.text.value_or(std::string());
    // Runs before the space check, so the bytes it frees already count for this start.
    if (options.retentionDaysAtStart != 0)
        DeleteOldRecordings(folderOf(file), extensionOf(file), options.retentionDaysAtStart,
                            options.companionExtension, text);

    const double threshold = options.primary ? primaryStop_ : secondaryStop_;
    // Free space exactly at the threshold is still enough to start.
    if (GetFreeDiskSpace(file) < threshold) {
        if (options.notify)
            notify(stopMessage_, kStopLowDiskAtStart, options.moreInfo);
        return nullptr;
    }

    auto record = std::make_unique<Recording>();
    int fd = -1;
    for (int n = 0; n <= kMaxNameSuffix && fd < 0; ++n) {
        record->path = suffixedPath(file, n);
        // O_EXCL makes the test for a free name and the creation one step, so no other process can
        // take the name in between.
        fd = ::open(record->path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        if (options.notify)
            notify(stopMessage_, kStopFileError, static_cast<platform::LParam>(errno));
        return nullptr;
    }
    record->fd = fd;
    const auto header = recfile::newHeaderBytes();
    if (!writeAllAt(fd, header.data(), header.size(), 0)) {
        // Saved first, since close and unlink may change errno before the notice is posted.
        const int error = errno;
        ::close(fd);
        ::unlink(record->path.c_str());
        if (options.notify)
            notify(stopMessage_, kStopFileError, static_cast<platform::LParam>(error));
        return nullptr;
    }

    record->primary = options.primary;
    record->freeSpace = GetFreeDiskSpace(record->path);
    record->retentionDaysWhileWriting = options.retentionDaysWhileWriting;
    record->companionExtension = options.companionExtension;
    record->hasText = options.text.has_value();
    record->text = text;
    // With the default margin, a primary recording starts with a warning between 120 MB and just
    // under 140 MB free.
    if (options.notify && record->freeSpace < threshold + warningMargin_)
        notify(warningMessage_, options.primary ? kWarnPrimaryLowDisk : kWarnSecondaryLowDisk, options.moreInfo);

    recordings_.push_back(std::move(record));
    simulationFrames_ = 0;
    // The vector holds unique_ptrs, so this address stays valid when later recordings make the
    // vector grow.
    return recordings_.back().get();
}

std::size_t RecordingEngine::WriteRecordFrame(Handle record, std::span<const std::uint8_t> data,
                                              std::optional<std::string_view> text,
                                              const std::optional<SystemTime>& frameTime, int cameraType)
{
    // Checks the space, appends the frame, and only then updates offset, count, texts and times,
    // so a refused or failed frame leaves no trace in the later header.
    Recording* r = find(record);
    if (!r || data.empty() || r->failed)
        return 0;

    r->freeSpace = freeSpaceOf(*r);
    const double savedSecondary = secondaryStop_;
    // Simulates a full disk: with a count of 100, the 101st frame since the last open finds the
    // secondary threshold 10 bytes above the free space. Primary recordings are not stopped by it,
    // though their frames are counted too. The true threshold must be put back before any return.
    if (simulationCount_ > 0 && ++simulationFrames_ > simulationCount_)
        secondaryStop_ = r->freeSpace + 10;
    if (!r->primary && r->freeSpace < secondaryStop_) {
        DeleteOldRecordings(folderOf(r->path), extensionOf(r->path), r->retentionDaysWhileWriting,
                            r->companionExtension, r->hasText ? r->text : std::string());
        // Measured again, so the frame is still written if housekeeping freed enough.
        r->freeSpace = freeSpaceOf(*r);
    }
    const bool low = r->freeSpace < stopThreshold(*r);
    secondaryStop_ = savedSecondary;
    // Does not set failed, so a further call would measure the space afresh.
    if (low) {
        notify(stopMessage_, kStopLowDiskSpace, 0);
        return 0;
    }

    // Append the frame; any failure cuts the file back to its last whole frame.
    if (!writeAllAt(r->fd, data.data(), data.size(), static_cast<off_t>(r->endOffset))) {
        // Saved before ftruncate can overwrite it.
        const int error = errno;
        r->failed = true;
        if (::ftruncate(r->fd, static_cast<off_t>(r->endOffset)) != 0) {
            // The header still counts whole frames only; a reader stops there.
        }
        notify(stopMessage_, kStopFileError, static_cast<platform::LParam>(error));
        return 0;
    }
    r->endOffset += data.size();

    ++r->frameCount;
    if (text) {
        std::string key(*text);
        // insert reports true only for a text not seen before, so each is listed once. The set has
        // its own copy by then, and key can be moved.
        if (r->nameSet.insert(key).second)
            r->names.push_back(std::move(key));
    }
    if (frameTime) {
        if (!r->firstFrameSeen) {
            r->firstFrameSeen = true;
            r->firstFrame = *frameTime;
            if (cameraType == kRenamedCameraType)
                r->renameTarget = recfile::recordingPath(folderOf(r->path), *frameTime, recfile::Kind::Jpeg);
        }
        r->lastFrame = *frameTime;
    }
    return data.size();
}

void RecordingEngine::CloseRecordFile(Handle record, int cameraType)
{
    // The order matters: the header needs the open descriptor, the rename needs the path in r, and
    // erasing the entry destroys r, so that comes last.
    Recording* r = find(record);
    if (!r)
        return;
    recfile::Header header;
    header.flag = r->flag;
    header.firstFrame = r->firstFrame;
    header.lastFrame = r->lastFrame;
    // The header has 32 slots; with 40 distinct texts, the first 32 seen are kept.
    header.names.assign(r->names.begin(),
                        r->names.begin() + static_cast<std::ptrdiff_t>(std::min(r->names.size(), recfile::kNameSlotCount)));
    header.frameCount = r->frameCount;
    const auto bytes = recfile::headerBytes(header);
    // Replaces the creation header in place; the frames start right behind these 8390 bytes and
    // stay untouched.
    writeAllAt(r->fd, bytes.data(), bytes.size(), 0);
    ::close(r->fd);
    r->fd = -1;

    // A failed rename leaves the recording under its start-time name.
    if (cameraType == kRenamedCameraType && r->firstFrameSeen && !r->renameTarget.empty())
        renameWithoutReplacing(r->path, r->renameTarget);

    recordings_.erase(std::find_if(recordings_.begin(), recordings_.end(),
                                   [r](const auto& p) { return p.get() == r; }));
}

void RecordingEngine::DeleteOldRecordings(const fs::path& folder, std::string_view extension,
                                          int retentionDays, std::string_view companionExtension,
                                          std::string_view text)
{
    // Works in two passes: the first reads headers and collects paths, the second deletes, so no
    // file disappears while the folder is still being searched.
    if (retentionDays <= 0)
        return;
    std::error_code ec;
    std::vector<fs::path> index;
    const std::string wantedExt = "." + std::string(extension);
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec) && platform::equalsIgnoringAsciiCase(it->path().extension().string(), wantedExt))
            index.push_back(it->path());
    }
    // Names begin with the date, so sorting brings recordings of one day together, and the
    // lastDate test below then searches the folder once per day.
    std::sort(index.begin(), index.end());
    if (index.empty())
        return;

    // With 30 days on 13 December the limit is 13 November 23:59:59: a recording begun that day
    // goes, one begun on 14 November at 00:00:00 stays.
    const auto limit = timeKey(cutOff(retentionDays));
    std::vector<fs::path> marked;
    SystemTime lastDate;
    for (const fs::path& file : index) {
        if (isRecording(file))
            continue;
        std::array<std::uint8_t, recfile::kHeaderSize> bytes{};
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        const ssize_t n = ::pread(fd, bytes.data(), bytes.size(), 0);
        ::close(fd);
        // A file too short for a whole header is kept, as its age cannot be told.
        if (n != static_cast<ssize_t>(bytes.size()))
            continue;
        const auto header = recfile::parseHeader(bytes);
        // Unfinished recordings have no usable times and are kept here, but the search by day
        // below goes by name alone and may still collect them.
        if (!header || !recfile::isFinished(*header))
            continue;
        const SystemTime& first = header->firstFrame;
        if (timeKey(first) > limit)
            continue;
        marked.push_back(file);
        fs::path companion = file;
        // The dot is added when missing: with "alm", "20021213120005.rec" leads to
        // "20021213120005.alm".
        companion.replace_extension(std::string(companionExtension));
        if (fs::is_regular_file(companion, ec) && fs::file_size(companion, ec) > 34)
            marked.push_back(companion);
        if (first.year != lastDate.year || first.month != lastDate.month || first.day != lastDate.day) {
            lastDate = first;
            char prefix[16];
            std::snprintf(prefix, sizeof prefix, "%4.4d%2.2d%2.2d", first.year % 10000, first.month % 100,
                          first.day % 100);
            // With the text "cam" only names ending in ".cam" match; without a text, every regular
            // file whose name starts with that day does, whatever its extension.
            const std::string tail = text.empty() ? std::string() : "." + std::string(text);
            for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
                const std::string name = it->path().filename().string();
                if (it->is_regular_file(ec) && name.rfind(prefix, 0) == 0 && endsWith(name, tail))
                    marked.push_back(it->path());
            }
        }
    }
    for (const fs::path& file : marked)
        if (!isRecording(file))
            fs::remove(file, ec);
}

}  // namespace lumo::recordplay

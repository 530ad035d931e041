#pragma once
// lumoc: recorded-file information and folders for the program.
//
// Texts are file names as bytes (no code-page conversion). Every function
// checks each size and offset it reads against the file before using it and
// never reads past what the file holds.

#include <cstdint>
#include <string>

#if defined(LUMOC_BUILDING)
#define LUMOC_EXPORT __attribute__((visibility("default")))
#else
#define LUMOC_EXPORT
#endif

namespace lumoc {

// A calendar time: eight unsigned 16-bit fields, in this order.
struct SystemTime {
    std::uint16_t year = 0, month = 0, dayOfWeek = 0, day = 0, hour = 0, minute = 0, second = 0,
                  milliseconds = 0;
};
static_assert(sizeof(SystemTime) == 16);

// One entry of the camera-side list file: 64 bytes, little-endian.
struct FileListInfo {
    char Name[27];          // ended by a NUL when shorter than 27 characters
    std::uint8_t padding;   // always 0 once filled: Name read as text ends here
    SystemTime StartTime;
    SystemTime EndTime;
    std::int32_t Count;
};
static_assert(sizeof(FileListInfo) == 64);

// The size of one entry in the camera-side list file: the entries are stored
// back to back in the record's own layout.
inline constexpr std::size_t kFileListEntrySize = 64;

// Results of GetMjpegInfo.
inline constexpr std::int32_t kInfoOk = 0;
inline constexpr std::int32_t kInfoUnfinished = -2;     // a start or end date is zero: not playable
inline constexpr std::int32_t kInfoCountTooLarge = -3;  // the header counts more frames than the file holds
inline constexpr std::int32_t kInfoNotRecording = -4;   // missing, not a regular file, unreadable, short, no signature

// Reads the header of the recording at `path`. kInfoOk: start and end are
// its first and last frame times and count its frame count (which may be 0).
// kInfoNotRecording leaves every out argument alone; the other failures set
// count to 0 and leave the times alone.
LUMOC_EXPORT std::int32_t GetMjpegInfo(const std::string& path, SystemTime& start, SystemTime& end,
                                       std::int32_t& count);

// Results of GetFileListInfo.
inline constexpr std::int32_t kListOk = 0;
inline constexpr std::int32_t kListBadArgument = -1;  // negative entry, no name or no record
inline constexpr std::int32_t kListUnreadable = -2;   // the file cannot be opened or read
inline constexpr std::int32_t kListNoEntry = -3;      // the file holds no whole entry of that number

// Fills `record` with entry `entry` (0 for the first) of the list file
// `listFile` (relative names resolve against the current folder). On any
// failure the record is left exactly as it was.
LUMOC_EXPORT std::int32_t GetFileListInfo(std::int32_t entry, const char* listFile, FileListInfo* record);

// Creates the folder `path` with any missing parents (new folders private to
// the user). 0 created, 1 it was there already, -1 failure (also for an empty
// path or one that names something other than a folder).
LUMOC_EXPORT std::int32_t MakeNewDir(const std::string& path);

}  // namespace lumoc

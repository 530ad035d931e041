#pragma once
// Listing the recordings of a folder: the files of one kind, their list
// lines (start and end time) read through lumoc, in display order.

#include "app/recording/playback_state.h"

#include <QString>

#include <optional>
#include <vector>

namespace app::recording {

// The extensions of the two kinds, exactly as they must be spelled.
inline constexpr const char* kMpegExtension = ".m4r";
inline constexpr const char* kJpegExtension = ".rec";

// The UI texts of a list line, looked up once per listing: the date and
// time separators ([TIMEUNIT_A] 1 and 2) and the text between start and end
// ([UNIT_A] 2).
struct ListTextParts {
    QString date;
    QString time;
    QString between;
    static ListTextParts fromUiText();
};

// A time as the list shows it: "YYYY/MM/DD hh:mm:ss" with those separators.
QString recordingTimeText(const lumoc::SystemTime& time, const ListTextParts& parts);

// Reads the recording `entry.FileName` names and fills the entry's times,
// count, list line and name part. False when the file is no recording it
// can read (the entry is unchanged), or is one without frames or without
// usable times (only the count is set).
bool FormatRecordedFileTime(RecordingListEntry& entry, const ListTextParts& parts);
bool FormatRecordedFileTime(RecordingListEntry& entry);
// The entry's list line (from its times) and name part (from its FileName).
void fillListLine(RecordingListEntry& entry, const ListTextParts& parts);

// `folder` as the listing's folder: with one "/" at its end.
QString listFolder(const QString& folder);

// The names of the normal files of `folder` (no hidden files, no folders)
// whose name ends in `extension` with exactly that spelling, sorted; nullopt
// when the folder cannot be read.
std::optional<std::vector<QString>> recordingNames(const QString& folder, const QString& extension);

// Entries for the readable recordings of `names` in `folder` (which ends in
// "/"), in the order given.
std::vector<RecordingListEntry> readRecordings(const QString& folder, const std::vector<QString>& names);

// Indices of `entries` in display order: by list line, equal lines by file
// name.
std::vector<std::size_t> displayOrder(const std::vector<RecordingListEntry>& entries);
// Sorts indices of `entries` into that order.
void sortForDisplay(std::vector<std::size_t>& order, const std::vector<RecordingListEntry>& entries);

}  // namespace app::recording

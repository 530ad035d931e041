#pragma once
// The playback module's state, shared by the recorded-file browser and the
// players: one record for the whole run on the GUI thread, with the
// documented variable names without the "g_" prefix.

#include "lumoc/lumoc.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace app::recording {

// One recording of a list. A recording on a camera's card has its name
// there in CardName and, once fetched, the path of its local copy in
// FileName (empty before).
struct RecordingListEntry {
    QString FileName;              // full path
    QString ListText;              // its list line
    lumoc::SystemTime StartTime;
    lumoc::SystemTime EndTime;
    std::int32_t Count = 0;        // frames; a file with 0 is not listed
    QString NamePart;              // FileName up to its first "=", else empty
    QString CardName;              // the name on the camera's card; empty for a local file
};

struct PlaybackState {
    // The recordings of the browser's current listing, in the order of the
    // folder scan (not the display order).
    std::vector<RecordingListEntry> RecordingList;
    // The recordings chosen for playback, in display order.
    std::vector<RecordingListEntry> SerialPlayList;
    QString PlaybackFile;                 // the recording the player opens first
    std::int16_t PlaybackMpegMode = 0;    // 1 MPEG-4, 0 JPEG: the kind last chosen
    QString RecListFolder;                // the listed folder, ending in "/"
    std::vector<QString> FetchedRecFiles; // local copies of camera-side recordings (fetched_copies.h)
    std::int16_t FetchedRecFileCount = 0;
    QString BrowserLastFolder;            // the browser's folder when it last closed
    QString DialogFile;                   // the file picked in the open-file dialog
    std::int16_t BrowserPictMode = 0;     // kind option last clicked: 0 MPEG-4, 1 JPEG
    QString LocalRecListFile;             // the camera-side list file; "" before the first listing
    std::int32_t LocalRecFileCount = 0;
    // The open recording in the player: its frame count as indexed (never
    // the header's claim), the time of the frame last extracted
    // ("YYYYMMDDhhmmssmmm"), the openers' first-frame file and the width in
    // twips of the picture the window was last fitted to.
    std::int32_t PlayFrameCount = 0;
    QString PlayFrameTime;
    QString PlayTempFile;
    std::int32_t PlayPictureWidth = 0;
};

// The one record of the running program.
PlaybackState& playback();

// The file a player opens for `entry` of the serial-play list, as the
// browser that chose it answers: the players keep their lines apart by
// entry, never by the line's text.
QString recordingOf(const RecordingListEntry& entry);

}  // namespace app::recording

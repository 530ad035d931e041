#pragma once
// Local recording of the live picture into the camera's recording folder,
// through the control of the current image mode (Lumo1 for JPEG, Quimbrel1
// for MPEG-4), and the hand-over of a recorded file with its companion.

#include <QString>

#include <cstdint>

namespace app::core {

// StartRec with the camera's folder. Started: Recording and LocalRecState
// set, status text [PLAYSTATUS_A] 2 on the active control window, record
// status 1. Refused: message 304 (no answer), 307 (local failure) or 320,
// record status 2, the recording state unchanged. Always 0.
std::int16_t StartRecording();

// StopRec, then not recording and the record lamp stopped (large window);
// errors are passed over. Always -1 (True).
std::int16_t StopRecording();

// Moves a recorded file with its companion to `destination`. An empty
// source name (a hand-over without a known recording) does nothing; an
// empty or missing file shows 306; a failed move 302 (the pair is never
// split). A move to another file system shows the moving notice.
void CheckRecordedFilePair(const QString& source, const QString& destination);

}  // namespace app::core

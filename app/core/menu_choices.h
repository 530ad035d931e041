#pragma once
// The main control window's menu decisions that follow from the session
// alone: which picture-quality dialog suits the connected camera, which
// new-camera-file wizard applies, and whether motion standby may be
// switched now.

#include <QString>

#include <cstdint>

namespace app::core {

struct SessionState;

// The picture-quality dialog for a camera of `type` whose firmware is
// `version` (in tenths: 20 is 2.0); empty when that type has none.
QString qualityDialogFor(std::int16_t type, std::int16_t version);

// The new-camera-file wizard: the one that also asks for the external
// controller program while any is registered (`extCtrlCount` not 0).
QString newCameraFileWizard(std::int32_t extCtrlCount);

// Motion standby cannot be switched while a camera is connected, a
// recording is being opened for playback or the recorded-file browser is
// open.
bool standbySwitchable(const SessionState& s);

}  // namespace app::core

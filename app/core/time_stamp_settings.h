#pragma once
// The time-stamp overlay settings: section [TimeStamp] of the settings file,
// the session's eleven Ts* values and their hand-over to the controls.

#include <filesystem>

namespace app::core {

struct SessionState;

// Reads the eleven [TimeStamp] keys into the session. A value that is not
// of its kind (Boolean text, integer text) or outside its range (colours 0
// to 255, style 0 to 6, background mode 0 or 1, positions 16-bit) gives the
// key's default.
void readTimeStampSettings(const std::filesystem::path& ini, SessionState& s);

// Hands the session's time-stamp settings to the camera control Lumo1
// (SetTimeStamp; in MPEG-4 mode with a current camera also the style to the
// streaming control Quimbrel1) and writes the eleven keys back: the switch
// as the word True or False, the others as plain decimal numbers. The
// status of SetTimeStamp goes to session().Result.
void SaveTimeStampSettings();

}  // namespace app::core

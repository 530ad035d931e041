#pragma once
// The time-stamp overlay settings: section [TimeStamp] of the settings file,
// the session's eleven Ts* values and their hand-over to the controls.

#include <filesystem>

namespace app::core {

struct SessionState;

// Reads the eleven [TimeStamp] keys into the session. A value that is not
// of its kind (Boolean text, integer text) or outside its range (colours 0
// to 255, style 0 to 6, background mode 0 to 2, positions 16-bit) gives the
// key's default.
void readTimeStampSettings(const std::filesystem::path& ini, SessionState& s);

// The streaming control writes the time stamp into the MPEG-4 camera
// window's caption: gives its Quimbrel1 that window's handle (OwnerHandle)
// and the style (TimeStampStyle: 0 while the stamp is off, else the layout
// + 1). Nothing when the window cannot be had.
void applyTimeStampToStreamingControl(const SessionState& s);

// Hands the session's time-stamp settings to the camera control Lumo1
// (SetTimeStamp; in MPEG-4 mode with a current camera also the style to the
// streaming control Quimbrel1) and writes the eleven keys back: the switch
// as the word True or False, the others as plain decimal numbers. The
// status of SetTimeStamp goes to session().Result.
void SaveTimeStampSettings();

}  // namespace app::core

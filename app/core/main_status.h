#pragma once
// The recording status of the main control window: record button, stop
// button and record lamp in one of three states.

#include <cstdint>

namespace app::core {

enum MainStatus : std::int16_t {
    kStatusNotConnected = 0,   // record 1029, stop 1039, lamp 1065, lamp timer 0
    kStatusRecording = 1,      // record 1029, stop 1023, lamp 1066, lamp blinking (500 ms)
    kStatusConnectedIdle = 2,  // record 1022, stop 1039, lamp 1065, lamp timer 0
};

// Puts the pictures of the large control window (through its
// LoadImage_ControlB, in the order record button, stop button, lamp) into
// `state` while it is the active window, and in every case sets the interval
// of its lamp timer tmrRecLamp. A state outside 0 to 2 does nothing. Only a
// loaded window is touched: setting the status never loads it.
void SetMainStatus(std::int16_t state);

}  // namespace app::core

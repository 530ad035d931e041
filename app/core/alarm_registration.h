#pragma once
// The alarm registration's outcome as the program keeps it: the session
// flag, the check mark of the main control window's registration item and,
// for a registration the camera took or withdrew, the camera file's wish
// for the next connect.

#include <cstdint>

namespace app::core {

// Records that the camera has registered the program (1) or no longer has
// (0): sets AlarmRegist, checks or unchecks Mn_AlarmReg and writes [Alarm]
// Regist of the open camera file ("1" or "0").
void RecordAlarmRegistration(std::uint8_t registered);

// The connect's registration did not come about: AlarmRegist 0 and the item
// unchecked; the camera file keeps its wish for the next connect.
void ClearAlarmRegistration();

}  // namespace app::core

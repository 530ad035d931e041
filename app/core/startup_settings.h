#pragma once
// The settings start-up reads after the time stamp, in this order, with
// their write-backs: motion-detection colours, alarm program run modes,
// time-outs, pan/tilt and zoom steps, camera-side burst settings.
//
// A value outside the range the program works with falls back to its
// default: a 16-bit key outside -32768..32767, a 32-bit key outside the
// 32-bit range, a time-out that reads as 0 or does not fit 32 bits, an angle
// step outside 1..300.

#include <filesystem>

namespace app::core {

struct SessionState;

// [MotionDetection]: each of the nine colours is read as a number and
// written straight back in plain decimal before the next one is read, so a
// file without the section gets all nine keys.
void readMotionDetectionColours(const std::filesystem::path& ini, SessionState& s);
// [Alarm] ExeMode_Alarm1, ExeMode_Alarm2, ExeMode_RelayAlarm,
// ExeMode_MotionDetect.
void readAlarmRunModes(const std::filesystem::path& ini, SessionState& s);
// [timeout] LAN, WAN, LOCAL: a value that reads as 0 (empty, not a number, 0)
// is replaced by its default (LAN and LOCAL "500", WAN 1500), which is
// written back; LAN and LOCAL keep the decimal text of their number, WAN the
// number rounded to 16 bits. Missing keys read as their defaults and are not
// written.
void readTimeouts(const std::filesystem::path& ini, SessionState& s);
// [Step] pantil (angle step, 1 to 300) and zoom.
void readSteps(const std::filesystem::path& ini, SessionState& s);
// [Local] BurstCnt and BurstInterval.
void readBurstSettings(const std::filesystem::path& ini, SessionState& s);

}  // namespace app::core

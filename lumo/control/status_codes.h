#pragma once
// The 16-bit status every method of the camera control returns.

#include <cstdint>

namespace lumo {

inline constexpr std::int16_t kStatusOk = 0;
// The camera channel could not be opened (no answer to the opening, socket
// error); StartDownloading also for a failed preparing exchange.
inline constexpr std::int16_t kStatusChannelFailed = 1;
// The camera refused the command (the host then asks for the password).
inline constexpr std::int16_t kStatusRefused = 2;
// AlarmRegister / AlarmDeregister: the camera answered 2.
inline constexpr std::int16_t kStatusAlarmResult2 = 3;
// A recording or playback method failed locally.
inline constexpr std::int16_t kStatusLocalFailure = 4;
// No camera object, or the command failed without a refusal (no reply,
// unusable reply, local error).
inline constexpr std::int16_t kStatusFailed = 5;
// The camera reported a failure of its own.
inline constexpr std::int16_t kStatusCameraFailure = 6;
// RemoteIPAddress is empty.
inline constexpr std::int16_t kStatusNoAddress = 7;
// The camera type does not support the method.
inline constexpr std::int16_t kStatusNotSupported = 8;
// The camera is busy, or a local recording already runs.
inline constexpr std::int16_t kStatusBusy = 9;
// AlarmOut: the camera answered 2.
inline constexpr std::int16_t kStatusAlarmOutResult2 = 10;
// The camera or the command layer refused a parameter.
inline constexpr std::int16_t kStatusBadParameter = 100;
// The first, second or third argument is out of range.
inline constexpr std::int16_t kStatusArgument1OutOfRange = 101;
inline constexpr std::int16_t kStatusArgument2OutOfRange = 102;
inline constexpr std::int16_t kStatusArgument3OutOfRange = 103;

}  // namespace lumo

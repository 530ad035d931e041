#pragma once
// What the camera window does when its camera raises an alarm, kind by
// kind: the one table of the alarm kinds (which keys of the camera file's
// alarm settings act, the program run mode, the program slot and the
// message window), and the actions that do not need the camera window: the
// sound, the outside program and the message window.
//
// Programs start with the path as the whole argument vector (no arguments,
// no shell). Each kind keeps the last program it started; a program that is
// replaced in its slot keeps running (it is never killed by the program)
// and is reaped once it ends.

#include "app/core/session_state.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace platform {
class ChildProcess;
}

namespace app::liveview {

struct AlarmKind {
    std::int16_t alarmType;    // as the camera control reports it
    std::uint8_t lastType;     // what LastAlarmType takes
    // Recording keys; null for a kind that does not record.
    std::int16_t core::SessionState::*rec;
    std::int16_t core::SessionState::*recType;
    std::int16_t core::SessionState::*wave;
    QString core::SessionState::*wavePath;
    std::int16_t core::SessionState::*exe;
    QString core::SessionState::*exePath;
    std::int32_t core::SessionState::*exeMode;  // 1: one run at a time
    int slot;                                   // program slot, 0 to 3
    // Message keys and window; null for a kind without a message.
    std::int16_t core::SessionState::*msg;
    QString core::SessionState::*msgText;
    const char* window;
    bool modal;
};

inline constexpr int kAlarmProgramSlots = 4;
inline constexpr std::int16_t kMotionAlarm = 100;

// The kind of `alarmType` (0, 1, 10 or 100); nullptr for any other value.
const AlarmKind* alarmKindOf(int alarmType);

// True when the on/off key `flag` of the session is on (True, -1).
bool alarmKeyOn(std::int16_t flag);

// How a WAV file is played: asynchronously, never waited for. Tests set a
// stand-in; an empty function brings the platform's player back (silent
// where there is no sound device).
using AlarmSoundPlayer = std::function<void(const QString& path)>;
void setAlarmSoundPlayer(AlarmSoundPlayer player);

// The program slot `slot` (0 to 3): the last program its kind started.
platform::ChildProcess& alarmProgramSlot(int slot);

// The kind's sound, program and message window, as its keys in the session
// ask; each one that cannot be done (missing file, program that does not
// start, window not there) is skipped and the others still run.
void runAlarmActions(const AlarmKind& kind);

}  // namespace app::liveview

#pragma once
// The alarm settings of a camera connection file (section Alarm): for each
// kind (motion, alarm input 1, alarm input 2, relay alarm) its keys and the
// session fields that hold them while the program runs. The relay alarm has
// no message and no recording.

#include "app/core/session_state.h"

#include <cstdint>

namespace app::core {

struct AlarmKeys {
    const char* msg;
    const char* msgText;
    const char* rec;
    const char* recType;
    const char* wave;
    const char* wavePath;
    const char* exe;
    const char* exePath;
    std::int16_t SessionState::*msgFlag;
    QString SessionState::*msgTextField;
    std::int16_t SessionState::*recFlag;
    std::int16_t SessionState::*recTypeField;
    std::int16_t SessionState::*waveFlag;
    QString SessionState::*wavePathField;
    std::int16_t SessionState::*exeFlag;
    QString SessionState::*exePathField;
};

inline const AlarmKeys kAlarmKinds[4] = {
    {"MotionAlarmMsg", "MotionAlarmMsgText", "MotionAlarmRec", "MotionAlarmRecType", "MotionAlarmWave",
     "MotionAlarmWavePath", "MotionAlarmExe", "MotionAlarmExePath", &SessionState::MotionAlarmMsg,
     &SessionState::MotionAlarmMsgText, &SessionState::MotionAlarmRec, &SessionState::MotionAlarmRecType,
     &SessionState::MotionAlarmWave, &SessionState::MotionAlarmWavePath, &SessionState::MotionAlarmExe,
     &SessionState::MotionAlarmExePath},
    {"Alarm1Msg", "Alarm1MsgText", "Alarm1Rec", "Alarm1RecType", "Alarm1Wave", "Alarm1WavePath", "Alarm1Exe",
     "Alarm1ExePath", &SessionState::Alarm1Msg, &SessionState::Alarm1MsgText, &SessionState::Alarm1Rec,
     &SessionState::Alarm1RecType, &SessionState::Alarm1Wave, &SessionState::Alarm1WavePath, &SessionState::Alarm1Exe,
     &SessionState::Alarm1ExePath},
    {"Alarm2Msg", "Alarm2MsgText", "Alarm2Rec", "Alarm2RecType", "Alarm2Wave", "Alarm2WavePath", "Alarm2Exe",
     "Alarm2ExePath", &SessionState::Alarm2Msg, &SessionState::Alarm2MsgText, &SessionState::Alarm2Rec,
     &SessionState::Alarm2RecType, &SessionState::Alarm2Wave, &SessionState::Alarm2WavePath, &SessionState::Alarm2Exe,
     &SessionState::Alarm2ExePath},
    {nullptr, nullptr, nullptr, nullptr, "DAlarmWave", "DAlarmWavePath", "DAlarmExe", "DAlarmExePath", nullptr,
     nullptr, nullptr, nullptr, &SessionState::DAlarmWave, &SessionState::DAlarmWavePath, &SessionState::DAlarmExe,
     &SessionState::DAlarmExePath},
};

}  // namespace app::core

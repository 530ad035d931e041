#include "app/liveview/alarm_reaction.h"

#include "app/core/form_controls.h"
#include "app/core/form_show.h"
#include "app/core/forms.h"
#include "app/core/started_programs.h"
#include "platform/process/child_process.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>
#include <QWidget>
#include <QWindow>

#include <array>

namespace app::liveview {

namespace {

using S = core::SessionState;

// The alarm kinds. The cameras report their alarm inputs as 0 and 1 (or 1
// and 10, see the fourth kind), the fourth alarm source as 10 and motion
// detection as 100.
const AlarmKind kKinds[] = {
    {0, 1, &S::Alarm1Rec, &S::Alarm1RecType, &S::Alarm1Wave, &S::Alarm1WavePath, &S::Alarm1Exe, &S::Alarm1ExePath,
     &S::ExeModeAlarm1, 0, &S::Alarm1Msg, &S::Alarm1MsgText, "frmAlarmMsg1", true},
    {1, 2, &S::Alarm2Rec, &S::Alarm2RecType, &S::Alarm2Wave, &S::Alarm2WavePath, &S::Alarm2Exe, &S::Alarm2ExePath,
     &S::ExeModeAlarm2, 1, &S::Alarm2Msg, &S::Alarm2MsgText, "frmAlarmMsg2", true},
    {10, 10, nullptr, nullptr, &S::DAlarmWave, &S::DAlarmWavePath, &S::DAlarmExe, &S::DAlarmExePath,
     &S::ExeModeRelayAlarm, 2, nullptr, nullptr, nullptr, false},
    {kMotionAlarm, 100, &S::MotionAlarmRec, &S::MotionAlarmRecType, &S::MotionAlarmWave, &S::MotionAlarmWavePath,
     &S::MotionAlarmExe, &S::MotionAlarmExePath, &S::ExeModeMotionDetect, 3, &S::MotionAlarmMsg,
     &S::MotionAlarmMsgText, "frmAlarmMsgMD", false},
};

AlarmSoundPlayer& soundPlayer()
{
    static AlarmSoundPlayer player;
    return player;
}

// The platform's player: one sound effect for the program, a new sound
// replacing the one still playing.
void playWithPlatform(const QString& path)
{
    static QSoundEffect* effect = nullptr;
    if (!effect)
        effect = new QSoundEffect(QCoreApplication::instance());
    effect->stop();
    effect->setSource(QUrl::fromLocalFile(path));
    effect->play();
}

void playSound(const QString& path)
{
    const QFileInfo file(path);
    if (path.isEmpty() || !file.isFile() || !file.isReadable())
        return;
    if (soundPlayer())
        soundPlayer()(file.absoluteFilePath());
    else
        playWithPlatform(file.absoluteFilePath());
}

std::array<platform::ChildProcess, kAlarmProgramSlots>& programSlots()
{
    static std::array<platform::ChildProcess, kAlarmProgramSlots> all;
    return all;
}

// The slots' programs that still run; those that ended are reaped.
int runningSlotPrograms()
{
    int running = 0;
    for (platform::ChildProcess& slot : programSlots())
        running += slot.running() ? 1 : 0;
    return running;
}

// Starts the kind's program unless its run mode allows one run at a time
// and the last one still runs. The slot's earlier program, when one is
// replaced, goes on running on its own. None is waited for: each is reaped
// once it ends.
void startProgram(const AlarmKind& kind, const QString& path)
{
    platform::ChildProcess& slot = programSlots()[static_cast<std::size_t>(kind.slot)];
    if (core::session().*kind.exeMode == 1 && slot.running())
        return;
    if (path.isEmpty())
        return;
    platform::ChildProcess program;
    if (!program.start(path.toStdString(), {}))
        return;
    slot = std::move(program);
    core::watchStartedPrograms("alarm programs", runningSlotPrograms);
}

// Shows the kind's message window with `text`; a window on show is left as
// it is, with its earlier text.
void showMessage(const AlarmKind& kind, const QString& text)
{
    const QString name = QLatin1String(kind.window);
    core::session().AlarmMessage = text;
    if (QWidget* shown = core::forms::loaded(name)) {
        if (shown->isVisible())
            return;
        // A hidden window took its text when it loaded: it loads afresh.
        core::forms::unload(name);
    }
    core::showForm(name, kind.modal ? core::Showing::Modal : core::Showing::Modeless, [](QWidget& window) {
        // The main control window owns it, for the window manager.
        QWidget* owner = core::forms::loaded(QLatin1String(core::kBigPanel));
        if (owner && owner->windowHandle() && window.winId() && window.windowHandle())
            window.windowHandle()->setTransientParent(owner->windowHandle());
    });
}

}  // namespace

const AlarmKind* alarmKindOf(int alarmType)
{
    for (const AlarmKind& kind : kKinds)
        if (kind.alarmType == alarmType)
            return &kind;
    return nullptr;
}

bool alarmKeyOn(std::int16_t flag)
{
    return flag == -1;
}

void setAlarmSoundPlayer(AlarmSoundPlayer player)
{
    soundPlayer() = std::move(player);
}

platform::ChildProcess& alarmProgramSlot(int slot)
{
    return programSlots()[static_cast<std::size_t>(slot)];
}

void runAlarmActions(const AlarmKind& kind)
{
    const core::SessionState& s = core::session();
    if (alarmKeyOn(s.*kind.wave))
        playSound(s.*kind.wavePath);
    if (alarmKeyOn(s.*kind.exe))
        startProgram(kind, s.*kind.exePath);
    if (kind.msg && alarmKeyOn(s.*kind.msg))
        showMessage(kind, s.*kind.msgText);
}

}  // namespace app::liveview

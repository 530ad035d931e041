// The camera control's alarm output, count, settings and receiver methods.

#include "lumo/control/lumo_ctrl.h"

#include <algorithm>

namespace lumo {

namespace {

// Runs the alarm commands on the camera and turns their result codes into the control's status
// values. The methods pass a lambda to withCameraChannel, which supplies the camera; inside it the
// arguments are converted, the command is sent and the result is mapped. Outputs set here are
// written only when the command returns 0.
std::int16_t mapAlarmSet(int result)
{
    return mapCommandResult(result, {{0, kStatusOk}, {1, kStatusRefused}, {2, kStatusBadParameter}});
}

std::int16_t mapAlarmGet(int result)
{
    return mapCommandResult(result, {{0, kStatusOk}, {1, kStatusRefused}});
}

}  // namespace

std::int16_t CLumoCtrl::AlarmOut(std::int16_t Flag)
{
    return withCameraChannel([&](CLumoCamera& camera) {
        // Any positive Flag is sent as 1, while zero and negative values are sent as 0. This
        // command has its own result table because 2 means something different here and 3 is
        // added.
        return mapCommandResult(camera.scmd_alarm_out(Flag > 0 ? 1 : 0), {{0, kStatusOk},
                                                                           {1, kStatusRefused},
                                                                           {2, kStatusAlarmOutResult2},
                                                                           {3, kStatusCameraFailure}});
    });
}

std::int16_t CLumoCtrl::AlarmSetCount(std::int16_t Count)
{
    // The cast keeps the bit pattern, so a Count of -1 is sent as 65535.
    return withCameraChannel(
        [&](CLumoCamera& camera) { return mapAlarmSet(camera.scmd_alarm_set_count(static_cast<std::uint16_t>(Count))); });
}

std::int16_t CLumoCtrl::AlarmGetCount(std::int16_t& Count)
{
    return withCameraChannel([&](CLumoCamera& camera) {
        std::uint16_t count = 0;
        const int result = camera.scmd_alarm_get_count(&count);
        // On failure the caller's Count keeps its previous value.
        if (result == 0)
            Count = static_cast<std::int16_t>(count);
        return mapAlarmSet(result);
    });
}

std::int16_t CLumoCtrl::AlarmSetInit(const AlarmInit& AlarmSetting)
{
    return withCameraChannel([&](CLumoCamera& camera) { return mapAlarmSet(camera.scmd_alarm_set_init(AlarmSetting)); });
}

std::int16_t CLumoCtrl::AlarmGetInit(AlarmInit& AlarmSetting)
{
    return withCameraChannel([&](CLumoCamera& camera) { return mapAlarmGet(camera.scmd_alarm_get_init(AlarmSetting)); });
}

std::int16_t CLumoCtrl::AlarmGetList(std::int16_t& Count, std::span<AlarmEntry> AlarmList, std::int16_t Size)
{
    return withCameraChannel([&](CLumoCamera& camera) {
        // Size is in bytes, and a trailing partial entry is dropped: room for two and a half
        // entries gives 2. Zero or negative gives 0, yet the command is still sent with an empty
        // span.
        const std::size_t fits = Size > 0 ? static_cast<std::size_t>(Size) / sizeof(AlarmEntry) : 0;
        std::size_t copied = 0;
        // Taking the smaller limit matters because first() must not be asked for more elements
        // than the span holds.
        const int result = camera.scmd_alarm_get_list(AlarmList.first(std::min(fits, AlarmList.size())), copied);
        if (result == 0)
            Count = static_cast<std::int16_t>(copied);
        return mapAlarmGet(result);
    });
}

std::int16_t CLumoCtrl::AlarmDeregisterIndirect(const AddressBytes& IPAddress, std::int16_t Port)
{
    return withCameraChannel([&](CLumoCamera& camera) {
        // Ports above 32767 arrive as negative numbers; the cast restores them, so -15536 becomes
        // 50000.
        return mapAlarmSet(camera.cl_alarm_deregist_indirect(IPAddress, static_cast<std::uint16_t>(Port)));
    });
}

}  // namespace lumo

// The camera control's methods for the recording the camera makes on its
// own memory card, and for the camera's clock.

#include "lumo/control/lumo_ctrl.h"

namespace lumo {

namespace {

std::int16_t mapClock(int result)
{
    // One table serves the clock calls, the card information, the recording information query and
    // the delete-all call, because all of them read 0, 1 and 2 the same way. A call whose codes
    // differ needs its own table, as StartLocalRec has, where 1 is busy and 2 is refused.
    return mapCommandResult(result, {{0, kStatusOk}, {1, kStatusRefused}, {2, kStatusCameraFailure}});
}

}  // namespace

std::int16_t CLumoCtrl::StartLocalRec()
{
    return withCameraChannel([&](CLumoCamera& camera) {
        return mapCommandResult(camera.cl_start_local_rec(), {{0, kStatusOk}, {1, kStatusBusy}, {2, kStatusRefused}},
                                kStatusCameraFailure);
    });
}

std::int16_t CLumoCtrl::StopLocalRec()
{
    return withCameraChannel([&](CLumoCamera& camera) {
        // Code 1 means refused here but busy in StartLocalRec, so the two tables cannot be merged.
        return mapCommandResult(camera.cl_stop_local_rec(), {{0, kStatusOk}, {1, kStatusRefused}}, kStatusCameraFailure);
    });
}

std::int16_t CLumoCtrl::DeleteLocalRecFile(const std::string& Filename)
{
    return withCameraChannel([&](CLumoCamera& camera) {
        // Two codes end as the same argument status: 2 and kBadArgument. A caller therefore cannot
        // tell from the status which of them came back.
        return mapCommandResult(camera.cl_del_local_recfile(Filename),
                                {{0, kStatusOk},
                                 {1, kStatusRefused},
                                 {2, kStatusArgument1OutOfRange},
                                 {3, kStatusBusy},
                                 {kBadArgument, kStatusArgument1OutOfRange}},
                                kStatusCameraFailure);
    });
}

std::int16_t CLumoCtrl::DeleteLocalRecFileAll()
{
    return withCameraChannel([&](CLumoCamera& camera) { return mapClock(camera.cl_del_local_recfile_all()); });
}

std::int16_t CLumoCtrl::GetLocalRecStatus(std::int16_t& Status1, std::int16_t& Status2, std::string& Filename,
                                          RecordTime& DateTime)
{
    // Clearing before the channel is entered means a caller sees an empty name on every failure
    // path, not the name left from an earlier call.
    Filename.clear();
    return withCameraChannel([&](CLumoCamera& camera) -> std::int16_t {
        std::uint16_t word = 0;
        LocalRecStatus status;
        // DateTime goes straight to the camera call, while the status word and record are locals
        // that are copied out only after the result has been checked.
        const int result = camera.cl_get_local_rec_status(&word, &status, &DateTime);
        // A negative result returns before Status1 and Status2 are assigned, so both keep the
        // caller's values.
        if (result < 0)
            return kStatusFailed;
        // The non-negative result is itself the first status value. With result 2, Status1 becomes
        // 2, Status2 and Filename are filled as well, and the method still returns kStatusRefused,
        // so outputs can be valid without kStatusOk.
        Status1 = static_cast<std::int16_t>(result);
        Status2 = static_cast<std::int16_t>(status.at6);
        Filename = status.fileName;
        return result == 2 ? kStatusRefused : kStatusOk;
    });
}

std::int16_t CLumoCtrl::GetLocalRecInformation(LocalRecInfo& Information)
{
    return withCameraChannel([&](CLumoCamera& camera) { return mapClock(camera.cl_get_local_rec_info(&Information)); });
}

std::int16_t CLumoCtrl::SetLocalRecInformation(const LocalRecInfo& Information)
{
    return withCameraChannel([&](CLumoCamera& camera) {
        // Code 2 and kBadSizeCode both report a bad parameter, which moves camera failure to 3.
        // That is why mapClock, where 2 is the camera failure, cannot be used here.
        return mapCommandResult(camera.cl_set_local_rec_info(Information), {{0, kStatusOk},
                                                                            {1, kStatusRefused},
                                                                            {2, kStatusBadParameter},
                                                                            {kBadSizeCode, kStatusBadParameter},
                                                                            {3, kStatusCameraFailure}});
    });
}

std::int16_t CLumoCtrl::SetCurrentDatetime(std::int16_t NTP, const ClockSetting& NTPSetting,
                                           const std::array<std::uint32_t, 4>& DateTime)
{
    return withCameraChannel([&](CLumoCamera& camera) {
        CameraClock clock;
        clock.ntp = static_cast<std::uint16_t>(NTP);
        clock.setting = NTPSetting;
        clock.dateTime = DateTime;
        return mapClock(camera.cl_set_current_datetime(clock));
    });
}

std::int16_t CLumoCtrl::GetCurrentDateTime(std::int16_t& NTP, ClockSetting& NTPSetting,
                                           std::array<std::uint32_t, 4>& DateTime)
{
    return withCameraChannel([&](CLumoCamera& camera) {
        CameraClock clock;
        // The record starts with the caller's setting and time, and the camera call then works on
        // this local copy.
        clock.setting = NTPSetting;
        clock.dateTime = DateTime;
        const int result = camera.cl_get_current_datetime(&clock);
        // Outputs change only on result 0. On 1 or 2 the caller keeps its previous clock values
        // and learns the reason from the status alone.
        if (result == 0) {
            NTP = static_cast<std::int16_t>(clock.ntp);
            NTPSetting = clock.setting;
            DateTime = clock.dateTime;
        }
        return mapClock(result);
    });
}

std::int16_t CLumoCtrl::GetCFInformaiton(std::int16_t& Count, std::array<std::uint8_t, 292>& CF1,
                                         std::array<std::uint8_t, 292>& CF2)
{
    return withCameraChannel([&](CLumoCamera& camera) {
        CfInformation info;
        const int result = camera.cl_get_cf_info(&info);
        // Count and the two blocks are assigned together or not at all, so a failed query never
        // leaves a mix of old and new card data.
        if (result == 0) {
            Count = static_cast<std::int16_t>(info.count);
            CF1 = info.cf1;
            CF2 = info.cf2;
        }
        return mapClock(result);
    });
}

}  // namespace lumo

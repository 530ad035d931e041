// The camera control's motion-detection methods.

#include "lumo/control/lumo_ctrl.h"

namespace lumo {

namespace {

// Forwards motion-detection settings and queries to the camera and turns the command's result
// number into a status. A method enters withCameraChannel, makes one CLumoCamera call in the
// lambda and passes the result to one of three maps. The maps differ because a result number has
// no fixed meaning: 2 is a bad parameter for some commands and a camera failure for others, so a
// method must keep the map that fits its command. Getters that split a record into separate
// arguments copy the fields out only on result 0.
std::int16_t mapMotionSet(int result)
{
    return mapCommandResult(result, {{0, kStatusOk}, {1, kStatusRefused}, {2, kStatusBadParameter}});
}

std::int16_t mapMotion(int result)
{
    return mapCommandResult(result,
                            {{0, kStatusOk}, {1, kStatusRefused}, {2, kStatusBadParameter}, {3, kStatusCameraFailure}});
}

std::int16_t mapMotionQuery(int result)
{
    return mapCommandResult(result, {{0, kStatusOk}, {1, kStatusRefused}, {2, kStatusCameraFailure}});
}

// Keeps the bit pattern, so a negative argument travels as a large word: -1 becomes 65535, and i16
// turns 65535 back into -1.
std::uint16_t u16(std::int16_t v)
{
    return static_cast<std::uint16_t>(v);
}
std::int16_t i16(std::uint16_t v)
{
    return static_cast<std::int16_t>(v);
}

}  // namespace

std::int16_t CLumoCtrl::SetMotionDetectInformation(std::int16_t MotionDetect, std::int16_t UpdateSec,
                                                   std::int16_t DetectSec, std::int16_t Mask)
{
    return withCameraChannel([&](CLumoCamera& camera) {
        return mapMotionSet(camera.cl_set_motion_detect_info({u16(MotionDetect), u16(UpdateSec), u16(DetectSec), u16(Mask)}));
    });
}

std::int16_t CLumoCtrl::GetMotionDetectInformation(std::int16_t& MotionDetect, std::int16_t& UpdateSec,
                                                   std::int16_t& DetectSec, std::int16_t& Mask)
{
    return withCameraChannel([&](CLumoCamera& camera) {
        // The fields land in a local first, so the caller's four arguments keep their old values
        // unless the result is 0.
        MotionDetectInfo info;
        const int result = camera.cl_get_motion_detect_info(&info);
        if (result == 0) {
            MotionDetect = i16(info.motionDetect);
            UpdateSec = i16(info.updateSec);
            DetectSec = i16(info.detectSec);
            Mask = i16(info.mask);
        }
        // Result 2 comes back as kStatusBadParameter here, where the getters that use
        // mapMotionQuery report kStatusCameraFailure.
        return mapMotion(result);
    });
}

std::int16_t CLumoCtrl::SetAreaDetailInformation(std::int16_t y, std::int16_t Percent, std::int16_t DiffAverage)
{
    return withCameraChannel([&](CLumoCamera& camera) {
        return mapMotion(camera.cl_set_area_detail_info({u16(y), u16(Percent), u16(DiffAverage)}));
    });
}

std::int16_t CLumoCtrl::GetAreaDetailInformation(std::int16_t& y, std::int16_t& Percent, std::int16_t& DiffAverage)
{
    return withCameraChannel([&](CLumoCamera& camera) {
        AreaDetail detail;
        const int result = camera.cl_get_area_detail_info(&detail);
        if (result == 0) {
            y = i16(detail.y);
            Percent = i16(detail.percent);
            DiffAverage = i16(detail.diffAverage);
        }
        return mapMotionQuery(result);
    });
}

std::int16_t CLumoCtrl::UpdateMotionDetectBase()
{
    return withCameraChannel([&](CLumoCamera& camera) { return mapMotionQuery(camera.cl_update_motion_detect_base()); });
}

std::int16_t CLumoCtrl::SetSingleAreaInformation(std::int16_t Count, std::int16_t Enable)
{
    // Count is a zero-based cell index, valid from 0 to kAreaCells - 1. Both argument checks run
    // before withCameraChannel, so a bad argument is reported without needing the camera.
    if (Count < 0 || Count >= static_cast<std::int16_t>(kAreaCells))
        return kStatusArgument1OutOfRange;
    if (Enable != 0 && Enable != 1)
        return kStatusArgument2OutOfRange;
    return withCameraChannel([&](CLumoCamera& camera) { return mapMotion(camera.SetAreaCell(Count, Enable)); });
}

std::int16_t CLumoCtrl::SetAreaInformation(const AreaBitmap& Area)
{
    return withCameraChannel([&](CLumoCamera& camera) { return mapMotion(camera.cl_set_area_info(Area)); });
}

std::int16_t CLumoCtrl::GetAreaInformation(AreaBitmap& Area)
{
    // The command gets the caller's bitmap itself, with no local in between, so what Area holds
    // after a failure is up to the command.
    return withCameraChannel([&](CLumoCamera& camera) { return mapMotion(camera.cl_get_area_info(&Area)); });
}

std::int16_t CLumoCtrl::SetMotionDetectAction(std::int16_t AlarmOut, std::int16_t Position, std::int16_t StartFTP)
{
    return withCameraChannel([&](CLumoCamera& camera) {
        return mapMotion(camera.cl_set_motion_detect_action({u16(AlarmOut), u16(Position), u16(StartFTP)}));
    });
}

std::int16_t CLumoCtrl::GetMotionDetectAction(std::int16_t& AlarmOut, std::int16_t& Position, std::int16_t& StartFTP)
{
    return withCameraChannel([&](CLumoCamera& camera) {
        MotionAction action;
        const int result = camera.cl_get_motion_detect_action(&action);
        if (result == 0) {
            AlarmOut = i16(action.alarmOut);
            Position = i16(action.position);
            StartFTP = i16(action.startFtp);
        }
        return mapMotionQuery(result);
    });
}

}  // namespace lumo

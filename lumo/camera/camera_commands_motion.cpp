// Motion detection: settings, area grid, detail, action and reference base.

#include "lumo/camera/camera_commands_run.h"

namespace lumo {

namespace {

// Reads and writes the camera's motion detection setup, one exchange per scmd_ method. The cl_
// methods are the checked entries: they test the channel, then any output pointer, and pass on to
// the scmd_ method that builds the request and decodes the reply. SetAreaCell sits on top of the
// scmd_ pair for the area grid and performs two exchanges, a read and a write. It keeps the
// unpacked grid in areaCells_, the one member these methods touch directly.
enum : std::uint16_t {
    kSetMotionDetectInfo = 208,
    kGetMotionDetectInfo = 209,
    kSetAreaInfo = 210,
    kGetAreaInfo = 211,
    kSetAreaDetailInfo = 212,
    kGetAreaDetailInfo = 213,
    kUpdateMotionDetectBase = 214,
    kSetMotionDetectAction = 0x910,
    kGetMotionDetectAction = 0x911,
};

constexpr std::size_t kPlainRequest = kHeader + 8;

}  // namespace

int CameraCommands::scmd_set_motion_detect_info(const MotionDetectInfo& info)
{
    // Four words fill bytes 12 to 19; the last 8 of the 28 bytes stay as makeRequest left them.
    std::vector<std::uint8_t> request = makeRequest(kSetMotionDetectInfo, true, 28);
    wire::putU16(request, 12, info.motionDetect);
    wire::putU16(request, 14, info.updateSec);
    wire::putU16(request, 16, info.detectSec);
    wire::putU16(request, 18, info.mask);
    return run(request, decodeWord);
}

int CameraCommands::scmd_get_motion_detect_info(MotionDetectInfo& info)
{
    return runSimple(kGetMotionDetectInfo, true, kPlainRequest,
                     [&](wire::Reply r) { return decodeGetMotionDetectInfo(r, info); });
}

int CameraCommands::scmd_set_area_info(const AreaBitmap& area)
{
    std::vector<std::uint8_t> request = makeRequest(kSetAreaInfo, true, 60);
    // The bitmap starts at 20, not right behind the header, which leaves 60 - 20 = 40 bytes for
    // it.
    wire::putBytes(request, 20, area);
    return run(request, decodeWord);
}

int CameraCommands::scmd_get_area_info(AreaBitmap& area)
{
    return runSimple(kGetAreaInfo, true, kPlainRequest, [&](wire::Reply r) { return decodeGetAreaInfo(r, area); });
}

int CameraCommands::scmd_set_area_detail_info(const AreaDetail& detail)
{
    std::vector<std::uint8_t> request = makeRequest(kSetAreaDetailInfo, true, 24);
    // These three settings are single bytes, unlike the words of the other set commands here; the
    // casts keep the low eight bits. Bytes 12 to 15 are not written.
    request[16] = static_cast<std::uint8_t>(detail.y);
    request[17] = static_cast<std::uint8_t>(detail.percent);
    request[18] = static_cast<std::uint8_t>(detail.diffAverage);
    return run(request, decodeWord);
}

int CameraCommands::scmd_get_area_detail_info(AreaDetail& detail)
{
    return runSimple(kGetAreaDetailInfo, true, kPlainRequest,
                     [&](wire::Reply r) { return decodeGetAreaDetailInfo(r, detail); });
}

int CameraCommands::scmd_update_motion_detect_base()
{
    return runSimple(kUpdateMotionDetectBase, true, kPlainRequest, decodeWord);
}

int CameraCommands::scmd_set_motion_detect_action(const MotionAction& action)
{
    std::vector<std::uint8_t> request = makeRequest(kSetMotionDetectAction, true, 24);
    wire::putU16(request, 12, action.alarmOut);
    wire::putU16(request, 14, action.position);
    wire::putU16(request, 16, action.startFtp);
    return run(request, decodeWord);
}

int CameraCommands::scmd_get_motion_detect_action(MotionAction& action)
{
    // Sends the bare 12-byte header, where the other get commands here send 20 bytes.
    return runSimple(kGetMotionDetectAction, true, kHeader,
                     [&](wire::Reply r) { return decodeGetMotionDetectAction(r, action); });
}

// Changes one cell by reading the whole grid, editing it and writing it all back, because the set
// command carries a complete bitmap. For cell 5 and value 1 it unpacks the camera's grid, sets
// areaCells_[5] to 1, packs and sends. The result is the write's result, or the read's if that was
// not 0.
int CameraCommands::SetAreaCell(int cell, int value)
{
    // Refused before any exchange, so a bad cell or value leaves both the camera and areaCells_ as
    // they were.
    if (cell < 0 || cell >= static_cast<int>(kAreaCells) || (value != 0 && value != 1))
        return kBadSizeCode;
    AreaBitmap area{};
    const int read = scmd_get_area_info(area);
    // Stops on any nonzero result: packing a grid that was not read would overwrite the camera's
    // other cells.
    if (read != 0)
        return read;
    // Replaces the whole member with the camera's grid, so values from an earlier call are not
    // carried into this write.
    areaCells_ = unpackArea(area);
    areaCells_[static_cast<std::size_t>(cell)] = static_cast<std::uint8_t>(value);
    return scmd_set_area_info(packArea(areaCells_));
}

int CameraCommands::cl_set_motion_detect_info(const MotionDetectInfo& info)
{
    return isConnected() ? scmd_set_motion_detect_info(info) : kNotConnected;
}

// The channel is tested before the pointer, so a null info on a closed channel gives
// kNotConnected, not kBadArgument. The other get entries keep this order.
int CameraCommands::cl_get_motion_detect_info(MotionDetectInfo* info)
{
    if (!isConnected())
        return kNotConnected;
    return info ? scmd_get_motion_detect_info(*info) : kBadArgument;
}

int CameraCommands::cl_set_area_info(const AreaBitmap& area)
{
    return isConnected() ? scmd_set_area_info(area) : kNotConnected;
}

int CameraCommands::cl_get_area_info(AreaBitmap* area)
{
    if (!isConnected())
        return kNotConnected;
    return area ? scmd_get_area_info(*area) : kBadArgument;
}

int CameraCommands::cl_set_area_detail_info(const AreaDetail& detail)
{
    return isConnected() ? scmd_set_area_detail_info(detail) : kNotConnected;
}

int CameraCommands::cl_get_area_detail_info(AreaDetail* detail)
{
    if (!isConnected())
        return kNotConnected;
    return detail ? scmd_get_area_detail_info(*detail) : kBadArgument;
}

int CameraCommands::cl_update_motion_detect_base()
{
    return isConnected() ? scmd_update_motion_detect_base() : kNotConnected;
}

int CameraCommands::cl_set_motion_detect_action(const MotionAction& action)
{
    return isConnected() ? scmd_set_motion_detect_action(action) : kNotConnected;
}

// The null test must come before the call, since scmd_get_motion_detect_action takes a reference.
int CameraCommands::cl_get_motion_detect_action(MotionAction* action)
{
    if (!isConnected())
        return kNotConnected;
    return action ? scmd_get_motion_detect_action(*action) : kBadArgument;
}

}  // namespace lumo

// Every camera command's reply reading on arbitrary datagrams: no read past
// the received bytes, no crash, and a decoder that reports "no reply" leaves
// its outputs as they were.

#include "lumo/camera/reply_decoders.h"
#include "lumo/camera/result_codes.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const lumo::wire::Reply reply(std::span<const std::uint8_t>(data, size));

    lumo::decodeAcceptedWhenZero(reply);
    lumo::decodeRefusedWhenOne(reply);
    lumo::decodeWord(reply);
    lumo::decodeCheckPassword(reply);
    lumo::decodeGetCameraInfo(reply);
    lumo::decodeSetFrameSize(reply);
    lumo::decodeSetScaleFactor(reply);
    lumo::decodeGetScaleFactor(reply);

    lumo::CameraIdentity identity{7, 7, 7};
    const bool version = lumo::decodeGetVersion(reply, identity);
    check(version == (size >= 10));
    if (!version)
        check(identity.typeCode == 7 && identity.cameraType == 7 && identity.programVersion == 7);
    else if (identity.typeCode <= 11)
        check(identity.cameraType == 0);

    // Results that are the camera's own word may be any value, -1 too; what
    // must hold is that a reply too short for the fields gives -1 and leaves
    // the outputs alone.
    const std::string marker = "unchanged";
    std::string text = marker;
    int result = lumo::decodeGetMacAddress(reply, text);
    check(size < 10 ? result == lumo::kNoReply && text == marker : text.size() == 17);
    text = marker;
    result = lumo::decodeGetCameraId(reply, text);
    check(size < 12 ? result == lumo::kNoReply && text == marker : text.size() <= 16);
    text = marker;
    result = lumo::decodeGetNetAddress(reply, text);
    check(size < 10 ? result == lumo::kNoReply && text == marker : text.size() <= 15);
    text = marker;
    result = lumo::decodeGetIpAddress(reply, text);
    check(size < 10 ? result == lumo::kNoReply && text == marker : text.size() <= 15 && result >= 0);

    std::int16_t a = 0, b = 0;
    lumo::decodeGetMotorPos(reply, a);
    lumo::decodeGetCaptSpeed(reply, a);
    lumo::decodeGetCaptSize(reply, true, a, b);
    lumo::decodeGetCaptSize(reply, false, a, b);

    std::array<std::uint16_t, lumo::kMotorTableValues> table{};
    lumo::decodeGetMotorTbl(reply, table);
    std::array<std::uint8_t, lumo::kExMotorTableBytes> ex{};
    lumo::decodeGetExmotorTbl(reply, ex);
    std::array<std::uint16_t, lumo::kLensRecordValues> lens7{};
    lumo::decodeGetZfi(reply, lens7);
    std::array<std::uint16_t, lumo::kLensSettingValues> lens6{};
    lumo::decodeSetZfi(reply, lens6);

    std::uint16_t mode = 0, rate = 0;
    lumo::decodeGetMpeg4Param(reply, mode, rate);
    lumo::decodeGetImageMode(reply, mode);
    lumo::MulticastMode multicast;
    lumo::decodeGetMulticastMode(reply, multicast);
    lumo::DhcpFields dhcp;
    result = lumo::decodeGetDhcp(reply, dhcp);
    check(size < 26 ? result == lumo::kNoReply : result >= 0 && result <= 0xFFFF);
    return 0;
}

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
    // must hold is that a reply too short for the fields leaves the outputs
    // alone and gives -1, or the word when the reply holds a word other than
    // 0 (a refusal needs no data).
    const bool hasWord = size >= 6;
    const int signedWord = hasWord ? static_cast<std::int16_t>(data[4] | (data[5] << 8)) : 0;
    const int unsignedWord = hasWord ? (data[4] | (data[5] << 8)) : 0;
    auto withoutData = [&](int word) { return hasWord && word != 0 ? word : static_cast<int>(lumo::kNoReply); };

    const std::string marker = "unchanged";
    std::string text = marker;
    int result = lumo::decodeGetMacAddress(reply, text);
    check(size < 10 ? result == lumo::kNoReply && text == marker : text.size() == 17);
    text = marker;
    result = lumo::decodeGetCameraId(reply, text);
    check(size < 12 ? result == lumo::kNoReply && text == marker : text.size() <= 16);
    text = marker;
    result = lumo::decodeGetNetAddress(reply, text);
    check(size < 10 ? result == withoutData(signedWord) && text == marker
                    : result == signedWord && text.size() <= 15);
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

    std::uint16_t mode = 7, rate = 7;
    result = lumo::decodeGetMpeg4Param(reply, mode, rate);
    check(size < 12 ? result == withoutData(signedWord) && mode == 7 && rate == 7 : result == signedWord);
    mode = 7;
    result = lumo::decodeGetImageMode(reply, mode);
    check(size < 8 ? result == withoutData(signedWord) && mode == 7 : result == signedWord);
    lumo::MulticastMode multicast{7, {}, 7, 7, 7, 7};
    result = lumo::decodeGetMulticastMode(reply, multicast);
    check(size < 19 ? result == withoutData(unsignedWord) && multicast.mode == 7 && multicast.port == 7
                    : result == unsignedWord);
    lumo::DhcpFields dhcp{7, 7, 7, 7, 7};
    result = lumo::decodeGetDhcp(reply, dhcp);
    check(size < 26 ? result == withoutData(unsignedWord) && dhcp.at6 == 7 && dhcp.at22 == 7
                    : result == unsignedWord);
    return 0;
}

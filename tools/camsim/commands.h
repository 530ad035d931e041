#pragma once

// The simulated camera's standard command set, grouped by subject. Each
// group adds its commands to a table; standardCommandTable() holds them all.
// Further groups (picture download, recording, alarms, discovery) add their
// own add...Commands function here and one line in standardCommandTable().

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "tools/camsim/command_table.h"

namespace camsim {

namespace code {
// Device and identity.
inline constexpr std::uint16_t kNop = 0;
inline constexpr std::uint16_t kGetVersion = 1;
inline constexpr std::uint16_t kGetMacAddress = 2;
inline constexpr std::uint16_t kGetCameraId = 4;
inline constexpr std::uint16_t kClearStartFlag = 176;
inline constexpr std::uint16_t kSetCameraId = 177;
// Motor and lens.
inline constexpr std::uint16_t kGetMotorPos = 33;
inline constexpr std::uint16_t kGetMotorTable = 34;
inline constexpr std::uint16_t kSetMotorTable = 35;
inline constexpr std::uint16_t kMoveMotorTable = 36;
inline constexpr std::uint16_t kMoveMotorPos = 37;
inline constexpr std::uint16_t kGetExMotorTable = 38;
inline constexpr std::uint16_t kSetExMotorTable = 39;
inline constexpr std::uint16_t kGetZfi = 560;
inline constexpr std::uint16_t kSetZfi = 561;
// Picture.
inline constexpr std::uint16_t kSetCameraInfo = 49;
inline constexpr std::uint16_t kSetCcdDefault = 50;
inline constexpr std::uint16_t kGetCameraInfo = 65;
inline constexpr std::uint16_t kSetJpegMode = 112;
inline constexpr std::uint16_t kSetFrameSize = 113;
inline constexpr std::uint16_t kSetScaleFactor = 116;
inline constexpr std::uint16_t kGetScaleFactor = 117;
inline constexpr std::uint16_t kGetCaptSpeed = 118;
inline constexpr std::uint16_t kGetImageMode = 121;
inline constexpr std::uint16_t kSetImageMode = 122;
inline constexpr std::uint16_t kSetMpeg4Param = 123;
inline constexpr std::uint16_t kGetMpeg4Param = 124;
inline constexpr std::uint16_t kGetMulticastMode = 625;
inline constexpr std::uint16_t kGetCaptSize = 119;
// Live frames.
inline constexpr std::uint16_t kGetCompData = 128;
inline constexpr std::uint16_t kGetCompData2 = 129;
inline constexpr std::uint16_t kResendPage = 240;
inline constexpr std::uint16_t kBlockData = 254;
// Passwords (per level: user 0, administrator 1, super-user 2).
inline constexpr std::uint16_t kGetPasswdEnable = 144;
inline constexpr std::uint16_t kSetPasswdDisable = 145;
inline constexpr std::uint16_t kCheckPasswd = 146;
inline constexpr std::uint16_t kSetPasswd = 147;
inline constexpr std::uint16_t kCheckAdminPasswd = 149;
inline constexpr std::uint16_t kGetSuperPasswdEnable = 150;
inline constexpr std::uint16_t kSetSuperPasswdDisable = 151;
inline constexpr std::uint16_t kCheckUserPasswd = 152;
inline constexpr std::uint16_t kGetUserPasswdEnable = 153;
inline constexpr std::uint16_t kSetPasswdDisableUser = 154;
inline constexpr std::uint16_t kSetPasswdUser = 155;
inline constexpr std::uint16_t kSetSuperPasswd = 160;
// Network.
inline constexpr std::uint16_t kSetIpAddress = 161;
inline constexpr std::uint16_t kGetSubnetMask = 162;
inline constexpr std::uint16_t kSetSubnetMask = 163;
inline constexpr std::uint16_t kGetDefaultGateway = 164;
inline constexpr std::uint16_t kSetDefaultGateway = 165;
inline constexpr std::uint16_t kGetIpAddress = 166;
inline constexpr std::uint16_t kSetDhcp = 167;
inline constexpr std::uint16_t kGetDhcp = 168;
inline constexpr std::uint16_t kGetHttpPort = 1025;
inline constexpr std::uint16_t kSetHttpPort = 1024;
inline constexpr std::uint16_t kSetHttpDefaultPage = 1026;
inline constexpr std::uint16_t kGetHttpDefaultPage = 1027;
inline constexpr std::uint16_t kSetHttpGeneralSetting = 1028;
inline constexpr std::uint16_t kGetHttpGeneralSetting = 1029;
inline constexpr std::uint16_t kFtpInit = 592;
inline constexpr std::uint16_t kFtpGetInit = 593;
inline constexpr std::uint16_t kSetFtpServerEnable = 594;
inline constexpr std::uint16_t kGetFtpServerEnable = 595;
inline constexpr std::uint16_t kSetMulticastMode = 624;
inline constexpr std::uint16_t kResetCamera = 178;
// Camera-side recording and clock.
inline constexpr std::uint16_t kGetReferImage = 130;
inline constexpr std::uint16_t kStartLocalRec = 192;
inline constexpr std::uint16_t kStopLocalRec = 193;
inline constexpr std::uint16_t kGetLocalRecStatus = 194;
inline constexpr std::uint16_t kGetLocalRecFileList = 195;
inline constexpr std::uint16_t kGetLocalRecFile = 196;
inline constexpr std::uint16_t kDelLocalRecFile = 197;
inline constexpr std::uint16_t kDelLocalRecFileAll = 198;
inline constexpr std::uint16_t kSetLocalRecInfo = 199;
inline constexpr std::uint16_t kGetLocalRecInfo = 200;
inline constexpr std::uint16_t kSetCurrentDatetime = 224;
inline constexpr std::uint16_t kGetCurrentDatetime = 225;
inline constexpr std::uint16_t kGetCfInfo = 226;
// Motion detection.
inline constexpr std::uint16_t kSetMotionDetectInfo = 208;
inline constexpr std::uint16_t kGetMotionDetectInfo = 209;
inline constexpr std::uint16_t kSetAreaInfo = 210;
inline constexpr std::uint16_t kGetAreaInfo = 211;
inline constexpr std::uint16_t kSetAreaDetailInfo = 212;
inline constexpr std::uint16_t kGetAreaDetailInfo = 213;
inline constexpr std::uint16_t kUpdateMotionDetectBase = 214;
inline constexpr std::uint16_t kSetMotionDetectAction = 0x910;
inline constexpr std::uint16_t kGetMotionDetectAction = 0x911;
// Alarms.
inline constexpr std::uint16_t kAlarmRegister = 0x900;
inline constexpr std::uint16_t kAlarmCount = 0x901;
inline constexpr std::uint16_t kAlarmSetInit = 0x902;
inline constexpr std::uint16_t kAlarmGetInit = 0x903;
inline constexpr std::uint16_t kAlarmGetList = 0x904;
inline constexpr std::uint16_t kAlarmDeregister = 0x905;
inline constexpr std::uint16_t kAlarmDeregisterIndirect = 0x906;
inline constexpr std::uint16_t kAlarmOutOn = 0x991;
inline constexpr std::uint16_t kAlarmOutOff = 0x992;
// Serial control ports.
inline constexpr std::uint16_t kSetPortMode = 235;
inline constexpr std::uint16_t kGetPortMode = 236;
inline constexpr std::uint16_t kGetPortConfig = 237;
inline constexpr std::uint16_t kPassThroughCmd = 238;
inline constexpr std::uint16_t kSetPortConfig = 239;
}  // namespace code

// Entry builders shared by the groups: a short request (the 4-byte header
// alone, no password field) and a request with the password field that
// needs `requestLength` bytes.
CommandEntry shortCommand(std::uint16_t code, const char* name, Handler handler);
CommandEntry headerCommand(std::uint16_t code, const char* name, std::size_t requestLength,
                          Handler handler);

void addDeviceCommands(CommandTable& table);
void addMotorCommands(CommandTable& table);
void addPictureCommands(CommandTable& table);
void addImageModeCommands(CommandTable& table);
void addPasswordCommands(CommandTable& table);
void addNetworkCommands(CommandTable& table);
void addLocalRecordingCommands(CommandTable& table);
void addMotionCommands(CommandTable& table);
void addAlarmCommands(CommandTable& table);
void addPortCommands(CommandTable& table);
void addServerCommands(CommandTable& table);

class FrameServer;
// Frame download (128, 129, 240, 254), answered by `frames`.
void addFrameCommands(CommandTable& table, std::shared_ptr<FrameServer> frames);

// Block downloads of camera-side files (195 file list, 196 recorded file,
// 130 reference image): the opening reply, then the block's page packets
// under the opening's sequence, held by `frames` for resend and release.
void addBlockCommands(CommandTable& table, std::shared_ptr<FrameServer> frames);
// The multicast picture stream request (131): flag 1 starts the camera's
// sending to its group (multicast mode 1 only), flag 0 renews it.
void addMulticastStreamCommands(CommandTable& table);
inline constexpr std::uint16_t kGetCompDataMulticast = 131;

// What the card holds, as the block downloads send it. The file list: one
// 64-byte record per file, in card order: the name's first 27 bytes (NUL
// after a shorter name) at 0, a zero byte at 27, the first frame time at 28
// and the last at 44 (eight u16 each), the frame count (i32) at 60. A file's
// bytes: its content, else `size` synthetic bytes.
Datagram cardFileList(const CameraState& state);
Datagram cardFileContent(const CameraState::CardFile& file);
// A card file named `name` holding `bytes`; a recording's header gives its
// times and frame count, any other file has zero times and count 1.
CameraState::CardFile cardFileOf(std::string_view name, std::vector<std::uint8_t> bytes);

// All groups; the frame commands use `frames` (a fresh server when null).
CommandTable standardCommandTable(std::shared_ptr<FrameServer> frames = nullptr);

}  // namespace camsim

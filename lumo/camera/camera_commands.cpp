/*
 * Builds the camera's numbered requests, sends them through the CommandChannel base and turns the
 * replies into results and output values. A cl_ call checks the connection and its arguments, then
 * usually hands over to an scmd_ method, which lays out the request and gives run() or runSimple()
 * a decoder for the reply. The scmd_ methods do not test the connection themselves. Requests made
 * with true carry their fields from byte 12, those made with false from byte 4. Some calls also
 * update pictureStatus_, the channel's password or the multicast texts.
 */
#include "lumo/camera/camera_commands.h"

#include "lumo/camera/address_text.h"
#include "lumo/camera/camera_commands_run.h"
#include "lumo/camera/resend_window.h"

#include <cstdint>
#include <utility>

namespace lumo {

namespace {

// Command codes.
enum : std::uint16_t {
    // Reading and writing one setting are separate commands whose codes need not be neighbours:
    // camera info is written with 49 and read with 65.
    kGetMacAddress = 2,
    kGetCameraId = 4,
    kGetMotorPos = 33,
    kGetMotorTbl = 34,
    kSetMotorTbl = 35,
    kMoveMotorTbl = 36,
    kMoveMotorPos = 37,
    kGetExmotorTbl = 38,
    kSetExmotorTbl = 39,
    kSetCameraInfo = 49,
    kSetCcdDefault = 50,
    kGetCameraInfo = 65,
    kSetJpegMode = 112,
    kSetFrameSize = 113,
    kSetScaleFactor = 116,
    kGetScaleFactor = 117,
    kGetCaptSpeed = 118,
    kGetCaptSize = 119,
    kGetImageMode = 121,
    kSetImageMode = 122,
    kSetMpeg4Param = 123,
    kGetMpeg4Param = 124,
    kKeepRtspSession = 125,
    kGetMulticastMode = 625,
    kGetPasswdEnable = 144,
    kSetPasswdDisable = 145,
    kCheckPasswd = 146,
    kSetPasswd = 147,
    kCheckAdminPasswd = 149,
    kGetSuperPasswdEnable = 150,
    kSetSuperPasswdDisable = 151,
    kCheckUserPasswd = 152,
    kGetUserPasswdEnable = 153,
    kSetPasswdDisableUser = 154,
    kSetPasswdUser = 155,
    kSetSuperPasswd = 160,
    kSetIpAddress = 161,
    kGetSubnetMask = 162,
    kSetSubnetMask = 163,
    kGetDefaultGateway = 164,
    kSetDefaultGateway = 165,
    kGetIpAddress = 166,
    kSetDhcp = 167,
    kGetDhcp = 168,
    kSetCameraId = 177,
    kGetZfi = 560,
    kSetZfi = 561,
};


struct FrameSizeChoice {
    std::uint16_t width, height;
};
// Indexed by the size code of cl_set_frame_size, so order and length must match its check for 0 to
// 2; code 1 is 320 by 240.
constexpr FrameSizeChoice kFrameSizes[] = {{160, 120}, {320, 240}, {640, 480}};

}  // namespace

// Reads the text as a decimal number: blanks, an optional sign, then digits up to the first other
// character. "12ab" gives 12, a text without digits gives 0, and a number out of range is clamped
// to the nearer 64-bit limit.
std::int64_t rtspSessionNumber(std::string_view sessionText)
{
    std::size_t i = 0;
    while (i < sessionText.size() && (sessionText[i] == ' ' || sessionText[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < sessionText.size() && (sessionText[i] == '+' || sessionText[i] == '-')) {
        negative = sessionText[i] == '-';
        ++i;
    }
    // Accumulate as a negative number so that INT64_MIN is reachable.
    std::int64_t value = 0;
    for (; i < sessionText.size() && sessionText[i] >= '0' && sessionText[i] <= '9'; ++i) {
        const int digit = sessionText[i] - '0';
        // Tested before multiplying, because signed overflow is undefined. The quotient, truncated
        // toward zero, is the lowest value that can still take this digit: for 8 it is
        // -922337203685477580, and ten times that minus 8 is exactly INT64_MIN. With 9 the bound
        // is one higher, so the same value is clamped.
        if (value < (INT64_MIN + digit) / 10)
            return negative ? INT64_MIN : INT64_MAX;
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    // INT64_MIN has no positive counterpart: "9223372036854775808" arrives here as INT64_MIN and
    // is clamped, while every other value can be negated.
    return value == INT64_MIN ? INT64_MAX : -value;
}

CameraCommands::CameraCommands(const ChannelPolicy& policy, std::string instanceTag)
    : CommandChannel(policy, std::move(instanceTag))
{
}

CameraCommands::CameraCommands(ChannelKind kind, std::string instanceTag)
    : CommandChannel(kind, std::move(instanceTag))
{
}

CameraCommands::~CameraCommands()
{
    // Disconnects while the derived part still exists; once the base destructor runs, virtual
    // calls no longer reach this class.
    if (isConnected())
        DisconnectCamera();
}

void CameraCommands::onOpening()
{
    pictureStatus_.resetReported();
}

// --- Device and identity ---------------------------------------------------

int CameraCommands::cl_nop()
{
    if (!isConnected())
        return kNotConnected;
    const int result = scmd_nop();
    // Folds every non-negative result into kOk, so a caller can compare with kOk alone; negative
    // codes pass through.
    return result >= 0 ? kOk : result;
}

int CameraCommands::cl_get_version()
{
    if (!isConnected())
        return kNotConnected;
    return scmd_get_version();
}

int CameraCommands::cl_clear_start_flag()
{
    if (!isConnected())
        return kNotConnected;
    // The command itself runs inside another exchange's lock; on its own it
    // takes the lock here.
    LockPackSemaphore(1);
    const int result = scmd_clear_start_flag();
    // Released on success and failure alike. A return added between the two calls would leave the
    // lock held.
    LockPackSemaphore(2);
    return result;
}

int CameraCommands::scmd_get_mac_address(std::string& text)
{
    return runSimple(kGetMacAddress, false, kShortHeader,
                     [&](wire::Reply r) { return decodeGetMacAddress(r, text); });
}

int CameraCommands::cl_get_mac_address(std::string* text)
{
    if (!isConnected())
        return kNotConnected;
    // The connection is tested before the pointer, so a null pointer on a closed channel gives
    // kNotConnected. The other getters keep this order.
    if (!text)
        return kBadArgument;
    return scmd_get_mac_address(*text);
}

int CameraCommands::scmd_get_camera_id(std::string& id)
{
    return runSimple(kGetCameraId, false, kShortHeader, [&](wire::Reply r) { return decodeGetCameraId(r, id); });
}

int CameraCommands::cl_get_camera_id(std::string* id)
{
    if (!isConnected())
        return kNotConnected;
    if (!id)
        return kBadArgument;
    return scmd_get_camera_id(*id);
}

int CameraCommands::scmd_set_camera_id(std::string_view id)
{
    // The request has room for exactly eight bytes of id, at 12 to 19, and makeTextField8 brings
    // the text into that form.
    std::vector<std::uint8_t> request = makeRequest(kSetCameraId, true, kHeader + 8);
    wire::putBytes(request, 12, makeTextField8(id));
    return run(request, decodeAcceptedWhenZero);
}

int CameraCommands::cl_set_camera_id(std::string_view id)
{
    if (!isConnected())
        return kNotConnected;
    return scmd_set_camera_id(id);
}

// --- Motor and lens ----------------------------------------------------------

int CameraCommands::scmd_get_motor_pos(std::uint16_t axis, std::int16_t& position)
{
    std::vector<std::uint8_t> request = makeRequest(kGetMotorPos, true, kHeader + 2);
    wire::putU16(request, 12, axis);
    // The position comes back through the reference that the decoder fills; the return value is
    // left for the result code.
    return run(request, [&](wire::Reply r) { return decodeGetMotorPos(r, position); });
}

int CameraCommands::cl_get_motor_pos(std::uint16_t axis, std::int16_t* position)
{
    if (!isConnected())
        return kNotConnected;
    if (!position)
        return kBadArgument;
    const int result = scmd_get_motor_pos(axis, *position);
    // Only a successful read sets the flag; after a failure it keeps its earlier value.
    if (result == kOk)
        pictureStatus_.motorMoving.store(1);
    return result;
}

int CameraCommands::scmd_get_motor_tbl(std::span<std::uint16_t, kMotorTableValues> table)
{
    return runSimple(kGetMotorTbl, true, kHeader, [&](wire::Reply r) { return decodeGetMotorTbl(r, table); });
}

int CameraCommands::cl_get_motor_tbl(std::span<std::uint16_t> table)
{
    if (!isConnected())
        return kNotConnected;
    // Must stay ahead of first<>(), whose behaviour is undefined on a shorter span. A longer span
    // is accepted, and elements past kMotorTableValues are not touched.
    if (table.size() < kMotorTableValues)
        return kBadArgument;
    const int result = scmd_get_motor_tbl(table.first<kMotorTableValues>());
    if (result == kOk)
        pictureStatus_.motorMoving.store(1);
    return result;
}

int CameraCommands::scmd_set_motor_tbl(std::span<const std::uint16_t, kMotorTableValues> table)
{
    std::vector<std::uint8_t> request = makeRequest(kSetMotorTbl, true, kHeader + kMotorTableEntries * 8);
    // The table is held by columns and sent by rows: entry i takes elements i, 6 + i and 12 + i.
    // Entry 1 starts at byte 20 and carries table[1], table[7] and table[13]. Each entry is eight
    // bytes long but only six are written here. The column starts 6 and 12 are literals, so they
    // must change along with kMotorTableEntries.
    for (std::size_t i = 0; i < kMotorTableEntries; ++i) {
        const std::size_t entry = kHeader + i * 8;
        wire::putU16(request, entry, table[i]);
        wire::putU16(request, entry + 2, table[6 + i]);
        wire::putU16(request, entry + 4, table[12 + i]);
    }
    return run(request, decodeAcceptedWhenZero);
}

int CameraCommands::cl_set_motor_tbl(std::span<const std::uint16_t> table)
{
    if (!isConnected())
        return kNotConnected;
    if (table.size() < kMotorTableValues)
        return kBadArgument;
    return scmd_set_motor_tbl(table.first<kMotorTableValues>());
}

int CameraCommands::scmd_move_motor_tbl(std::uint16_t index)
{
    // The request reserves four bytes after the header, but only the first two are written here,
    // with the index.
    std::vector<std::uint8_t> request = makeRequest(kMoveMotorTbl, true, kHeader + 4);
    wire::putU16(request, 12, index);
    return run(request, decodeAcceptedWhenZero);
}

int CameraCommands::cl_move_motor_tbl(std::uint16_t index)
{
    if (!isConnected())
        return kNotConnected;
    return scmd_move_motor_tbl(index);
}

int CameraCommands::scmd_move_motor_pos(std::int16_t pan, std::int16_t tilt, std::uint16_t speed)
{
    std::vector<std::uint8_t> request = makeRequest(kMoveMotorPos, true, kHeader + 6);
    // The cast keeps the 16 bits of a negative position: a pan of -100 goes out as 0xFF9C. Tilt is
    // sent the same way.
    wire::putU16(request, 12, static_cast<std::uint16_t>(pan));
    wire::putU16(request, 14, static_cast<std::uint16_t>(tilt));
    wire::putU16(request, 16, speed);
    return run(request, decodeAcceptedWhenZero);
}

int CameraCommands::cl_move_motor_pos(std::int16_t pan, std::int16_t tilt, std::uint16_t speed)
{
    if (!isConnected())
        return kNotConnected;
    return scmd_move_motor_pos(pan, tilt, speed);
}

int CameraCommands::cl_get_exmotor_tbl(std::span<std::uint8_t> table)
{
    if (!isConnected())
        return kNotConnected;
    if (table.size() < kExMotorTableBytes)
        return kBadArgument;
    // This call and cl_set_exmotor_tbl have no scmd_ counterpart; the checks and the exchange are
    // both done here.
    return runSimple(kGetExmotorTbl, true, kHeader,
                     [&](wire::Reply r) { return decodeGetExmotorTbl(r, table.first<kExMotorTableBytes>()); });
}

int CameraCommands::cl_set_exmotor_tbl(std::span<const std::uint8_t> table)
{
    if (!isConnected())
        return kNotConnected;
    if (table.size() < kExMotorTableBytes)
        return kBadArgument;
    std::vector<std::uint8_t> request = makeRequest(kSetExmotorTbl, true, kHeader + kExMotorTableBytes);
    // The bytes go out in the caller's order, without the column-to-row step of
    // scmd_set_motor_tbl.
    wire::putBytes(request, 12, table.first<kExMotorTableBytes>());
    return run(request, decodeAcceptedWhenZero);
}

// The span's length is part of its type, so no size test is needed at run time, unlike in
// cl_get_motor_tbl.
int CameraCommands::get_zfi(std::span<std::uint16_t, kLensRecordValues> values)
{
    if (!isConnected())
        return kNotConnected;
    return runSimple(kGetZfi, true, kHeader, [&](wire::Reply r) { return decodeGetZfi(r, values); });
}

// The span serves both directions: its values are sent, then the same span is given to the
// decoder. A caller who needs the requested values afterwards should keep a copy.
int CameraCommands::set_zfi(std::span<std::uint16_t, kLensSettingValues> values)
{
    if (!isConnected())
        return kNotConnected;
    std::vector<std::uint8_t> request = makeRequest(kSetZfi, true, kHeader + kLensSettingValues * 2);
    for (std::size_t i = 0; i < kLensSettingValues; ++i)
        wire::putU16(request, 12 + 2 * i, values[i]);
    const int result = run(request, [&](wire::Reply r) { return decodeSetZfi(r, values); });
    // Taken after the exchange, so this is element 1 as the decoder left it, stored only when the
    // command succeeded.
    if (result == kOk)
        pictureStatus_.zoom.store(static_cast<std::int16_t>(values[1]));
    return result;
}

// --- Picture -----------------------------------------------------------------

int CameraCommands::scmd_set_camera_info(std::uint16_t item, std::uint16_t value)
{
    std::vector<std::uint8_t> request = makeRequest(kSetCameraInfo, true, kHeader + 4);
    wire::putU16(request, 12, item);
    wire::putU16(request, 14, value);
    return run(request, decodeAcceptedWhenZero);
}

int CameraCommands::cl_set_camera_info(std::uint16_t item, std::uint16_t value)
{
    if (!isConnected())
        return kNotConnected;
    return scmd_set_camera_info(item, value);
}

int CameraCommands::scmd_get_camera_info(std::uint16_t item)
{
    std::vector<std::uint8_t> request = makeRequest(kGetCameraInfo, true, kHeader + 2);
    wire::putU16(request, 12, item);
    // There is no output parameter: the item's value can only come back as the int result, so
    // callers must tell it from an error code.
    return run(request, decodeGetCameraInfo);
}

int CameraCommands::cl_get_camera_info(std::uint16_t item)
{
    if (!isConnected())
        return kNotConnected;
    return scmd_get_camera_info(item);
}

int CameraCommands::scmd_set_ccd_default()
{
    return runSimple(kSetCcdDefault, true, kHeader, decodeWord);
}

int CameraCommands::cl_set_ccd_default()
{
    if (!isConnected())
        return kNotConnected;
    return scmd_set_ccd_default();
}

int CameraCommands::scmd_set_jpeg_mode(std::uint16_t jpegMode, std::uint16_t frameRateCode)
{
    std::vector<std::uint8_t> request = makeRequest(kSetJpegMode, true, kHeader + 4);
    wire::putU16(request, 12, jpegMode);
    wire::putU16(request, 14, frameRateCode);
    // The setters do not share one decoder: this one uses decodeRefusedWhenOne, the motor and
    // camera info setters use decodeAcceptedWhenZero. Keep each command with its own decoder when
    // copying a method.
    return run(request, decodeRefusedWhenOne);
}

int CameraCommands::cl_set_jpeg_mode(std::uint16_t jpegMode, std::uint16_t frameRateCode)
{
    if (!isConnected())
        return kNotConnected;
    return scmd_set_jpeg_mode(jpegMode, frameRateCode);
}

int CameraCommands::scmd_set_frame_size(std::uint16_t width, std::uint16_t height)
{
    std::vector<std::uint8_t> request = makeRequest(kSetFrameSize, true, kHeader + 4);
    wire::putU16(request, 12, width);
    wire::putU16(request, 14, height);
    return run(request, decodeSetFrameSize);
}

int CameraCommands::cl_set_frame_size(int sizeCode)
{
    if (!isConnected())
        return kNotConnected;
    // Guards the lookup below: kFrameSizes has three entries, and a negative code would index
    // before it.
    if (sizeCode < 0 || sizeCode > 2)
        return kBadSizeCode;
    const FrameSizeChoice size = kFrameSizes[sizeCode];
    // Recorded before the command goes out, so the status holds the requested size whatever the
    // camera answers.
    pictureStatus_.frameWidth.store(size.width);
    pictureStatus_.frameHeight.store(size.height);
    return scmd_set_frame_size(size.width, size.height);
}

int CameraCommands::scmd_set_scale_factor(std::uint16_t value)
{
    std::vector<std::uint8_t> request = makeRequest(kSetScaleFactor, true, kHeader + 2);
    wire::putU16(request, 12, value);
    return run(request, decodeSetScaleFactor);
}

int CameraCommands::cl_set_scale_factor(std::uint16_t value)
{
    if (!isConnected())
        return kNotConnected;
    // Recorded ahead of the exchange, as in cl_set_frame_size. The status field is signed, so a
    // value above 32767 would be stored as a negative number.
    pictureStatus_.quality.store(static_cast<std::int16_t>(value));
    return scmd_set_scale_factor(value);
}

int CameraCommands::scmd_get_scale_factor()
{
    return runSimple(kGetScaleFactor, true, kHeader, decodeGetScaleFactor);
}

int CameraCommands::cl_get_scale_factor()
{
    if (!isConnected())
        return kNotConnected;
    const int result = scmd_get_scale_factor();
    pictureStatus_.quality.store(static_cast<std::int16_t>(result));
    return result;
}

int CameraCommands::scmd_get_capt_speed(std::int16_t& frameRateCode)
{
    return runSimple(kGetCaptSpeed, true, kHeader,
                     [&](wire::Reply r) { return decodeGetCaptSpeed(r, frameRateCode); });
}

int CameraCommands::cl_get_capt_speed(std::int16_t* frameRateCode)
{
    if (!isConnected())
        return kNotConnected;
    if (!frameRateCode)
        return kBadArgument;
    return scmd_get_capt_speed(*frameRateCode);
}

int CameraCommands::scmd_get_capt_size(std::int16_t& width, std::int16_t& height)
{
    // Whether native widths are mapped depends on the channel's policy, which the decoder is not
    // given, so the flag is passed to it.
    const bool mapNativeWidths = policy().mapsNativeCaptureWidths;
    return runSimple(kGetCaptSize, true, kHeader,
                     [&](wire::Reply r) { return decodeGetCaptSize(r, mapNativeWidths, width, height); });
}

int CameraCommands::cl_get_capt_size(std::int16_t* width, std::int16_t* height)
{
    if (!isConnected())
        return kNotConnected;
    // Both outputs are required; a caller interested in one dimension still has to pass a place
    // for the other.
    if (!width || !height)
        return kBadArgument;
    return scmd_get_capt_size(*width, *height);
}

// --- Streaming control ---------------------------------------------------------

int CameraCommands::scmd_get_image_mode(std::uint16_t& mode)
{
    return runSimple(kGetImageMode, true, kHeader, [&](wire::Reply r) { return decodeGetImageMode(r, mode); });
}

int CameraCommands::cl_get_image_mode(std::uint16_t* mode)
{
    if (!isConnected())
        return kNotConnected;
    if (!mode)
        return kBadArgument;
    return scmd_get_image_mode(*mode);
}

int CameraCommands::scmd_set_image_mode(std::uint16_t mode)
{
    std::vector<std::uint8_t> request = makeRequest(kSetImageMode, true, kHeader + 2);
    wire::putU16(request, 12, mode);
    return run(request, decodeWord);
}

int CameraCommands::cl_set_image_mode(std::uint16_t mode)
{
    return isConnected() ? scmd_set_image_mode(mode) : kNotConnected;
}

int CameraCommands::scmd_set_mpeg4_param(std::uint16_t framerateMode, std::uint16_t bitrate)
{
    // Eight bytes are reserved after the header, and the two values fill the first four, 12 to 15.
    // Bytes 16 to 19 stay as makeRequest left them.
    std::vector<std::uint8_t> request = makeRequest(kSetMpeg4Param, true, kHeader + 8);
    wire::putU16(request, 12, framerateMode);
    wire::putU16(request, 14, bitrate);
    return run(request, decodeWord);
}

int CameraCommands::cl_set_mpeg4_param(std::uint16_t framerateMode, std::uint16_t bitrate)
{
    return isConnected() ? scmd_set_mpeg4_param(framerateMode, bitrate) : kNotConnected;
}

int CameraCommands::scmd_get_multicast_mode(MulticastMode& mode)
{
    // Decoding into a copy leaves the caller's mode untouched when the exchange fails, even if
    // some fields were already read. The copy starts from mode, so a field the decoder does not
    // set keeps the caller's value.
    MulticastMode read = mode;
    const int result =
        runSimple(kGetMulticastMode, true, kHeader, [&](wire::Reply r) { return decodeGetMulticastMode(r, read); });
    if (result >= 0) {
        mode = read;
        // The multicast stream opens its group with these texts.
        const std::lock_guard lock(multicastMutex_);
        multicastAddressText_ = std::to_string(read.address[0]) + '.' + std::to_string(read.address[1]) + '.' +
                                std::to_string(read.address[2]) + '.' + std::to_string(read.address[3]);
        // A UDP port: the field's 16 bits unsigned (ports above 32767 are
        // ports too, not negative numbers).
        multicastPortText_ = std::to_string(static_cast<std::uint16_t>(read.port));
    }
    return result;
}

// Returns a copy made under the lock, so the caller's text stays valid through a later refresh.
// Address and port are fetched by separate calls with separate locks; the two belong together only
// if no refresh ran in between.
std::string CameraCommands::multicastAddressText() const
{
    const std::lock_guard lock(multicastMutex_);
    return multicastAddressText_;
}

std::string CameraCommands::multicastPortText() const
{
    const std::lock_guard lock(multicastMutex_);
    return multicastPortText_;
}

int CameraCommands::cl_get_multicast_mode(MulticastMode* mode)
{
    if (!isConnected())
        return kNotConnected;
    if (!mode)
        return kBadArgument;
    return scmd_get_multicast_mode(*mode);
}

int CameraCommands::scmd_get_mpeg4_param(std::uint16_t& framerateMode, std::uint16_t& bitrate)
{
    // Passes kHeader + 4 where most getters pass kHeader, although it sets no fields of its own;
    // scmd_get_DHCP does the same.
    return runSimple(kGetMpeg4Param, true, kHeader + 4,
                     [&](wire::Reply r) { return decodeGetMpeg4Param(r, framerateMode, bitrate); });
}

int CameraCommands::cl_get_mpeg4_param(std::uint16_t* framerateMode, std::uint16_t* bitrate)
{
    if (!isConnected())
        return kNotConnected;
    if (!framerateMode || !bitrate)
        return kBadArgument;
    return scmd_get_mpeg4_param(*framerateMode, *bitrate);
}

int CameraCommands::scmd_keep_rtsp_session(std::string_view sessionText)
{
    // The session number takes bytes 4 to 11 of the sixteen; the last four are not set here.
    std::vector<std::uint8_t> request = makeRequest(kKeepRtspSession, false, 16);
    // The cast keeps the bit pattern of a negative session number: -1 goes out as eight 0xFF
    // bytes.
    wire::putU64(request, 4, static_cast<std::uint64_t>(rtspSessionNumber(sessionText)));
    // This command bypasses run() and has no decoder, so it takes the lock itself. The
    // ResendWindow call and the send both belong inside it, so that no other exchange holding the
    // lock comes between them.
    LockPackSemaphore(1);
    ResendWindow(0, 0, 0);
    const int result = sendWithNewSequence(request);
    LockPackSemaphore(2);
    // Every failure is reported as kNoReply; the code from sendWithNewSequence does not reach the
    // caller.
    return result == kOk ? kOk : kNoReply;
}

int CameraCommands::cl_keep_rtsp_session(std::string_view sessionText)
{
    if (!isConnected())
        return kNotConnected;
    return scmd_keep_rtsp_session(sessionText);
}

// --- Passwords -------------------------------------------------------------------

int CameraCommands::sendPasswordInField(std::uint16_t command, std::string_view password,
                                        int (*decode)(wire::Reply))
{
    // No room is added after the header because the password field takes its last eight bytes, 4
    // to 11. The decoder is a plain function pointer, so a lambda with captures cannot be passed.
    std::vector<std::uint8_t> request = makeRequest(command, false, kHeader);
    wire::putBytes(request, 4, makePasswordField(password));
    return run(request, decode);
}

int CameraCommands::sendPasswordChange(std::uint16_t command, std::string_view oldPassword,
                                       std::string_view newPassword)
{
    // The old password sits where sendPasswordInField puts its only one, at 4 to 11, and the new
    // one follows at 12 to 19. The order matters, since nothing else in the request tells them
    // apart.
    std::vector<std::uint8_t> request = makeRequest(command, false, kHeader + 8);
    wire::putBytes(request, 4, makePasswordField(oldPassword));
    wire::putBytes(request, 12, makePasswordField(newPassword));
    return run(request, decodeRefusedWhenOne);
}

int CameraCommands::scmd_get_user_passwd_enable()
{
    return runSimple(kGetUserPasswdEnable, false, kShortHeader, decodeWord);
}

int CameraCommands::scmd_get_passwd_enable()
{
    return runSimple(kGetPasswdEnable, false, kShortHeader, decodeWord);
}

int CameraCommands::scmd_get_super_passwd_enable()
{
    return runSimple(kGetSuperPasswdEnable, false, kShortHeader, decodeWord);
}

int CameraCommands::cl_get_user_passwd_enable()
{
    return isConnected() ? scmd_get_user_passwd_enable() : kNotConnected;
}

int CameraCommands::cl_get_passwd_enable()
{
    return isConnected() ? scmd_get_passwd_enable() : kNotConnected;
}

int CameraCommands::cl_get_super_passwd_enable()
{
    return isConnected() ? scmd_get_super_passwd_enable() : kNotConnected;
}

int CameraCommands::scmd_set_passwd_disable_user(std::string_view password)
{
    // The disable commands send the given password but do not pass it to SetPasswordField, unlike
    // the check commands.
    return sendPasswordInField(kSetPasswdDisableUser, password, decodeRefusedWhenOne);
}

int CameraCommands::scmd_set_passwd_disable(std::string_view password)
{
    return sendPasswordInField(kSetPasswdDisable, password, decodeRefusedWhenOne);
}

int CameraCommands::scmd_set_super_passwd_disable(std::string_view password)
{
    return sendPasswordInField(kSetSuperPasswdDisable, password, decodeRefusedWhenOne);
}

int CameraCommands::cl_set_passwd_disable_user(std::string_view password)
{
    return isConnected() ? scmd_set_passwd_disable_user(password) : kNotConnected;
}

int CameraCommands::cl_set_passwd_disable(std::string_view password)
{
    return isConnected() ? scmd_set_passwd_disable(password) : kNotConnected;
}

int CameraCommands::cl_set_super_passwd_disable(std::string_view password)
{
    return isConnected() ? scmd_set_super_passwd_disable(password) : kNotConnected;
}

int CameraCommands::scmd_check_user_passwd(std::string_view password)
{
    // Given to the channel before the request is built and sent, and not taken back if the check
    // fails. The other two check commands do the same.
    SetPasswordField(password);
    return sendPasswordInField(kCheckUserPasswd, password, decodeCheckPassword);
}

int CameraCommands::scmd_check_passwd(std::string_view password)
{
    SetPasswordField(password);
    return sendPasswordInField(kCheckPasswd, password, decodeCheckPassword);
}

int CameraCommands::scmd_check_admin_passwd(std::string_view password)
{
    SetPasswordField(password);
    return sendPasswordInField(kCheckAdminPasswd, password, decodeCheckPassword);
}

int CameraCommands::cl_check_user_passwd(std::string_view password)
{
    return isConnected() ? scmd_check_user_passwd(password) : kNotConnected;
}

int CameraCommands::cl_check_passwd(std::string_view password)
{
    return isConnected() ? scmd_check_passwd(password) : kNotConnected;
}

int CameraCommands::cl_check_admin_passwd(std::string_view password)
{
    return isConnected() ? scmd_check_admin_passwd(password) : kNotConnected;
}

int CameraCommands::scmd_set_passwd_user(std::string_view oldPassword, std::string_view newPassword)
{
    // The channel is given the new password, not the old one, and before the camera has answered.
    // Both passwords still travel in the request, which is built from the arguments.
    SetPasswordField(newPassword);
    return sendPasswordChange(kSetPasswdUser, oldPassword, newPassword);
}

int CameraCommands::scmd_set_passwd(std::string_view oldPassword, std::string_view newPassword)
{
    SetPasswordField(newPassword);
    return sendPasswordChange(kSetPasswd, oldPassword, newPassword);
}

int CameraCommands::scmd_set_super_passwd(std::string_view oldPassword, std::string_view newPassword)
{
    // Unlike the two other password changes, this one does not call SetPasswordField, so it leaves
    // the channel's password alone.
    return sendPasswordChange(kSetSuperPasswd, oldPassword, newPassword);
}

int CameraCommands::cl_set_passwd_user(std::string_view oldPassword, std::string_view newPassword)
{
    return isConnected() ? scmd_set_passwd_user(oldPassword, newPassword) : kNotConnected;
}

int CameraCommands::cl_set_passwd(std::string_view oldPassword, std::string_view newPassword)
{
    return isConnected() ? scmd_set_passwd(oldPassword, newPassword) : kNotConnected;
}

int CameraCommands::cl_set_super_passwd(std::string_view oldPassword, std::string_view newPassword)
{
    return isConnected() ? scmd_set_super_passwd(oldPassword, newPassword) : kNotConnected;
}

// --- Network ----------------------------------------------------------------------

int CameraCommands::sendAddress(std::uint16_t command, const AddressBytes& bytes)
{
    std::vector<std::uint8_t> request = makeRequest(command, true, kHeader + 4);
    wire::putBytes(request, 12, bytes);
    return run(request, decodeRefusedWhenOne);
}

int CameraCommands::setAddressFromText(std::uint16_t command, std::string_view text)
{
    if (!isConnected())
        return kNotConnected;
    const auto bytes = addressTextToBytes(text);
    if (!bytes)
        return kBadAddressText;
    return sendAddress(command, *bytes);
}

int CameraCommands::scmd_set_ip_address(const AddressBytes& address)
{
    return sendAddress(kSetIpAddress, address);
}

int CameraCommands::scmd_set_subnet_mask(const AddressBytes& mask)
{
    return sendAddress(kSetSubnetMask, mask);
}

int CameraCommands::scmd_set_default_gateway(const AddressBytes& gateway)
{
    return sendAddress(kSetDefaultGateway, gateway);
}

int CameraCommands::cl_set_ip_address(std::string_view text)
{
    // Goes to sendAddress through setAddressFromText, not through scmd_set_ip_address, which takes
    // ready bytes. A change meant for both paths belongs in sendAddress.
    return setAddressFromText(kSetIpAddress, text);
}

int CameraCommands::cl_set_subnet_mask(std::string_view text)
{
    return setAddressFromText(kSetSubnetMask, text);
}

int CameraCommands::cl_set_default_gateway(std::string_view text)
{
    return setAddressFromText(kSetDefaultGateway, text);
}

int CameraCommands::scmd_get_subnet_mask(std::string& text)
{
    // Subnet mask and gateway share decodeGetNetAddress, while the camera's own address has a
    // separate decoder, decodeGetIpAddress.
    return runSimple(kGetSubnetMask, true, kHeader, [&](wire::Reply r) { return decodeGetNetAddress(r, text); });
}

int CameraCommands::scmd_get_default_gateway(std::string& text)
{
    return runSimple(kGetDefaultGateway, true, kHeader,
                     [&](wire::Reply r) { return decodeGetNetAddress(r, text); });
}

int CameraCommands::cl_get_subnet_mask(std::string* text)
{
    if (!isConnected())
        return kNotConnected;
    if (!text)
        return kBadArgument;
    return scmd_get_subnet_mask(*text);
}

int CameraCommands::cl_get_default_gateway(std::string* text)
{
    if (!isConnected())
        return kNotConnected;
    if (!text)
        return kBadArgument;
    return scmd_get_default_gateway(*text);
}

int CameraCommands::scmd_get_IP_address(std::string& text)
{
    return runSimple(kGetIpAddress, true, kHeader, [&](wire::Reply r) { return decodeGetIpAddress(r, text); });
}

int CameraCommands::cl_get_IP_address(std::string* text)
{
    if (!isConnected())
        return kNotConnected;
    if (!text)
        return kBadArgument;
    return scmd_get_IP_address(*text);
}

int CameraCommands::scmd_set_DHCP(std::uint16_t mode)
{
    // The mode takes two of the four bytes reserved after the header; bytes 14 and 15 are not set
    // here.
    std::vector<std::uint8_t> request = makeRequest(kSetDhcp, true, kHeader + 4);
    wire::putU16(request, 12, mode);
    return run(request, decodeWord);
}

int CameraCommands::cl_set_DHCP(std::uint16_t mode)
{
    return isConnected() ? scmd_set_DHCP(mode) : kNotConnected;
}

int CameraCommands::scmd_get_DHCP(DhcpFields& fields)
{
    // The decoder works directly on the caller's fields, without the local copy that
    // scmd_get_multicast_mode uses, so rely on them only after a successful result.
    return runSimple(kGetDhcp, true, kHeader + 4, [&](wire::Reply r) { return decodeGetDhcp(r, fields); });
}

int CameraCommands::cl_get_DHCP(DhcpFields* fields)
{
    if (!isConnected())
        return kNotConnected;
    if (!fields)
        return kBadArgument;
    return scmd_get_DHCP(*fields);
}

}  // namespace lumo

#pragma once
// The camera command set on top of the command channel: identity, motors and
// lens, picture, passwords and network, plus the streaming control's MPEG-4
// query and RTSP keep-alive.
//
// Each `scmd_*` function (and `get_zfi`, `set_zfi`, `cl_get_exmotor_tbl`,
// `cl_set_exmotor_tbl`) runs one command exchange with its own request and
// reads the reply through the matching decoder of reply_decoders.h. Every one
// returns -1 when no usable reply came back.
//
// Each `cl_*` wrapper is the checked entry the automation methods use:
// -200 when the channel is not open, -100 when a required output (or table)
// is missing, otherwise the command's result (`cl_nop` reports every
// non-negative result as 0). Wrappers that do more say so below.
//
// Passwords travel as 8-byte fields (the first 8 characters, zero-padded);
// they are never logged.

#include "lumo/camera/command_channel.h"
#include "lumo/camera/picture_status.h"
#include "lumo/camera/reply_decoders.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace lumo {

using AddressBytes = std::array<std::uint8_t, 4>;

class CameraCommands : public CommandChannel {
public:
    CameraCommands(const ChannelPolicy& policy, std::string instanceTag);
    CameraCommands(ChannelKind kind, std::string instanceTag);
    ~CameraCommands() override;

    // The status values the live-picture download compares frame by frame;
    // reset (reported values only) at every opening.
    PictureStatusMemory& pictureStatus() { return pictureStatus_; }
    const PictureStatusMemory& pictureStatus() const { return pictureStatus_; }

    // --- Device and identity -------------------------------------------
    int cl_nop();
    int cl_get_version();  // the type code; keeps the camera identity
    int cl_clear_start_flag();  // takes the lock around scmd_clear_start_flag

    int scmd_get_mac_address(std::string& text);  // 0; "%02X.%02X.%02X.%02X.%02X.%02X"
    int cl_get_mac_address(std::string* text);
    int scmd_get_camera_id(std::string& id);      // 0; up to 8 characters
    int cl_get_camera_id(std::string* id);
    int scmd_set_camera_id(std::string_view id);  // 0, or -2 unless the word is 0
    int cl_set_camera_id(std::string_view id);

    // --- Motor and lens -----------------------------------------------------
    // axis 0 pan, 1 tilt; position in motor pulses. -2 when the word is 1.
    int scmd_get_motor_pos(std::uint16_t axis, std::int16_t& position);
    // Sets the reported motor-moving status to 1 after a success.
    int cl_get_motor_pos(std::uint16_t axis, std::int16_t* position);

    // The motor table: 18 values in three runs of six. -2 unless the word is 0.
    int scmd_get_motor_tbl(std::span<std::uint16_t, kMotorTableValues> table);
    // -100 when table holds fewer than 18 values; sets the reported
    // motor-moving status to 1 after a success.
    int cl_get_motor_tbl(std::span<std::uint16_t> table);
    int scmd_set_motor_tbl(std::span<const std::uint16_t, kMotorTableValues> table);
    int cl_set_motor_tbl(std::span<const std::uint16_t> table);
    int scmd_move_motor_tbl(std::uint16_t index);
    int cl_move_motor_tbl(std::uint16_t index);
    int scmd_move_motor_pos(std::int16_t pan, std::int16_t tilt, std::uint16_t speed);
    int cl_move_motor_pos(std::int16_t pan, std::int16_t tilt, std::uint16_t speed);

    // The extended motor table, 200 bytes passed through unchanged. These
    // check the channel themselves: -200 when not open, -100 when the table
    // holds fewer than 200 bytes; -2 unless the word is 0.
    int cl_get_exmotor_tbl(std::span<std::uint8_t> table);
    int cl_set_exmotor_tbl(std::span<const std::uint8_t> table);

    // Zoom, focus and iris record (-200 when not open, -2 when the word is
    // 1). get_zfi reads seven values; set_zfi sends six and writes the six
    // values of the reply back over them, keeping the second as the
    // reported zoom status.
    int get_zfi(std::span<std::uint16_t, kLensRecordValues> values);
    int set_zfi(std::span<std::uint16_t, kLensSettingValues> values);

    // --- Picture ------------------------------------------------------------
    int scmd_set_camera_info(std::uint16_t item, std::uint16_t value);  // 0 / -2
    int cl_set_camera_info(std::uint16_t item, std::uint16_t value);
    int scmd_get_camera_info(std::uint16_t item);  // the value, or -2
    int cl_get_camera_info(std::uint16_t item);
    int scmd_set_ccd_default();  // the word
    int cl_set_ccd_default();
    int scmd_set_jpeg_mode(std::uint16_t jpegMode, std::uint16_t frameRateCode);  // 0 / -2
    int cl_set_jpeg_mode(std::uint16_t jpegMode, std::uint16_t frameRateCode);
    int scmd_set_frame_size(std::uint16_t width, std::uint16_t height);  // 0, -41, -2
    // Size code 0: 160 x 120, 1: 320 x 240, 2: 640 x 480; other codes -10
    // without sending. The chosen size becomes the current frame size first.
    int cl_set_frame_size(int sizeCode);
    int scmd_set_scale_factor(std::uint16_t value);  // 0, -53, -2
    // The value becomes the reported quality status, then it is sent.
    int cl_set_scale_factor(std::uint16_t value);
    int scmd_get_scale_factor();  // the compression value, or -2
    // Keeps the result, whatever it is, as the reported quality status.
    int cl_get_scale_factor();
    int scmd_get_capt_speed(std::int16_t& frameRateCode);  // 0 / -2
    int cl_get_capt_speed(std::int16_t* frameRateCode);
    // 0 / -2. With the policy's mapsNativeCaptureWidths the native widths
    // 176, 352 and 704 give 160 x 120, 320 x 240 and 640 x 480; otherwise
    // the camera's words pass unchanged.
    int scmd_get_capt_size(std::int16_t& width, std::int16_t& height);
    int cl_get_capt_size(std::int16_t* width, std::int16_t* height);

    // --- Image mode and multicast ----------------------------------------------
    // The word; the mode (1 is MPEG-4).
    int scmd_get_image_mode(std::uint16_t& mode);
    int cl_get_image_mode(std::uint16_t* mode);
    int scmd_set_image_mode(std::uint16_t mode);   // the word
    int cl_set_image_mode(std::uint16_t mode);
    int scmd_set_mpeg4_param(std::uint16_t framerateMode, std::uint16_t bitrate);  // the word
    int cl_set_mpeg4_param(std::uint16_t framerateMode, std::uint16_t bitrate);
    // The word (unsigned) and the multicast settings.
    int scmd_get_multicast_mode(MulticastMode& mode);
    int cl_get_multicast_mode(MulticastMode* mode);

    // --- Streaming control ----------------------------------------------------
    // The word, the frame-rate mode and the bit rate.
    int scmd_get_mpeg4_param(std::uint16_t& framerateMode, std::uint16_t& bitrate);
    int cl_get_mpeg4_param(std::uint16_t* framerateMode, std::uint16_t* bitrate);
    // Keep-alive of an RTSP session: a 16-byte request without password that
    // carries the session text read as a signed 64-bit decimal number. Sent
    // once under the lock; no reply is awaited. 0, or -1 when the send fails.
    int scmd_keep_rtsp_session(std::string_view sessionText);
    int cl_keep_rtsp_session(std::string_view sessionText);

    // --- Passwords (level 0 user, 1 administrator, 2 super-user) ----------
    // Queries: the word (1 enabled, 0 disabled).
    int scmd_get_user_passwd_enable();
    int scmd_get_passwd_enable();
    int scmd_get_super_passwd_enable();
    int cl_get_user_passwd_enable();
    int cl_get_passwd_enable();
    int cl_get_super_passwd_enable();
    // Disable with the given password in the password field: 0 / -2.
    int scmd_set_passwd_disable_user(std::string_view password);
    int scmd_set_passwd_disable(std::string_view password);
    int scmd_set_super_passwd_disable(std::string_view password);
    int cl_set_passwd_disable_user(std::string_view password);
    int cl_set_passwd_disable(std::string_view password);
    int cl_set_super_passwd_disable(std::string_view password);
    // Checks: 1 for a wrong password, else 0. The checked password becomes
    // the stored one before sending, whatever the answer.
    int scmd_check_user_passwd(std::string_view password);
    int scmd_check_passwd(std::string_view password);
    int scmd_check_admin_passwd(std::string_view password);
    int cl_check_user_passwd(std::string_view password);
    int cl_check_passwd(std::string_view password);
    int cl_check_admin_passwd(std::string_view password);
    // Set a new password (old one in the password field, new one at 12):
    // 0 / -2. The user and administrator commands make the new password the
    // stored one before sending; the super-user command leaves it.
    int scmd_set_passwd_user(std::string_view oldPassword, std::string_view newPassword);
    int scmd_set_passwd(std::string_view oldPassword, std::string_view newPassword);
    int scmd_set_super_passwd(std::string_view oldPassword, std::string_view newPassword);
    int cl_set_passwd_user(std::string_view oldPassword, std::string_view newPassword);
    int cl_set_passwd(std::string_view oldPassword, std::string_view newPassword);
    int cl_set_super_passwd(std::string_view oldPassword, std::string_view newPassword);

    // --- Network ----------------------------------------------------------------
    // Set commands: the four bytes in text order; 0 / -2. Their wrappers
    // parse the text (addressTextToBytes) and give -90 when it does not.
    int scmd_set_ip_address(const AddressBytes& address);
    int scmd_set_subnet_mask(const AddressBytes& mask);
    int scmd_set_default_gateway(const AddressBytes& gateway);
    int cl_set_ip_address(std::string_view text);
    int cl_set_subnet_mask(std::string_view text);
    int cl_set_default_gateway(std::string_view text);
    // The word and "%d.%d.%d.%d".
    int scmd_get_subnet_mask(std::string& text);
    int scmd_get_default_gateway(std::string& text);
    int cl_get_subnet_mask(std::string* text);
    int cl_get_default_gateway(std::string* text);
    // The u16 at 8 (unsigned) and the address as "%d.%d.%d.%d".
    int scmd_get_IP_address(std::string& text);
    int cl_get_IP_address(std::string* text);
    int scmd_set_DHCP(std::uint16_t mode);  // the word
    int cl_set_DHCP(std::uint16_t mode);
    int scmd_get_DHCP(DhcpFields& fields);  // the word (unsigned) and the fields
    int cl_get_DHCP(DhcpFields* fields);

protected:
    void onOpening() override;

private:
    // One exchange of `request`; the decoder's result, or -1 without reply.
    template <class Decode>
    int run(std::vector<std::uint8_t>& request, Decode&& decode);
    // Header-only request, reply read by decode.
    template <class Decode>
    int runSimple(std::uint16_t command, bool withPassword, std::size_t size, Decode&& decode);

    int sendPasswordInField(std::uint16_t command, std::string_view password, int (*decode)(wire::Reply));
    int sendPasswordChange(std::uint16_t command, std::string_view oldPassword, std::string_view newPassword);
    int sendAddress(std::uint16_t command, const AddressBytes& bytes);
    int setAddressFromText(std::uint16_t command, std::string_view text);

    PictureStatusMemory pictureStatus_;
};

// The session id of an RTSP session text: leading blanks, an optional sign
// and decimal digits up to the first other character; values beyond the
// signed 64-bit range clamp to it; no number reads as 0.
std::int64_t rtspSessionNumber(std::string_view sessionText);

}  // namespace lumo

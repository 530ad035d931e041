#pragma once
// The camera command set on top of the command channel: identity, motors and
// lens, picture, passwords and network, plus the streaming control's MPEG-4
// query and RTSP keep-alive.
//
// The camera-side recording, clock, motion-detection, alarm, serial-port and
// server commands are implemented in camera_commands_<family>.cpp.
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
#include "lumo/camera/reply_decoders_alarm.h"
#include "lumo/camera/reply_decoders_motion.h"
#include "lumo/camera/reply_decoders_ports.h"
#include "lumo/camera/reply_decoders_recording.h"
#include "lumo/camera/reply_decoders_servers.h"

#include <array>
#include <mutex>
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

    // --- Camera-side recording and clock (camera_commands_recording.cpp) ---
    // Unless noted: the word (signed). Outputs are written only when the
    // reply carried them.
    int scmd_start_local_rec();
    int scmd_stop_local_rec();
    int scmd_del_local_recfile_all();
    // The name fills a 32-byte field; a longer name is refused with -100
    // and nothing is sent (so no other file is deleted by a cut name).
    int scmd_del_local_recfile(std::string_view fileName);
    // word: the camera's word; status: u16 at 6 and the recording's name.
    int scmd_get_local_rec_status(std::uint16_t& word, LocalRecStatus& status, RecordTime& time);
    int scmd_get_local_rec_info(LocalRecInfo& info);
    // -10 without sending when changeFps[1] or [3] is not a recording rate.
    int scmd_set_local_rec_info(const LocalRecInfo& info);
    int scmd_get_current_datetime(CameraClock& clock);
    int scmd_set_current_datetime(const CameraClock& clock);
    int scmd_get_cf_info(CfInformation& info);
    // Block-download openings: each waits its own reply time-out (restoring
    // the channel's afterwards), sends once, without start-flag recovery, and
    // copies the reply into `reply` as far as it holds.
    // File list: the u16 at 6 (unsigned), fileCount the u32 at 8 (a status
    // other than 1, which starts no transfer, needs no count).
    int scmd_get_local_rec_file_list(std::uint16_t first, std::uint16_t second, std::span<std::uint8_t> reply,
                                     std::uint32_t& fileCount);
    // Recorded file: 0 when a reply came (names over 32 characters: -100).
    int scmd_get_local_recfile(std::string_view fileName, std::uint16_t burstCount, std::uint16_t burstInterval,
                               std::span<std::uint8_t> reply);
    // Reference image: the i16 at 6.
    int scmd_get_refer_image(std::span<std::uint8_t> reply);
    static constexpr int kFileDownloadWaitMs = 120000;
    static constexpr int kReferenceImageWaitMs = 1000;

    int cl_start_local_rec();
    int cl_stop_local_rec();
    int cl_del_local_recfile(std::string_view fileName);
    int cl_del_local_recfile_all();
    int cl_get_local_rec_status(std::uint16_t* word, LocalRecStatus* status, RecordTime* time);
    int cl_get_local_rec_info(LocalRecInfo* info);
    int cl_set_local_rec_info(const LocalRecInfo& info);
    int cl_get_current_datetime(CameraClock* clock);
    int cl_set_current_datetime(const CameraClock& clock);
    int cl_get_cf_info(CfInformation* info);

    // --- Motion detection (camera_commands_motion.cpp) ---------------------
    int scmd_set_motion_detect_info(const MotionDetectInfo& info);
    int scmd_get_motion_detect_info(MotionDetectInfo& info);
    int scmd_set_area_info(const AreaBitmap& area);
    int scmd_get_area_info(AreaBitmap& area);
    int scmd_set_area_detail_info(const AreaDetail& detail);  // each value's low byte
    int scmd_get_area_detail_info(AreaDetail& detail);        // the word unsigned
    int scmd_update_motion_detect_base();
    int scmd_set_motion_detect_action(const MotionAction& action);
    int scmd_get_motion_detect_action(MotionAction& action);
    int cl_set_motion_detect_info(const MotionDetectInfo& info);
    int cl_get_motion_detect_info(MotionDetectInfo* info);
    int cl_set_area_info(const AreaBitmap& area);
    int cl_get_area_info(AreaBitmap* area);
    int cl_set_area_detail_info(const AreaDetail& detail);
    int cl_get_area_detail_info(AreaDetail* detail);
    int cl_update_motion_detect_base();
    int cl_set_motion_detect_action(const MotionAction& action);
    int cl_get_motion_detect_action(MotionAction* action);
    // One cell of the area grid: reads the bitmap, changes the cell in the
    // kept cells, sends the bitmap back. The failure of the read (negative
    // or a word other than 0), or the result of the set; -10 for a cell
    // outside 0..299 or a value other than 0 and 1, nothing sent.
    int SetAreaCell(int cell, int value);
    const AreaCells& areaCells() const { return areaCells_; }

    // --- Alarms (camera_commands_alarm.cpp) --------------------------------
    // Each checks the channel itself (-200) and returns the word unsigned.
    int scmd_alarm_register(std::uint16_t port);
    int scmd_alarm_deregister(std::uint16_t port);
    int scmd_alarm_set_count(std::uint16_t count);  // above 10: 2, nothing sent
    int scmd_alarm_get_count(std::uint16_t* count);  // -201 without output
    int scmd_alarm_set_init(const AlarmInit& init);
    int scmd_alarm_get_init(AlarmInit& init);
    // When the word is 0: the entries that the reply holds, at most
    // entries.size(); copied tells how many.
    int scmd_alarm_get_list(std::span<AlarmEntry> entries, std::size_t& copied);
    // The receiver's address as its four bytes (in the order given), port.
    int cl_alarm_deregist_indirect(const AddressBytes& address, std::uint16_t port);
    int scmd_alarm_out(int on);  // 0x991 when on is not 0, else 0x992

    // --- Serial control ports (camera_commands_ports.cpp) ------------------
    // Sends the record as the get reply lays it out: the speed as a u16
    // (the caller has divided it by 100), then the five settings; the i16
    // at 8.
    int scmd_set_port_config(std::uint16_t port, std::uint16_t deviceType, const PortRecord& record);
    int scmd_get_port_config(std::uint16_t port, std::uint16_t& deviceType, PortRecord& record);
    int scmd_set_port_mode(std::uint16_t command, std::uint16_t port1, std::uint16_t port2);
    int scmd_get_port_mode(std::uint16_t port, std::uint16_t& mode);
    // Serial bytes to a port (at most kMaxPassThroughBytes, else -100 and
    // nothing sent); waits timeoutMs instead of the channel's reply
    // time-out. The byte at 5; reportedSize the u16 at 7; the answer bytes
    // copied as far as `answer` holds (copied).
    static constexpr std::size_t kMaxPassThroughBytes = kSendBufferSize - 20;
    int scmd_pass_through_cmd(std::uint8_t port, std::uint8_t commandCount, std::span<const std::uint8_t> bytes,
                              int timeoutMs, std::span<std::uint8_t> answer, std::uint16_t& reportedSize,
                              std::size_t& copied);
    int cl_set_port_config(std::uint16_t port, std::uint16_t deviceType, const PortRecord& record);
    int cl_get_port_config(std::uint16_t port, std::uint16_t* deviceType, PortRecord* record);
    int cl_set_port_mode(std::uint16_t command, std::uint16_t port1, std::uint16_t port2);
    int cl_get_port_mode(std::uint16_t port, std::uint16_t* mode);
    int cl_pass_through_cmd(std::uint8_t port, std::uint8_t commandCount, std::span<const std::uint8_t> bytes,
                            int timeoutMs, std::span<std::uint8_t> answer, std::uint16_t* reportedSize,
                            std::size_t* copied);

    // --- FTP and HTTP servers, multicast, reset (camera_commands_servers.cpp)
    int scmd_ftp_init(const FtpInit& init);
    // The u16 at 22 (unsigned; see decodeFtpGetInit); word: the word at 4.
    int scmd_ftp_get_init(std::int16_t& word, FtpInit& init);
    int scmd_set_ftp_server_enable(std::uint16_t enable);
    int scmd_get_ftp_server_enable(std::uint16_t& enable);
    int scmd_set_http_port(std::uint16_t port);  // 0, -2 (word 1), -70 (word 2)
    int scmd_get_http_port(std::uint16_t& port);  // 0 and the word
    // The name fills a 32-byte field; a longer one: -100, nothing sent.
    int scmd_set_http_default_page(std::string_view page);
    int scmd_get_http_default_page(std::string& page);  // the i16 at 36
    int scmd_set_http_general_setting(std::uint16_t item, std::uint16_t value);
    int scmd_get_http_general_setting(std::uint16_t item, std::uint16_t& value);
    int scmd_set_multicast_mode(const MulticastMode& mode);  // at12, at14, port, at18 go to 20, 22, 24, 26
    int scmd_reset_camera();
    int cl_ftp_init(const FtpInit& init);
    int cl_ftp_get_init(std::int16_t* word, FtpInit* init);
    int cl_set_ftp_server_enable(std::uint16_t enable);
    int cl_get_ftp_server_enable(std::uint16_t* enable);
    int cl_set_http_port(std::uint16_t port);     // -100 for port 0
    int cl_get_http_port(std::uint16_t* port);
    int cl_set_http_default_page(std::string_view page);  // -10 unless 1..20 characters
    int cl_get_http_default_page(std::string* page);
    int cl_set_http_general_setting(std::uint16_t item, std::uint16_t value);
    int cl_get_http_general_setting(std::uint16_t item, std::uint16_t* value);
    int cl_set_multicast_mode(const MulticastMode& mode);
    int cl_reset_camera();
    // The multicast stream request (131) with flag 1 (start sending) or 0
    // (renew): the stream status, or -1 without a usable reply.
    int scmd_get_comp_data_multicast(std::uint16_t flag, MulticastStreamReply& reply);
    // The multicast group of the last get_multicast_mode, as texts.
    std::string multicastAddressText() const;
    std::string multicastPortText() const;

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

    // One send and one wait of waitMs (the channel's reply time-out is
    // restored afterwards), under the lock, without resend or start-flag
    // recovery. 0 with the reply, or -1.
    int exchangeOnce(std::vector<std::uint8_t>& request, std::vector<std::uint8_t>& reply, int waitMs);
    // The whole exchange with the reply time-out waitMs, restored afterwards.
    int exchangeWaiting(std::vector<std::uint8_t>& request, std::vector<std::uint8_t>& reply, int waitMs);
    int sendFileName(std::uint16_t command, std::string_view fileName);

    PictureStatusMemory pictureStatus_;
    AreaCells areaCells_{};
    mutable std::mutex multicastMutex_;
    std::string multicastAddressText_;
    std::string multicastPortText_;
};

// The session id of an RTSP session text: leading blanks, an optional sign
// and decimal digits up to the first other character; values beyond the
// signed 64-bit range clamp to it; no number reads as 0.
std::int64_t rtspSessionNumber(std::string_view sessionText);

}  // namespace lumo

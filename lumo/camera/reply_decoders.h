#pragma once
// How each camera command reads its reply, apart from the socket: every
// decoder takes the bytes of one matching reply datagram and returns the
// command's result.
//
// Short replies. Cameras refuse with 6 bytes: sequence, flag word and result
// word, without the data fields. So a reply is read by its result field
// first: a result that needs no data (a refusal, a failure the camera
// reports) stands on its own, and data fields are read only when present.
// A result that promises data which the reply lacks, and a reply too short
// for the result field itself, is no usable reply: -1 (kNoReply). Outputs
// are written only when all of their data was read.
//
// Reply layout: u16 sequence at 0, i16 flag word at 2, i16 result word ("the
// word") at 4, data from 6; all little-endian.

#include "lumo/camera/camera_identity.h"
#include "lumo/camera/wire.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace lumo {

inline constexpr std::size_t kMotorTableValues = 18;   // three runs of six
inline constexpr std::size_t kMotorTableEntries = 6;
inline constexpr std::size_t kExMotorTableBytes = 200;
inline constexpr std::size_t kLensRecordValues = 7;    // get_zfi
inline constexpr std::size_t kLensSettingValues = 6;   // set_zfi

// The five fields of the DHCP reply, in reply order (their meaning lies with
// the camera; they are passed through).
struct DhcpFields {
    std::uint16_t at6 = 0;
    std::uint16_t at8 = 0;
    std::uint32_t at10 = 0;
    std::uint32_t at18 = 0;
    std::uint32_t at22 = 0;
};

// --- Shapes shared by many commands -------------------------------------

// 0 when the word is 0, else -2. (set_camera_id, set/move motor table, move
// motor position, set extended motor table, set_camera_info)
int decodeAcceptedWhenZero(wire::Reply reply);
// -2 when the word is 1, else 0. (clear_start_flag, set_jpeg_mode, password
// disable and set commands, set address / mask / gateway)
int decodeRefusedWhenOne(wire::Reply reply);
// The word itself. (set_ccd_default, password-enable queries, set_DHCP)
int decodeWord(wire::Reply reply);
// 1 when the word is 1 (wrong password), else 0. (password checks)
int decodeCheckPassword(wire::Reply reply);

// --- Device ---------------------------------------------------------------

// Version: type code (word), camera type (i16 at 6, kept only for type
// codes above 11), program version (i16 at 8). False when too short: a
// type code without the identity fields is not kept; the command's result is
// then -1, else the type code.
bool decodeGetVersion(wire::Reply reply, CameraIdentity& identity);
// The address and the id start at 4: these two replies have no word.
// 0 and "%02X.%02X.%02X.%02X.%02X.%02X" of the bytes at 4..9.
int decodeGetMacAddress(wire::Reply reply, std::string& text);
// 0 and the id of the bytes at 4..11 (one character per byte, ending at
// the first zero byte), as UTF-8.
int decodeGetCameraId(wire::Reply reply, std::string& id);

// --- Motor and lens -------------------------------------------------------

// -2 when the word is 1, else 0 and the position (i16 at 8).
int decodeGetMotorPos(wire::Reply reply, std::int16_t& position);
// -2 when the word is not 0, else 0; entry i (8 bytes from 6 + 8i: a, b, c,
// unused) fills values i, 6+i and 12+i.
int decodeGetMotorTbl(wire::Reply reply, std::span<std::uint16_t, kMotorTableValues> table);
// -2 when the word is not 0, else 0 and the 200 bytes from offset 6.
int decodeGetExmotorTbl(wire::Reply reply, std::span<std::uint8_t, kExMotorTableBytes> table);
// -2 when the word is 1, else 0 and the seven u16 at 8, 10, ..., 20.
int decodeGetZfi(wire::Reply reply, std::span<std::uint16_t, kLensRecordValues> values);
// -2 when the word is 1, else 0 and the six u16 at 8, 10, ..., 18.
int decodeSetZfi(wire::Reply reply, std::span<std::uint16_t, kLensSettingValues> values);

// --- Picture ----------------------------------------------------------------

// -2 when the word is not 0, else the value (i16 at 8).
int decodeGetCameraInfo(wire::Reply reply);
// These two read their result from a field of their own, not the word:
// The i16 at 8: -41 when 0, -2 when 2, else 0.
int decodeSetFrameSize(wire::Reply reply);
// The i16 at 6: -53 when 0, -2 when 2, else 0.
int decodeSetScaleFactor(wire::Reply reply);
// -2 when the word is 1, else the compression value (i16 at 6).
int decodeGetScaleFactor(wire::Reply reply);
// -2 when the word is not 0, else 0 and the frame-rate code (i16 at 6).
int decodeGetCaptSpeed(wire::Reply reply, std::int16_t& code);
// -2 when the word is not 0, else 0, width (i16 at 6) and height (i16 at 8).
// With mapNativeWidths the camera's native widths name the standard sizes:
// 176 -> 160 x 120, 352 -> 320 x 240, 704 -> 640 x 480 (height ignored);
// other widths, and every width without the mapping, pass as sent.
int decodeGetCaptSize(wire::Reply reply, bool mapNativeWidths, std::int16_t& width, std::int16_t& height);
// Multicast settings of a camera: mode (1 on), group address bytes in text
// order, two values kept as sent, the port and one byte.
struct MulticastMode {
    std::uint16_t mode = 0;
    std::array<std::uint8_t, 4> address{};
    std::uint16_t at12 = 0;
    std::uint16_t at14 = 0;
    std::int16_t port = 0;
    std::uint8_t at18 = 0;
};
// Image mode, multicast mode and MPEG-4 settings return the camera's word
// (the multicast word unsigned); a word other than 0 needs no data.
// The word and the mode (u16 at 6; 1 is MPEG-4).
int decodeGetImageMode(wire::Reply reply, std::uint16_t& mode);
// The word (unsigned) and the settings from offset 6 to 18.
int decodeGetMulticastMode(wire::Reply reply, MulticastMode& mode);
// The answer to the multicast stream request (131): the stream status (u16
// at 4; 1 sending) and, when the reply holds them, the group the camera
// sends to (bytes 8..11 in text order, u16 port at 16).
struct MulticastStreamReply {
    std::uint16_t status = 0;
    bool groupReported = false;
    std::array<std::uint8_t, 4> group{};
    std::uint16_t port = 0;
};
// The status (a reply without it: -1).
int decodeCompDataMulticast(wire::Reply reply, MulticastStreamReply& out);
// The word, the frame-rate mode (u16 at 8) and the bit rate (u16 at 10).
int decodeGetMpeg4Param(wire::Reply reply, std::uint16_t& framerateMode, std::uint16_t& bitrate);

// --- Replies that carry data after the word ----------------------------------

// The word (signed, or unsigned with `unsignedWord`) after `read` has taken
// the data fields, when the reply holds `needed` bytes. A shorter reply: a
// word other than 0 stands on its own (a refusal needs no data), a word of 0
// promised data that is missing, so -1. Outputs are written only by `read`.
template <class Read>
int decodeWordWithData(wire::Reply reply, std::size_t needed, Read&& read, bool unsignedWord = false)
{
    const auto word = reply.u16(4);
    if (!word)
        return -1;
    const int value = unsignedWord ? static_cast<int>(*word) : static_cast<int>(static_cast<std::int16_t>(*word));
    if (!reply.has(0, needed))
        return value == 0 ? -1 : value;
    read(reply);
    return value;
}

// The text of a fixed-width single-byte field: up to its first zero byte and
// never past the field, as UTF-8.
std::string fieldText(std::span<const std::uint8_t> field);

// --- Network ----------------------------------------------------------------

// Subnet mask and default gateway: the word and "%d.%d.%d.%d" of 6..9; a
// word other than 0 needs no address.
int decodeGetNetAddress(wire::Reply reply, std::string& text);
// The u16 at 8 (unsigned) and "%d.%d.%d.%d" of the bytes at 4..7. This
// reply has no word at 4: its result field is at 8, so it needs 10 bytes.
int decodeGetIpAddress(wire::Reply reply, std::string& text);
// The word as an unsigned value and the five DHCP fields; a word other than
// 0 needs no fields.
int decodeGetDhcp(wire::Reply reply, DhcpFields& fields);

}  // namespace lumo

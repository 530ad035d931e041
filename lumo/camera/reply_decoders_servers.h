#pragma once
// Records and reply reading of the FTP and HTTP server commands.

#include "lumo/camera/reply_decoders.h"

#include <array>
#include <cstdint>
#include <string>

namespace lumo {

using FtpRecord = std::array<std::uint8_t, 164>;
struct FtpInit {
    std::uint16_t enable = 0;
    std::uint16_t serverPort = 0;
    std::array<std::uint8_t, 4> address{};  // the u32 field, as its bytes
    FtpRecord setting{};
};

// ftp_get_init: its result is the u16 at 22, which lies inside the FTP
// record (record bytes 10 and 11); the word at 4 (the enable setting), the
// u16 at 6 (the server port), the u32 at 8 and the 164 bytes at 12 are the
// outputs. A reply shorter than 176
// bytes is not usable (-1).
int decodeFtpGetInit(wire::Reply reply, std::int16_t& word, FtpInit& init);
// The word and the setting (u16 at 6).
int decodeWordAndU16At6(wire::Reply reply, std::uint16_t& value);
// set_http_port: -2 when the word is 1, -70 when it is 2, else 0.
int decodeSetHttpPort(wire::Reply reply);
// get_http_default_page: the i16 at 36 and the page name (32 bytes at 4,
// up to the first zero and never past the field).
int decodeGetHttpDefaultPage(wire::Reply reply, std::string& page);

inline constexpr int kHttpPortInUse = -70;

}  // namespace lumo

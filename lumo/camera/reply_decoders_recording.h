#pragma once
// Records and reply reading of the camera-side recording commands and the
// camera's clock. The records keep the byte layout of the wire fields; their
// meaning (date and time fields, recording settings) is the camera's.

#include "lumo/camera/reply_decoders.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace lumo {

// Sixteen bytes: eight 16-bit fields.
struct RecordTime {
    std::array<std::uint16_t, 8> fields{};
};

// What get_local_rec_status gives besides its word.
struct LocalRecStatus {
    std::uint16_t at6 = 0;
    std::string fileName;  // the 32-byte block at 8, up to its first zero
};

// The recording information, in reply order. rates[1] and rates[3] are
// frames per second (the wire carries rate codes).
struct LocalRecInfo {
    std::uint32_t trigger = 0;
    std::uint32_t alarmRec = 0;
    std::array<std::uint8_t, 180> timerRec{};
    std::array<std::uint16_t, 4> changeFps{};
    std::uint32_t cfFull = 0;
    std::uint32_t timeLapse = 0;
};

// The second and third parts of the clock record: a 32-bit value of which
// the wire keeps the low byte (sign-extended when read), then six bytes.
struct ClockSetting {
    std::int32_t first = 0;
    std::array<std::uint8_t, 6> rest{};
};
// The clock record: 24 bytes on the wire (u8, i8, 6 bytes, four u32).
struct CameraClock {
    std::uint16_t ntp = 0;  // travels as one byte
    ClockSetting setting;
    std::array<std::uint32_t, 4> dateTime{};
};

struct CfInformation {
    std::uint16_t count = 0;
    std::array<std::uint8_t, 292> cf1{};
    std::array<std::uint8_t, 292> cf2{};
};

// Frames per second <-> the rate codes of the recording information.
std::optional<std::uint16_t> recordRateCode(std::uint16_t framesPerSecond);
// The frames per second of a rate code; 0 for a code outside the table.
std::uint16_t recordFramesPerSecond(std::uint16_t code);

// Each: the word (signed) and, when the reply holds them, the fields.
// Status: u16 at 6, name block 8..39, seven u16 at 40..52 (field 6 of the
// time record is left as it is).
int decodeGetLocalRecStatus(wire::Reply reply, std::uint16_t& word, LocalRecStatus& status, RecordTime& time);
// u32 at 8 and 12, 180 bytes at 16, four u16 at 196..202, u32 at 204, 208.
int decodeGetLocalRecInfo(wire::Reply reply, LocalRecInfo& info);
// The clock record at 8..31.
int decodeGetCurrentDatetime(wire::Reply reply, CameraClock& clock);
// u16 at 6, 292 bytes at 8 and at 300.
int decodeGetCfInfo(wire::Reply reply, CfInformation& info);

}  // namespace lumo

// Motor and lens commands: position per axis, the six-entry motor table, the
// 200-byte extended table and the seven-word lens record.

#include "tools/camsim/commands.h"

namespace camsim {
namespace {

constexpr std::int16_t kOk = 0;
constexpr std::int16_t kRefused = 1;

void result(Response& r, std::int16_t word) { r.writer().i16(kReplyResultOffset, word); }

// Cameras with zoom lenses keep their presets in the extended table: ten
// records of 20 bytes, pan in word 0 and tilt in word 1. The others keep six
// presets in the motor table: pan in value i, tilt in value 6 + i.
bool usesExtendedPresets(const CameraState& s)
{
    return s.identity.cameraType == 3 || s.identity.cameraType == 13;
}

bool presetTarget(const CameraState& s, std::size_t index, std::int16_t& pan, std::int16_t& tilt)
{
    if (usesExtendedPresets(s)) {
        if (index >= kExMotorTableRecords)
            return false;
        const WireReader table(s.exMotorTable);
        pan = table.i16(index * 20);
        tilt = table.i16(index * 20 + 2);
        return true;
    }
    if (index >= kMotorTableEntries)
        return false;
    pan = static_cast<std::int16_t>(s.motorTable[index]);
    tilt = static_cast<std::int16_t>(s.motorTable[kMotorTableEntries + index]);
    return true;
}

// A move takes effect at once; targets outside the axis limits are refused.
bool moveTo(CameraState& s, std::int16_t pan, std::int16_t tilt)
{
    if (!s.panLimits.contains(pan) || !s.tiltLimits.contains(tilt))
        return false;
    s.pan = pan;
    s.tilt = tilt;
    return true;
}

}  // namespace

void addMotorCommands(CommandTable& table)
{
    // Reply: result word, the axis echoed at 6, the position at 8.
    table.add(headerCommand(code::kGetMotorPos, "get_motor_pos", 14,
                            [](const Request& q, CameraState& s, Response& r) {
                                const std::uint16_t axis = q.reader().u16(12);
                                if (axis > 1)
                                    return result(r, kRefused);
                                WireWriter w = r.writer();
                                w.i16(4, kOk);
                                w.u16(6, axis);
                                w.i16(8, axis == 0 ? s.pan : s.tilt);
                            }));

    // Six 8-byte entries from offset 6: value i, value 6+i, value 12+i, zero.
    table.add(headerCommand(code::kGetMotorTable, "get_motor_tbl", 12,
                            [](const Request&, CameraState& s, Response& r) {
                                WireWriter w = r.writer();
                                w.i16(4, kOk);
                                for (std::size_t i = 0; i < kMotorTableEntries; ++i) {
                                    const std::size_t at = 6 + 8 * i;
                                    w.u16(at, s.motorTable[i]);
                                    w.u16(at + 2, s.motorTable[6 + i]);
                                    w.u16(at + 4, s.motorTable[12 + i]);
                                    w.u16(at + 6, 0);
                                }
                            }));

    table.add(headerCommand(code::kSetMotorTable, "set_motor_tbl", 60,
                            [](const Request& q, CameraState& s, Response& r) {
                                const WireReader in = q.reader();
                                for (std::size_t i = 0; i < kMotorTableEntries; ++i) {
                                    const std::size_t at = 12 + 8 * i;
                                    s.motorTable[i] = in.u16(at);
                                    s.motorTable[6 + i] = in.u16(at + 2);
                                    s.motorTable[12 + i] = in.u16(at + 4);
                                }
                                result(r, kOk);
                            }));

    table.add(headerCommand(code::kMoveMotorTable, "move_motor_tbl", 16,
                            [](const Request& q, CameraState& s, Response& r) {
                                const std::uint16_t index = q.reader().u16(12);
                                std::int16_t pan = 0;
                                std::int16_t tilt = 0;
                                if (!presetTarget(s, index, pan, tilt) || !moveTo(s, pan, tilt))
                                    return result(r, kRefused);
                                s.lastTableIndex = index;
                                result(r, kOk);
                            }));

    table.add(headerCommand(code::kMoveMotorPos, "move_motor_pos", 18,
                            [](const Request& q, CameraState& s, Response& r) {
                                const WireReader in = q.reader();
                                if (!moveTo(s, in.i16(12), in.i16(14)))
                                    return result(r, kRefused);
                                s.lastMoveSpeed = in.u16(16);
                                result(r, kOk);
                            }));

    table.add(headerCommand(code::kGetExMotorTable, "get_exmotor_tbl", 12,
                            [](const Request&, CameraState& s, Response& r) {
                                WireWriter w = r.writer();
                                w.i16(4, kOk);
                                w.bytes(6, s.exMotorTable);
                            }));

    table.add(headerCommand(code::kSetExMotorTable, "set_exmotor_tbl", 12 + kExMotorTableBytes,
                            [](const Request& q, CameraState& s, Response& r) {
                                q.reader().copy(kParameterOffset, s.exMotorTable);
                                result(r, kOk);
                            }));

    // Reply: result word, zero at 6, the seven lens words from offset 8.
    table.add(headerCommand(code::kGetZfi, "get_zfi", 12,
                            [](const Request&, CameraState& s, Response& r) {
                                WireWriter w = r.writer();
                                w.i16(4, kOk);
                                w.u16(6, 0);
                                for (std::size_t i = 0; i < kLensWords; ++i)
                                    w.u16(8 + 2 * i, s.lens[i]);
                            }));

    // Six words: speed, zoom, focus mode, focus level, iris mode, and the
    // iris level of that mode (manual when the mode is nonzero, else auto).
    // The reply echoes the six words from offset 8.
    table.add(headerCommand(code::kSetZfi, "set_zfi", 24,
                            [](const Request& q, CameraState& s, Response& r) {
                                const WireReader in = q.reader();
                                std::uint16_t words[6];
                                for (std::size_t i = 0; i < 6; ++i)
                                    words[i] = in.u16(12 + 2 * i);
                                for (std::size_t i = 0; i <= kLensIrisMode; ++i)
                                    s.lens[i] = words[i];
                                s.lens[words[kLensIrisMode] != 0 ? kLensIrisManual : kLensIrisAuto] =
                                    words[5];
                                WireWriter w = r.writer();
                                w.i16(4, kOk);
                                w.u16(6, 0);
                                for (std::size_t i = 0; i < 6; ++i)
                                    w.u16(8 + 2 * i, words[i]);
                            }));
}

}  // namespace camsim

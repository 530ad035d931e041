// The camera control's pan/tilt motor, preset table and lens methods.

#include "lumo/control/lumo_ctrl.h"

#include <array>
#include <optional>

namespace lumo {

namespace {

// Degrees per motor pulse, kept as single-precision constants as the camera
// documentation gives them; the arithmetic widens them to double.
constexpr float kDegreesPerPulseType0 = 0.225f;
// Widened to double, both constants lie slightly below their decimal values. An exact quotient
// such as 9 / 0.225 therefore comes out a hair above 40 and truncates to 40 pulses, not 39.
constexpr float kDegreesPerPulseType3 = 0.306f;

// The limits of one motor type in both units, all inclusive. The pulse limits are the degree
// limits divided by degreesPerPulse and truncated, so the two sets must be changed together.
// Preset indices run from 0 to presets - 1.
struct MotorRange {
    double degreesPerPulse;
    int panMinDegrees, panMaxDegrees, tiltMinDegrees, tiltMaxDegrees;
    int panMinPulses, panMaxPulses, tiltMinPulses, tiltMaxPulses;
    int presets;
};

// The single place that decides which camera types have a motor: an empty result makes the callers
// answer kStatusNotSupported.
std::optional<MotorRange> motorRange(int cameraType)
{
    if (cameraType == 0)
        return MotorRange{kDegreesPerPulseType0, -50, 50, -75, 5, -222, 222, -333, 22, 6};
    // Types 3 and 13 share one range. For the pan limit, 160 / 0.306 is 522.9, stored as 522; for
    // tilt, -90 / 0.306 is -294.1, stored as -294.
    if (cameraType == 3 || cameraType == 13)
        return MotorRange{kDegreesPerPulseType3, -160, 160, -90, 0, -522, 522, -294, 0, 10};
    return std::nullopt;
}

constexpr int kMaxSpeed = 4;

// Pulses to degrees, rounded half away from zero.
std::int16_t pulsesToDegrees(std::int16_t pulses, double degreesPerPulse)
{
    // The cast drops the fraction, so the half is added with the sign of the value. With 0.225,
    // 222 pulses are 49.95 and give 50, and -333 pulses are -74.925 and give -75, which returns
    // the pulse limits to the whole-degree limits.
    const double degrees = pulses * degreesPerPulse;
    return static_cast<std::int16_t>(degrees >= 0 ? degrees + 0.5 : degrees - 0.5);
}

// The maps of the position commands and of the table commands.
std::int16_t mapPositionResult(int result)
{
    return result == kOk ? kStatusOk : result == kRefused ? kStatusRefused : kStatusFailed;
}
// Differs from mapPositionResult in the last case: a failure other than a refusal counts as
// kStatusNotSupported, not kStatusFailed.
std::int16_t mapTableResult(int result)
{
    return result == kOk ? kStatusOk : result == kRefused ? kStatusRefused : kStatusNotSupported;
}

// Little-endian 16-bit words of a caller's buffer.
std::uint16_t wordAt(const std::vector<std::uint8_t>& bytes, std::size_t index)
{
    // The caller must ensure that 2 * index + 1 lies inside the buffer; nothing is checked here.
    // The bytes 0x2C, 0x01 give 0x012C, which is 300.
    return static_cast<std::uint16_t>(bytes[2 * index] | (bytes[2 * index + 1] << 8));
}
void putWord(std::span<std::uint8_t> bytes, std::size_t index, std::uint16_t value)
{
    bytes[2 * index] = static_cast<std::uint8_t>(value & 0xff);
    bytes[2 * index + 1] = static_cast<std::uint8_t>(value >> 8);
}

// Lens levels: raw 0..255 <-> percent 0..100.
constexpr double kPercentPerRaw = 100.0 / 255.0;
// The percent factor is the double just above 2.55 (2.55 itself is stored
// just below): 50 percent gives raw 128, not 127.
constexpr double kRawPerPercent = 2.5500000000000003;

std::int16_t rawToPercent(std::uint16_t raw)
{
    // Adding 0.5 before the truncating cast rounds to nearest: raw 128 is 50.2 percent and gives
    // 50, so 50 percent survives a write and a read.
    return static_cast<std::int16_t>(raw * kPercentPerRaw + 0.5);
}
std::uint16_t percentToRaw(std::int16_t percent)
{
    return static_cast<std::uint16_t>(static_cast<int>(percent * kRawPerPercent + 0.5));
}

// Zoom: type 3 spans raw 6..234, type 13 the whole 0..255.
std::int16_t zoomToPercent(std::uint16_t raw, int cameraType)
{
    // Raw 0 lies below the span and is caught first, since the formula would turn it into -2.
    // Otherwise raw 120 gives 114 * 100 / 228 = 50.
    if (cameraType == 3)
        return raw == 0 ? 0 : static_cast<std::int16_t>(((static_cast<int>(raw) - 6) * 100) / 228);
    return rawToPercent(raw);
}
std::uint16_t percentToZoom(std::int16_t percent, int cameraType)
{
    // Integer division truncates here and again in zoomToPercent, so a value can read back one
    // lower: 33 percent becomes 75 + 6 = 81, and raw 81 reads as 32.
    if (cameraType == 3)
        return static_cast<std::uint16_t>((percent * 228) / 100 + 6);
    return percentToRaw(percent);
}

using LensRecord = std::array<std::uint16_t, kLensRecordValues>;
using LensSetting = std::array<std::uint16_t, kLensSettingValues>;

// The six words set_zfi takes from a read record: the first five and the
// iris level of the record's iris mode.
LensSetting settingFrom(const LensRecord& record)
{
    // The read record carries two iris levels, words 5 and 6, but the setting has room for one. A
    // nonzero mode in word 4 picks word 6, and mode 0 picks word 5.
    return {record[0], record[1], record[2], record[3], record[4], record[4] != 0 ? record[6] : record[5]};
}

// Reads the lens record and hands it to `use`; a `use` that returns a status
// decides the result, else a read record is success.
template <class Use>
std::int16_t readLens(CLumoCamera& camera, Use&& use)
{
    // `use` runs only after a successful read, so a getter that assigns its outputs inside it
    // leaves them untouched when the read fails.
    LensRecord record{};
    const int read = camera.get_zfi(record);
    if (read != kOk)
        return mapPositionResult(read);
    // The choice is made at compile time from the return type of `use`. The getters pass lambdas
    // that return nothing and get kStatusOk; rewriteLens passes one that returns the status of its
    // write.
    if constexpr (std::is_void_v<decltype(use(record))>) {
        use(record);
        return kStatusOk;
    } else {
        return use(record);
    }
}

// Reads the lens record, lets `change` edit the words to send, writes them.
template <class Change>
std::int16_t rewriteLens(CLumoCamera& camera, Change&& change)
{
    // set_zfi takes all six words at once, so the ones a caller doesn't change must come from a
    // fresh read. Sending only the edited words with zeros elsewhere would reset the rest of the
    // lens.
    return readLens(camera, [&](const LensRecord& record) -> std::int16_t {
        LensSetting setting = settingFrom(record);
        change(setting);
        return mapPositionResult(camera.set_zfi(setting));
    });
}

// The pan position (axis 0), then the tilt position (axis 1), in motor
// pulses: 0, or the first failing query's result.
int readPanTilt(CLumoCamera& camera, std::int16_t& pan, std::int16_t& tilt)
{
    // Tilt isn't queried once pan has failed. If tilt fails, pan may already be filled, which is
    // why callers pass locals and not their own output arguments.
    const int result = camera.cl_get_motor_pos(0, &pan);
    return result == kOk ? camera.cl_get_motor_pos(1, &tilt) : result;
}

}  // namespace

// ---- positions ----

std::int16_t CLumoCtrl::GetMotorPosPulse(std::int16_t& Pan, std::int16_t& Tilt)
{
    return withCameraChannel([&](CLumoCamera& camera) -> std::int16_t {
        if (!motorRange(camera.GetCameraType()))
            return kStatusNotSupported;
        std::int16_t pan = 0;
        std::int16_t tilt = 0;
        const int result = readPanTilt(camera, pan, tilt);
        if (result != kOk)
            return mapPositionResult(result);
        // Both outputs are assigned together, after both queries have succeeded, so the caller
        // never sees a new pan beside an old tilt.
        Pan = pan;
        Tilt = tilt;
        return kStatusOk;
    });
}

std::int16_t CLumoCtrl::GetMotorPos(std::int16_t& Pan, std::int16_t& Tilt)
{
    std::int16_t pan = 0;
    std::int16_t tilt = 0;
    const std::int16_t status = GetMotorPosPulse(pan, tilt);
    if (status != kStatusOk)
        return status;
    // camera_ is used directly because the pulse read has just succeeded through it. The range is
    // looked up again only for its degrees-per-pulse factor.
    const auto range = motorRange(camera_->GetCameraType());
    if (!range)
        return kStatusNotSupported;
    Pan = pulsesToDegrees(pan, range->degreesPerPulse);
    Tilt = pulsesToDegrees(tilt, range->degreesPerPulse);
    return kStatusOk;
}

std::int16_t CLumoCtrl::MoveMotorPosPulse(std::int16_t Pan, std::int16_t Tilt, std::int16_t Speed)
{
    if (!camera_)
        return kStatusFailed;
    // Speed has the same limits for every motor type, so it is checked before the channel is
    // needed. A bad speed is therefore reported ahead of a bad pan or tilt, whose limits depend on
    // the camera type.
    if (Speed < 0 || Speed > kMaxSpeed)
        return kStatusArgument3OutOfRange;
    return withCameraChannel([&](CLumoCamera& camera) -> std::int16_t {
        const auto range = motorRange(camera.GetCameraType());
        if (!range)
            return kStatusNotSupported;
        if (Pan < range->panMinPulses || Pan > range->panMaxPulses)
            return kStatusArgument1OutOfRange;
        if (Tilt < range->tiltMinPulses || Tilt > range->tiltMaxPulses)
            return kStatusArgument2OutOfRange;
        return mapPositionResult(camera.cl_move_motor_pos(Pan, Tilt, static_cast<std::uint16_t>(Speed)));
    });
}

std::int16_t CLumoCtrl::MoveMotorPos(std::int16_t Pan, std::int16_t Tilt, std::int16_t Speed)
{
    if (!camera_)
        return kStatusFailed;
    if (Speed < 0 || Speed > kMaxSpeed)
        return kStatusArgument3OutOfRange;
    // The camera type comes with the channel opening.
    int cameraType = -1;
    // This first pass through the channel only learns the type; the move itself goes through the
    // channel again in MoveMotorPosPulse. If the lambda doesn't run, its failure status is
    // returned and the -1 is not used.
    const std::int16_t opened = withCameraChannel([&](CLumoCamera& camera) -> std::int16_t {
        cameraType = camera.GetCameraType();
        return kStatusOk;
    });
    if (opened != kStatusOk)
        return opened;
    const auto range = motorRange(cameraType);
    if (!range)
        return kStatusNotSupported;
    if (Pan < range->panMinDegrees || Pan > range->panMaxDegrees)
        return kStatusArgument1OutOfRange;
    if (Tilt < range->tiltMinDegrees || Tilt > range->tiltMaxDegrees)
        return kStatusArgument2OutOfRange;
    // Degrees to pulses truncate toward zero.
    const auto panPulses = static_cast<std::int16_t>(Pan / range->degreesPerPulse);
    const auto tiltPulses = static_cast<std::int16_t>(Tilt / range->degreesPerPulse);
    // The pulse method checks its own limits again, and truncation keeps the extreme angles inside
    // them. For type 3, pan 160 is 522.9 pulses and goes out as 522; rounded to 523 it would be
    // rejected as argument 1.
    return MoveMotorPosPulse(panPulses, tiltPulses, Speed);
}

std::int16_t CLumoCtrl::MoveMotorTable(std::int16_t Index)
{
    return withCameraChannel([&](CLumoCamera& camera) -> std::int16_t {
        const auto range = motorRange(camera.GetCameraType());
        if (!range)
            return kStatusNotSupported;
        // The preset count depends on the type: indices 0 to 5 for type 0, and 0 to 9 for types 3
        // and 13.
        if (Index < 0 || Index >= range->presets)
            return kStatusArgument1OutOfRange;
        const int result = camera.cl_move_motor_tbl(static_cast<std::uint16_t>(Index));
        // Neither shared map fits: a failure other than a refusal is kStatusCameraFailure for this
        // command.
        return result == kOk ? kStatusOk : result == kRefused ? kStatusRefused : kStatusCameraFailure;
    });
}

// ---- preset tables ----

std::int16_t CLumoCtrl::GetMotorTableEntry(std::vector<std::uint8_t>& MotorTable)
{
    return withCameraChannel([&](CLumoCamera& camera) -> std::int16_t {
        if (camera.GetCameraType() != 0)
            return kStatusFailed;
        std::array<std::uint16_t, kMotorTableValues> table{};
        // A buffer too short for the table is refused by the command layer.
        const std::size_t words = std::min(MotorTable.size() / 2, table.size());
        const int result = camera.cl_get_motor_tbl(std::span<std::uint16_t>(table).first(words));
        if (result != kOk)
            return mapTableResult(result);
        // This loop writes the whole table whatever the buffer's size, so it depends on the short
        // span having been refused above. In a longer buffer the bytes after the table stay as
        // they were.
        for (std::size_t i = 0; i < table.size(); ++i)
            putWord(MotorTable, i, table[i]);
        return kStatusOk;
    });
}

std::int16_t CLumoCtrl::SetMotorTable(const std::vector<std::uint8_t>& MotorTable)
{
    return withCameraChannel([&](CLumoCamera& camera) -> std::int16_t {
        if (camera.GetCameraType() != 0)
            return kStatusFailed;
        std::array<std::uint16_t, kMotorTableValues> table{};
        // Bytes beyond the table and an odd last byte are ignored. A short buffer yields a shorter
        // span, not a table padded with zeros, so the command sees how many words were given.
        const std::size_t words = std::min(MotorTable.size() / 2, table.size());
        for (std::size_t i = 0; i < words; ++i)
            table[i] = wordAt(MotorTable, i);
        return mapTableResult(camera.cl_set_motor_tbl(std::span<const std::uint16_t>(table).first(words)));
    });
}

std::int16_t CLumoCtrl::GetExMotorTableEntry(std::vector<std::uint8_t>& MotorTable)
{
    return withCameraChannel([&](CLumoCamera& camera) -> std::int16_t {
        const int type = camera.GetCameraType();
        if (type != 3 && type != 13)
            return kStatusFailed;
        // The extended table passes through as raw bytes, with no conversion to words as in
        // GetMotorTableEntry.
        return mapTableResult(camera.cl_get_exmotor_tbl(MotorTable));
    });
}

std::int16_t CLumoCtrl::SetExMotorTable(const std::vector<std::uint8_t>& MotorTable)
{
    return withCameraChannel([&](CLumoCamera& camera) -> std::int16_t {
        const int type = camera.GetCameraType();
        if (type != 3 && type != 13)
            return kStatusFailed;
        return mapTableResult(camera.cl_set_exmotor_tbl(MotorTable));
    });
}

// Stores the current position, and for types 3 and 13 also the current lens state, as preset
// Index. The table commands carry whole tables, so it reads the table, replaces one entry and
// writes everything back. All reads come before the write, so a failed read leaves the camera's
// table alone.
std::int16_t CLumoCtrl::SetMotorTableEntry(std::int16_t Index)
{
    return withCameraChannel([&](CLumoCamera& camera) -> std::int16_t {
        const int type = camera.GetCameraType();
        const auto range = motorRange(type);
        if (!range)
            return kStatusNotSupported;
        if (Index < 0 || Index >= range->presets)
            return kStatusArgument1OutOfRange;
        const auto index = static_cast<std::size_t>(Index);

        std::array<std::uint16_t, kMotorTableValues> table{};
        std::array<std::uint8_t, kExMotorTableBytes> exTable{};
        // Only the table that belongs to the type is filled; the other stays zero and isn't sent.
        const int read = type == 0 ? camera.cl_get_motor_tbl(table) : camera.cl_get_exmotor_tbl(exTable);
        if (read != kOk)
            return mapPositionResult(read);
        std::int16_t pan = 0;
        std::int16_t tilt = 0;
        int result = readPanTilt(camera, pan, tilt);
        if (result != kOk)
            return mapPositionResult(result);

        // The plain table holds all pans first, then all tilts: index 2 uses words 2 and
        // kMotorTableEntries + 2. It has no lens words, so this branch ends here.
        if (type == 0) {
            table[index] = static_cast<std::uint16_t>(pan);
            table[kMotorTableEntries + index] = static_cast<std::uint16_t>(tilt);
            return mapPositionResult(camera.cl_set_motor_tbl(table));
        }

        LensRecord lens{};
        result = camera.get_zfi(lens);
        if (result != kOk)
            return mapPositionResult(result);
        const LensSetting setting = settingFrom(lens);
        // Record `index`: pan, tilt, two words kept, the five lens words and
        // the iris level of the current iris mode.
        const std::span<std::uint8_t> record = std::span<std::uint8_t>(exTable).subspan(index * 20, 20);
        putWord(record, 0, static_cast<std::uint16_t>(pan));
        putWord(record, 1, static_cast<std::uint16_t>(tilt));
        // The six setting words fill words 4 to 9, the last 12 of the record's 20 bytes. For index
        // 3 the record covers bytes 60 to 79. Words 2 and 3 keep what was read, which is why the
        // table had to be fetched first.
        for (std::size_t i = 0; i < setting.size(); ++i)
            putWord(record, 4 + i, setting[i]);
        return mapPositionResult(camera.cl_set_exmotor_tbl(exTable));
    });
}

// ---- lens ----

std::int16_t CLumoCtrl::GetZoomPositon(std::int16_t& ZoomPos)
{
    return withLensCamera([&](CLumoCamera& camera, int type) {
        return readLens(camera, [&](const LensRecord& r) { ZoomPos = zoomToPercent(r[1], type); });
    });
}

std::int16_t CLumoCtrl::SetZoomPosition(std::int16_t ZoomPos, std::int16_t Speed)
{
    return withLensCamera([&](CLumoCamera& camera, int type) -> std::int16_t {
        if (ZoomPos < 0 || ZoomPos > 100)
            return kStatusArgument1OutOfRange;
        // Type 3 accepts speed 0 or 1; other lens types accept only 0.
        if (Speed < 0 || Speed > (type == 3 ? 1 : 0))
            return kStatusArgument2OutOfRange;
        // Only the speed and zoom words change; focus and iris go back as they were read.
        return rewriteLens(camera, [&](LensSetting& s) {
            s[0] = static_cast<std::uint16_t>(Speed);
            s[1] = percentToZoom(ZoomPos, type);
        });
    });
}

std::int16_t CLumoCtrl::GetFocusPosition(std::int16_t& Mode, std::int16_t& Level)
{
    return withLensCamera([&](CLumoCamera& camera, int) {
        return readLens(camera, [&](const LensRecord& r) {
            // The mode is passed on as the raw word, while the level is converted to percent.
            Mode = static_cast<std::int16_t>(r[2]);
            Level = rawToPercent(r[3]);
        });
    });
}

std::int16_t CLumoCtrl::SetFocusPosition(std::int16_t Mode, std::int16_t ManualLevel)
{
    return withLensCamera([&](CLumoCamera& camera, int) -> std::int16_t {
        if (Mode != 0 && Mode != 1)
            return kStatusArgument1OutOfRange;
        // The level's range matters only in mode 1; in mode 0 it isn't checked.
        if (Mode == 1 && (ManualLevel < 0 || ManualLevel > 100))
            return kStatusArgument2OutOfRange;
        return rewriteLens(camera, [&](LensSetting& s) {
            s[2] = static_cast<std::uint16_t>(Mode);
            s[3] = percentToRaw(ManualLevel);
        });
    });
}

std::int16_t CLumoCtrl::GetIrisLevel(std::int16_t& Mode, std::int16_t& AutoLevel, std::int16_t& ManualLevel)
{
    return withLensCamera([&](CLumoCamera& camera, int) {
        return readLens(camera, [&](const LensRecord& r) {
            // Both levels are returned whichever mode is active, since the read record holds both.
            Mode = static_cast<std::int16_t>(r[4]);
            AutoLevel = rawToPercent(r[5]);
            ManualLevel = rawToPercent(r[6]);
        });
    });
}

std::int16_t CLumoCtrl::SetIrisLevel(std::int16_t Mode, std::int16_t AutoLevel, std::int16_t ManualLevel)
{
    return withLensCamera([&](CLumoCamera& camera, int) -> std::int16_t {
        if (Mode != 0 && Mode != 1)
            return kStatusArgument1OutOfRange;
        // Both levels must be in range, even though only the one for Mode is sent.
        if (AutoLevel < 0 || AutoLevel > 100)
            return kStatusArgument2OutOfRange;
        if (ManualLevel < 0 || ManualLevel > 100)
            return kStatusArgument3OutOfRange;
        return rewriteLens(camera, [&](LensSetting& s) {
            s[4] = static_cast<std::uint16_t>(Mode);
            // settingFrom chose its iris level by the old mode, so the level has to be replaced
            // together with the mode. With Mode 1 and ManualLevel 50, word 5 becomes 128 and
            // AutoLevel isn't sent.
            s[5] = percentToRaw(Mode == 1 ? ManualLevel : AutoLevel);
        });
    });
}

}  // namespace lumo

// The dispatch-table entries of the methods that configure the camera
// itself: network, passwords, alarms, camera-side recording, motion
// detection, serial ports, servers and multicast.
//
// Buffer arguments arrive as byte blocks; each is read into (or written
// from) the typed record of its command in the record's little-endian wire
// layout. An input block shorter than its record is refused with 100 before
// anything is sent; an output block shorter than its record is grown to it.

#include "lumo/control/lumo_ctrl.h"
#include "platform/automation/method_arguments.h"

#include <algorithm>

namespace lumo {

using platform::automation::bindTo;
using platform::automation::DispatchTable;
using platform::automation::OutI2;
using platform::automation::OutI4;
using platform::automation::OutText;
using platform::automation::Param;
using platform::automation::Variant;
using platform::automation::VarType;

namespace {

using Args = std::span<Variant>;
using Bytes = std::vector<std::uint8_t>;

using platform::automation::params::buffer;
using platform::automation::params::i2;
using platform::automation::params::i4;
using platform::automation::params::text;

// A byte block as a reader and writer of little-endian fields.
class Block {
public:
    // The block keeps a reference to the variant's own byte vector and makes no copy. Every put or
    // growTo therefore changes the argument itself, and the variant must outlive the block.
    explicit Block(Variant& v) : bytes_(v.bytes()) {}
    // This is a minimum, not an exact match: a longer block passes, and its extra bytes are
    // ignored by the readers below.
    bool holds(std::size_t n) const { return bytes_.size() >= n; }
    // Grows only, filling with zeros. A block that is already long enough keeps its length and its
    // trailing bytes.
    void growTo(std::size_t n)
    {
        if (bytes_.size() < n)
            bytes_.resize(n, 0);
    }
    // The low byte comes first: bytes 34 12 (hex) read as 0x1234. There is no bounds check here or
    // in the other accessors, so callers must have passed holds() or growTo() for at + 2 bytes
    // first.
    std::uint16_t u16(std::size_t at) const { return static_cast<std::uint16_t>(bytes_[at] | bytes_[at + 1] << 8); }
    // Two u16 halves, the low one first: bytes 78 56 34 12 (hex) give 0x12345678. The high half is
    // widened to unsigned before the shift, because shifting a promoted signed int could overflow
    // into its sign bit.
    std::uint32_t u32(std::size_t at) const { return u16(at) | static_cast<std::uint32_t>(u16(at + 2)) << 16; }
    void putU16(std::size_t at, std::uint16_t v)
    {
        // The cast keeps only the low eight bits, and the next line stores the high eight. Byte
        // order is thus fixed by the code and does not depend on the host.
        bytes_[at] = static_cast<std::uint8_t>(v);
        bytes_[at + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    void putU32(std::size_t at, std::uint32_t v)
    {
        // The cast drops the upper half, which the next line places two bytes further on. This
        // mirrors u32, so a value written here reads back unchanged.
        putU16(at, static_cast<std::uint16_t>(v));
        putU16(at + 2, static_cast<std::uint16_t>(v >> 16));
    }
    // The length comes from the array type, so the caller must have made sure that at + N bytes
    // are present.
    template <std::size_t N>
    void read(std::size_t at, std::array<std::uint8_t, N>& out) const
    {
        std::copy_n(bytes_.begin() + static_cast<long>(at), N, out.begin());
    }
    // Overwrites N bytes in place and does not extend the block, so growTo(at + N) has to come
    // first.
    template <std::size_t N>
    void write(std::size_t at, const std::array<std::uint8_t, N>& in)
    {
        std::copy(in.begin(), in.end(), bytes_.begin() + static_cast<long>(at));
    }
    // Raw access for records whose tail is a plain run of bytes, as in the clock setting, where no
    // byte order applies.
    Bytes& bytes() { return bytes_; }

private:
    Bytes& bytes_;
};

// Reads a record that is a single byte array. On a short block it returns false and leaves out
// untouched, so a caller that ignores the result keeps whatever it initialised the array with.
template <std::size_t N>
bool readArray(Variant& v, std::array<std::uint8_t, N>& out)
{
    Block b(v);
    if (!b.holds(N))
        return false;
    b.read(0, out);
    return true;
}

// Counterpart of readArray that cannot refuse: the block is grown to N if needed, and bytes beyond
// N stay as the caller had them.
template <std::size_t N>
void writeArray(Variant& v, const std::array<std::uint8_t, N>& in)
{
    Block b(v);
    b.growTo(N);
    b.write(0, in);
}

// Records of more than one field.
constexpr std::size_t kAlarmInitBytes = 36;
// Four bytes of speed, then u16 settings from offset 4, which leaves room for five of them: 4 + 5
// * 2 = 14.
constexpr std::size_t kPortRecordBytes = 14;
// A u32 at offset 0 followed by six plain bytes.
constexpr std::size_t kClockSettingBytes = 10;
// Four u32 values, 4 * 4 bytes.
constexpr std::size_t kDateTimeBytes = 16;
// Room for eight u16 fields, 8 * 2 bytes.
constexpr std::size_t kRecordTimeBytes = 16;

bool readAlarmInit(Variant& v, AlarmInit& init)
{
    Block b(v);
    if (!b.holds(kAlarmInitBytes))
        return false;
    // The loop follows the array's size while the check above uses the byte constant. The two must
    // agree: 36 bytes hold nine u32 values, the last at offset 32.
    for (std::size_t i = 0; i < init.size(); ++i)
        init[i] = b.u32(4 * i);
    return true;
}

void writeAlarmInit(Variant& v, const AlarmInit& init)
{
    Block b(v);
    // Growth must come before the puts, which index the vector without checking.
    b.growTo(kAlarmInitBytes);
    for (std::size_t i = 0; i < init.size(); ++i)
        b.putU32(4 * i, init[i]);
}

bool readPortRecord(Variant& v, PortRecord& record)
{
    Block b(v);
    if (!b.holds(kPortRecordBytes))
        return false;
    record.speed = b.u32(0);
    // Setting i sits at 4 + 2 * i, just behind the speed. Index 4 is at offset 12 and ends at 14,
    // the full record size, so a longer settings array would also need a larger kPortRecordBytes.
    for (std::size_t i = 0; i < record.settings.size(); ++i)
        record.settings[i] = b.u16(4 + 2 * i);
    return true;
}

void writePortRecord(Variant& v, const PortRecord& record)
{
    Block b(v);
    b.growTo(kPortRecordBytes);
    b.putU32(0, record.speed);
    // Uses the same offsets as readPortRecord. Change both together, or a record read back will
    // not match the one written.
    for (std::size_t i = 0; i < record.settings.size(); ++i)
        b.putU16(4 + 2 * i, record.settings[i]);
}

bool readClockSetting(Variant& v, ClockSetting& setting)
{
    Block b(v);
    if (!b.holds(kClockSettingBytes))
        return false;
    // The value is signed in the record but travels as a u32. The cast keeps the bit pattern, so
    // FF FF FF FF (hex) becomes -1.
    setting.first = static_cast<std::int32_t>(b.u32(0));
    // The rest is copied byte for byte from offset 4, with no byte-order handling. Its size plus 4
    // must stay within kClockSettingBytes, the only length that was checked.
    std::copy_n(b.bytes().begin() + 4, setting.rest.size(), setting.rest.begin());
    return true;
}

void writeClockSetting(Variant& v, const ClockSetting& setting)
{
    Block b(v);
    b.growTo(kClockSettingBytes);
    // The cast to unsigned reverses the one in readClockSetting, so negative values survive the
    // round trip.
    b.putU32(0, static_cast<std::uint32_t>(setting.first));
    std::copy(setting.rest.begin(), setting.rest.end(), b.bytes().begin() + 4);
}

bool readDateTime(Variant& v, std::array<std::uint32_t, 4>& dateTime)
{
    Block b(v);
    if (!b.holds(kDateTimeBytes))
        return false;
    // Value i is at offset 4 * i, so the last of the four occupies bytes 12 to 15 of the 16
    // checked above.
    for (std::size_t i = 0; i < dateTime.size(); ++i)
        dateTime[i] = b.u32(4 * i);
    return true;
}

void writeDateTime(Variant& v, const std::array<std::uint32_t, 4>& dateTime)
{
    Block b(v);
    b.growTo(kDateTimeBytes);
    for (std::size_t i = 0; i < dateTime.size(); ++i)
        b.putU32(4 * i, dateTime[i]);
}

void writeRecordTime(Variant& v, const RecordTime& time)
{
    Block b(v);
    // The block is grown even if the caller passed it empty, so a caller need not size the time
    // buffer beforehand.
    b.growTo(kRecordTimeBytes);
    for (std::size_t i = 0; i < time.fields.size(); ++i)
        b.putU16(2 * i, time.fields[i]);
}

// Unlike the other readers, this one does not refuse a short block: it returns the
// default-constructed time. Its caller uses the time as a starting value for a query, so a missing
// one is no error.
RecordTime readRecordTime(Variant& v)
{
    RecordTime time;
    Block b(v);
    if (b.holds(kRecordTimeBytes))
        for (std::size_t i = 0; i < time.fields.size(); ++i)
            time.fields[i] = b.u16(2 * i);
    return time;
}

// The six buffers of the recording information: u32, u32, 180 bytes, four
// u16, u32, u32.
bool readRecInfo(Args a, LocalRecInfo& info)
{
    // The positions follow the parameter list recInfo in addConfigurationMethods. Reordering
    // either one without the other would put fields into the wrong buffers.
    Block trigger(a[0]), alarm(a[1]), timer(a[2]), fps(a[3]), full(a[4]), lapse(a[5]);
    // All six sizes are checked before the first field is assigned, so a refusal leaves info
    // unchanged and no half-read record can be sent to the camera.
    if (!trigger.holds(4) || !alarm.holds(4) || !timer.holds(180) || !fps.holds(8) || !full.holds(4) || !lapse.holds(4))
        return false;
    info.trigger = trigger.u32(0);
    info.alarmRec = alarm.u32(0);
    timer.read(0, info.timerRec);
    // Four u16 values fill the eight bytes checked above, at offsets 0, 2, 4 and 6.
    for (std::size_t i = 0; i < 4; ++i)
        info.changeFps[i] = fps.u16(2 * i);
    info.cfFull = full.u32(0);
    info.timeLapse = lapse.u32(0);
    return true;
}

void writeRecInfo(Args a, const LocalRecInfo& info)
{
    Block trigger(a[0]), alarm(a[1]), timer(a[2]), fps(a[3]), full(a[4]), lapse(a[5]);
    // These four buffers each carry a single u32. All six are grown before any value is put, since
    // the put calls do not check bounds.
    for (Block* b : {&trigger, &alarm, &full, &lapse})
        b->growTo(4);
    timer.growTo(180);
    fps.growTo(8);
    trigger.putU32(0, info.trigger);
    alarm.putU32(0, info.alarmRec);
    timer.write(0, info.timerRec);
    for (std::size_t i = 0; i < 4; ++i)
        fps.putU16(2 * i, info.changeFps[i]);
    full.putU32(0, info.cfFull);
    lapse.putU32(0, info.timeLapse);
}

// A text written into a caller's byte block: bounded by the block (a
// 33-byte block when it came empty) and always zero-terminated.
void writeTerminatedText(Variant& v, const std::string& text)
{
    // A reference to the variant's own bytes, so both the resize and the text reach the caller's
    // argument.
    Bytes& b = v.bytes();
    if (b.empty())
        b.resize(33, 0);
    // One byte is kept for the terminator, and the block cannot be empty here, so the subtraction
    // does not wrap. A 33-byte block takes up to 32 characters; a 5-byte block given "index"
    // receives "inde" and a zero.
    const std::size_t n = std::min(text.size(), b.size() - 1);
    std::copy_n(text.begin(), n, b.begin());
    // Only this one byte ends the text. Bytes behind it keep their old content, so a reader must
    // stop at the first zero and not use the block's length.
    b[n] = 0;
}

}  // namespace

void CLumoCtrl::addConfigurationMethods(DispatchTable& t)
{
    // Registers one entry and wraps its body, so that each method here has an I2 result carrying
    // the status. The table is captured by reference, which is enough because this helper is used
    // only during this call. The inner lambda captures the body by value, so the stored entry does
    // not depend on this function's locals.
    auto method = [&t](std::int32_t dispid, const char* name, std::vector<Param> params, auto body) {
        t.addMethod(dispid, name, std::move(params), VarType::I2,
                    bindTo<CLumoCtrl>([body](CLumoCtrl& c, Args a) { return Variant(std::int16_t(body(c, a))); }));
    };

    // Network and identity.
    method(kDispidGetMacAddress, "GetMacAddress", {text("MacAddress", true)}, [](CLumoCtrl& c, Args a) {
        OutText mac(a[0]);
        return c.GetMacAddress(mac.value);
    });
    method(kDispidSetNewIPAddress, "SetNewIPAddress", {text("NewIPAddress")},
           [](CLumoCtrl& c, Args a) { return c.SetNewIPAddress(a[0].asString()); });
    method(kDispidGetSubnetMask, "GetSubnetMask", {text("SubnetMask", true)}, [](CLumoCtrl& c, Args a) {
        OutText mask(a[0]);
        return c.GetSubnetMask(mask.value);
    });
    method(kDispidSetSubnetMask, "SetSubnetMask", {text("SubnetMask")},
           [](CLumoCtrl& c, Args a) { return c.SetSubnetMask(a[0].asString()); });
    method(kDispidGetDefaultGateway, "GetDefaultGateway", {text("DefaultGateway", true)}, [](CLumoCtrl& c, Args a) {
        OutText gateway(a[0]);
        return c.GetDefaultGateway(gateway.value);
    });
    method(kDispidSetDefaultGateway, "SetDefaultGateway", {text("DefaultGateway")},
           [](CLumoCtrl& c, Args a) { return c.SetDefaultGateway(a[0].asString()); });
    method(kDispidGetCameraID, "GetCameraID", {text("CameraID", true)}, [](CLumoCtrl& c, Args a) {
        OutText id(a[0]);
        return c.GetCameraID(id.value);
    });
    method(kDispidSetCameraID, "SetCameraID", {text("CameraID")},
           [](CLumoCtrl& c, Args a) { return c.SetCameraID(a[0].asString()); });
    method(kDispidGetIPAddress, "GetIPAddress", {text("IPAddress", true)}, [](CLumoCtrl& c, Args a) {
        OutText address(a[0]);
        return c.GetIPAddress(address.value);
    });
    method(kDispidSetDHCP, "SetDHCP", {i2("Enabled")}, [](CLumoCtrl& c, Args a) { return c.SetDHCP(a[0].asI2()); });
    method(kDispidGetDHCP, "GetDHCP",
           {i2("Enabled", true), i2("Status", true), buffer("IPAddress"), i4("LeaseObtained", true),
            i4("LeaseExpires", true)},
           [](CLumoCtrl& c, Args a) {
               // The address, a[2], is missing from these holders because it is a byte block. It
               // is read and written separately below.
               OutI2 enabled(a[0]), status(a[1]);
               OutI4 obtained(a[3]), expires(a[4]);
               AddressBytes address{};
               // The result is ignored on purpose of the in-and-out use: with a block too short
               // for an address, the query simply starts from the zeros set above.
               readArray(a[2], address);
               const std::int16_t result =
                   c.GetDHCP(enabled.value, status.value, address, obtained.value, expires.value);
               // The address block is rewritten, and grown if it was short, only on kStatusOk.
               // After any other status the caller's bytes are as they were.
               if (result == kStatusOk)
                   writeArray(a[2], address);
               return result;
           });
    method(kDispidResetCamera, "ResetCamera", {}, [](CLumoCtrl& c, Args) { return c.ResetCamera(); });

    // Passwords.
    method(kDispidGetPasswordEnable, "GetPasswordEnable", {i2("Level"), i2("Enable", true)}, [](CLumoCtrl& c, Args a) {
        OutI2 enable(a[1]);
        return c.GetPasswordEnable(a[0].asI2(), enable.value);
    });
    method(kDispidSetPasswordEnable, "SetPasswordEnable", {i2("Level"), i2("Enable"), text("Password")},
           [](CLumoCtrl& c, Args a) { return c.SetPasswordEnable(a[0].asI2(), a[1].asI2(), a[2].asString()); });
    method(kDispidCheckPassword, "CheckPassword", {i2("Level"), text("Password")},
           [](CLumoCtrl& c, Args a) { return c.CheckPassword(a[0].asI2(), a[1].asString()); });

    // Alarms.
    method(kDispidAlarmOut, "AlarmOut", {i2("Flag")}, [](CLumoCtrl& c, Args a) { return c.AlarmOut(a[0].asI2()); });
    method(kDispidAlarmSetCount, "AlarmSetCount", {i2("Count")},
           [](CLumoCtrl& c, Args a) { return c.AlarmSetCount(a[0].asI2()); });
    method(kDispidAlarmGetCount, "AlarmGetCount", {i2("Count", true)}, [](CLumoCtrl& c, Args a) {
        OutI2 count(a[0]);
        return c.AlarmGetCount(count.value);
    });
    method(kDispidAlarmSetInit, "AlarmSetInit", {buffer("AlarmSetting")}, [](CLumoCtrl& c, Args a) -> std::int16_t {
        AlarmInit init{};
        // A short block ends here, before the control's method is called, so the zeros in init are
        // not sent as settings.
        if (!readAlarmInit(a[0], init))
            return kStatusBadParameter;
        return c.AlarmSetInit(init);
    });
    method(kDispidAlarmGetInit, "AlarmGetInit", {buffer("AlarmSetting")}, [](CLumoCtrl& c, Args a) {
        AlarmInit init{};
        // The caller's block only supplies starting values for the query, so a short one is
        // accepted and leaves init zeroed. AlarmSetInit, by contrast, must refuse it.
        readAlarmInit(a[0], init);
        const std::int16_t result = c.AlarmGetInit(init);
        if (result == kStatusOk)
            writeAlarmInit(a[0], init);
        return result;
    });
    method(kDispidAlarmGetList, "AlarmGetList", {i2("Count", true), buffer("AlarmList"), i2("Size")},
           [](CLumoCtrl& c, Args a) {
               OutI2 count(a[0]);
               Bytes& block = a[1].bytes();
               // The block's length decides how many entries can be received. Integer division
               // drops a trailing partial entry, so a block one byte short of two entries offers
               // room for one. This block is not grown, so the caller has to size it before the
               // call.
               std::vector<AlarmEntry> entries(block.size() / sizeof(AlarmEntry));
               const std::int16_t result = c.AlarmGetList(count.value, entries, a[2].asI2());
               if (result == kStatusOk)
                   for (std::size_t i = 0; i < static_cast<std::size_t>(count.value); ++i)
                       std::copy(entries[i].begin(), entries[i].end(),
                                 block.begin() + static_cast<long>(i * sizeof(AlarmEntry)));
               return result;
           });
    method(kDispidAlarmDeregisterIndirect, "AlarmDeregisterIndirect", {buffer("IPAddress"), i2("Port")},
           [](CLumoCtrl& c, Args a) -> std::int16_t {
               AddressBytes address{};
               // Without a complete address there is no registration to name, so the call is
               // refused before the port is looked at.
               if (!readArray(a[0], address))
                   return kStatusBadParameter;
               return c.AlarmDeregisterIndirect(address, a[1].asI2());
           });

    // Camera-side recording and clock.
    method(kDispidStartLocalRec, "StartLocalRec", {}, [](CLumoCtrl& c, Args) { return c.StartLocalRec(); });
    method(kDispidStopLocalRec, "StopLocalRec", {}, [](CLumoCtrl& c, Args) { return c.StopLocalRec(); });
    method(kDispidDeleteLocalRecFile, "DeleteLocalRecFile", {text("Filename")},
           [](CLumoCtrl& c, Args a) { return c.DeleteLocalRecFile(a[0].asString()); });
    method(kDispidDeleteLocalRecFileAll, "DeleteLocalRecFileAll", {},
           [](CLumoCtrl& c, Args) { return c.DeleteLocalRecFileAll(); });
    method(kDispidGetLocalRecStatus, "GetLocalRecStatus",
           {i2("Status1", true), i2("Status2", true), text("Filename", true), buffer("DateTime")},
           [](CLumoCtrl& c, Args a) {
               OutI2 status1(a[0]), status2(a[1]);
               OutText name(a[2]);
               // The caller's time goes in as the starting value, and the same variable receives
               // the camera's time.
               RecordTime time = readRecordTime(a[3]);
               const std::int16_t result = c.GetLocalRecStatus(status1.value, status2.value, name.value, time);
               // The test is against kStatusFailed and not for kStatusOk, because
               // GetLocalRecStatus also returns kStatusRefused after a query that did deliver its
               // outputs (camera result 2). Testing for kStatusOk would lose the time in that
               // case.
               if (result != kStatusFailed)
                   writeRecordTime(a[3], time);
               return result;
           });
    // The get and set methods share this list, and readRecInfo and writeRecInfo address the
    // buffers by its order, a[0] to a[5].
    const std::vector<Param> recInfo{buffer("Trigger"),   buffer("AlarmRec"), buffer("TimerRec"),
                                     buffer("ChangeFps"), buffer("CFFull"),   buffer("TimeLapse")};
    method(kDispidGetLocalRecInformation, "GetLocalRecInformation", recInfo, [](CLumoCtrl& c, Args a) {
        LocalRecInfo info;
        const std::int16_t result = c.GetLocalRecInformation(info);
        // Writing only on success keeps the six buffers consistent: they are either all updated or
        // all untouched.
        if (result == kStatusOk)
            writeRecInfo(a, info);
        return result;
    });
    method(kDispidSetLocalRecInformation, "SetLocalRecInformation", recInfo, [](CLumoCtrl& c, Args a) -> std::int16_t {
        LocalRecInfo info;
        // One buffer that is too short refuses the whole call, since the six are sent to the
        // camera as a single record.
        if (!readRecInfo(a, info))
            return kStatusBadParameter;
        return c.SetLocalRecInformation(info);
    });
    method(kDispidSetCurrentDatetime, "SetCurrentDatetime", {i2("NTP"), buffer("NTPSetting"), buffer("DateTime")},
           [](CLumoCtrl& c, Args a) -> std::int16_t {
               ClockSetting setting;
               std::array<std::uint32_t, 4> dateTime{};
               // Both blocks must be complete before the clock is touched. The second is not read
               // if the first is short, and the caller gets the same status either way.
               if (!readClockSetting(a[1], setting) || !readDateTime(a[2], dateTime))
                   return kStatusBadParameter;
               return c.SetCurrentDatetime(a[0].asI2(), setting, dateTime);
           });
    method(kDispidGetCurrentDateTime, "GetCurrentDateTime", {i2("NTP", true), buffer("NTPSetting"), buffer("DateTime")},
           [](CLumoCtrl& c, Args a) {
               OutI2 ntp(a[0]);
               ClockSetting setting;
               std::array<std::uint32_t, 4> dateTime{};
               const std::int16_t result = c.GetCurrentDateTime(ntp.value, setting, dateTime);
               // The setting and the time are written as a pair. The caller's own blocks are not
               // read for this query, so their previous content does not influence it.
               if (result == kStatusOk) {
                   writeClockSetting(a[1], setting);
                   writeDateTime(a[2], dateTime);
               }
               return result;
           });
    method(kDispidGetCFInformaiton, "GetCFInformaiton", {i2("Count", true), buffer("CF1"), buffer("CF2")},
           [](CLumoCtrl& c, Args a) {
               OutI2 count(a[0]);
               // Both arrays start zeroed and go out through writeArray, which grows each caller
               // block to 292 bytes when it is shorter.
               std::array<std::uint8_t, 292> cf1{}, cf2{};
               const std::int16_t result = c.GetCFInformaiton(count.value, cf1, cf2);
               if (result == kStatusOk) {
                   writeArray(a[1], cf1);
                   writeArray(a[2], cf2);
               }
               return result;
           });

    // Motion detection.
    method(kDispidSetMotionDetectInformation, "SetMotionDetectInformation",
           {i2("MotionDetect"), i2("UpdateSec"), i2("DetectSec"), i2("Mask")}, [](CLumoCtrl& c, Args a) {
               // Arguments are passed in the order of the parameter list.
               // GetMotionDetectInformation uses the same order, so values read there can be
               // handed back here unchanged.
               return c.SetMotionDetectInformation(a[0].asI2(), a[1].asI2(), a[2].asI2(), a[3].asI2());
           });
    method(kDispidGetMotionDetectInformation, "GetMotionDetectInformation",
           {i2("MotionDetect", true), i2("UpdateSec", true), i2("DetectSec", true), i2("Mask", true)},
           [](CLumoCtrl& c, Args a) {
               OutI2 detect(a[0]), update(a[1]), seconds(a[2]), mask(a[3]);
               return c.GetMotionDetectInformation(detect.value, update.value, seconds.value, mask.value);
           });
    method(kDispidSetAreaDetailInformation, "SetAreaDetailInformation", {i2("y"), i2("Percent"), i2("DiffAverage")},
           [](CLumoCtrl& c, Args a) { return c.SetAreaDetailInformation(a[0].asI2(), a[1].asI2(), a[2].asI2()); });
    method(kDispidGetAreaDetailInformation, "GetAreaDetailInformation",
           {i2("y", true), i2("Percent", true), i2("DiffAverage", true)}, [](CLumoCtrl& c, Args a) {
               OutI2 y(a[0]), percent(a[1]), diff(a[2]);
               return c.GetAreaDetailInformation(y.value, percent.value, diff.value);
           });
    method(kDispidUpdateMotionDetectBase, "UpdateMotionDetectBase", {},
           [](CLumoCtrl& c, Args) { return c.UpdateMotionDetectBase(); });
    method(kDispidSetSingleAreaInformation, "SetSingleAreaInformation", {i2("Count"), i2("Enable")},
           [](CLumoCtrl& c, Args a) { return c.SetSingleAreaInformation(a[0].asI2(), a[1].asI2()); });
    method(kDispidSetAreaInformation, "SetAreaInformation", {buffer("Area")}, [](CLumoCtrl& c, Args a) -> std::int16_t {
        AreaBitmap area{};
        // The bitmap is taken as a whole. A partial one is refused, not padded, because padding
        // would quietly set the remaining areas to zero.
        if (!readArray(a[0], area))
            return kStatusBadParameter;
        return c.SetAreaInformation(area);
    });
    method(kDispidGetAreaInformation, "GetAreaInformation", {buffer("Area")}, [](CLumoCtrl& c, Args a) {
        AreaBitmap area{};
        const std::int16_t result = c.GetAreaInformation(area);
        // The caller's block changes only when the query succeeded, so the zeroed local bitmap is
        // not mistaken for camera data.
        if (result == kStatusOk)
            writeArray(a[0], area);
        return result;
    });
    method(kDispidSetMotionDetectAction, "SetMotionDetectAction", {i2("AlarmOut"), i2("Position"), i2("StartFTP")},
           [](CLumoCtrl& c, Args a) { return c.SetMotionDetectAction(a[0].asI2(), a[1].asI2(), a[2].asI2()); });
    method(kDispidGetMotionDetectAction, "GetMotionDetectAction",
           {i2("AlarmOut", true), i2("Position", true), i2("StartFTP", true)}, [](CLumoCtrl& c, Args a) {
               OutI2 alarm(a[0]), position(a[1]), ftp(a[2]);
               return c.GetMotionDetectAction(alarm.value, position.value, ftp.value);
           });

    // Serial control ports.
    method(kDispidSetControlPortConfig, "SetControlPortConfig", {i2("PortNo"), i2("DeviceType"), buffer("PortSetting")},
           [](CLumoCtrl& c, Args a) -> std::int16_t {
               PortRecord record;
               // The port number and device type are not examined here; only the record's length
               // is checked before the call.
               if (!readPortRecord(a[2], record))
                   return kStatusBadParameter;
               return c.SetControlPortConfig(a[0].asI2(), a[1].asI2(), record);
           });
    method(kDispidGetControlPortConfig, "GetControlPortConfig",
           {i2("PortNo"), i2("DeviceType", true), buffer("PortSetting")}, [](CLumoCtrl& c, Args a) {
               // PortNo is an input and stays a plain argument, so the first holder belongs to
               // index 1.
               OutI2 type(a[1]);
               PortRecord record;
               const std::int16_t result = c.GetControlPortConfig(a[0].asI2(), type.value, record);
               // The record goes back in the layout readPortRecord expects, so a caller can change
               // one field and pass the same block to SetControlPortConfig.
               if (result == kStatusOk)
                   writePortRecord(a[2], record);
               return result;
           });
    method(kDispidSetControlPortMode, "SetControlPortMode", {i2("Command"), i2("PortNo1"), i2("PortNo2")},
           [](CLumoCtrl& c, Args a) { return c.SetControlPortMode(a[0].asI2(), a[1].asI2(), a[2].asI2()); });
    method(kDispidGetControlPortMode, "GetControlPortMode", {i2("PortNo"), i2("PortStatus", true)},
           [](CLumoCtrl& c, Args a) {
               OutI2 status(a[1]);
               return c.GetControlPortMode(a[0].asI2(), status.value);
           });
    method(kDispidPassThroughCommand, "PassThroughCommand",
           {i2("PortNo"), i2("NoOfCommand"), buffer("SendCommand"), i2("SendCommandSize"), buffer("AckCommand"),
            i2("AckCommandSize", true), i4("Timeout")},
           [](CLumoCtrl& c, Args a) {
               OutI2 ackSize(a[5]);
               // The acknowledgement goes to the variant's own bytes through bytes(), while the
               // command to send is read through asBytes(). The acknowledgement block is not
               // resized in this entry, and its size is reported separately in a[5].
               return c.PassThroughCommand(a[0].asI2(), a[1].asI2(), a[2].asBytes(), a[3].asI2(), a[4].bytes(),
                                           ackSize.value, a[6].asI4());
           });

    // Servers and multicast.
    method(kDispidSetFTPInit, "SetFTPInit", {i2("Enable"), i2("ServerPort"), buffer("IPAddress"), buffer("FTPSetting")},
           [](CLumoCtrl& c, Args a) -> std::int16_t {
               AddressBytes address{};
               FtpRecord setting{};
               // The address and the setting record must both be complete, otherwise nothing is
               // passed on. As with the clock, the status does not say which block was short.
               if (!readArray(a[2], address) || !readArray(a[3], setting))
                   return kStatusBadParameter;
               return c.SetFTPInit(a[0].asI2(), a[1].asI2(), address, setting);
           });
    method(kDispidGetFTPInit, "GetFTPInit",
           {i2("Enable", true), i2("ServerPort", true), buffer("IPAddress"), buffer("FTPSetting")},
           [](CLumoCtrl& c, Args a) {
               OutI2 enable(a[0]), port(a[1]);
               AddressBytes address{};
               FtpRecord setting{};
               const std::int16_t result = c.GetFTPInit(enable.value, port.value, address, setting);
               // Both blocks are written together, so a caller never ends up with a new address
               // beside an old setting record.
               if (result == kStatusOk) {
                   writeArray(a[2], address);
                   writeArray(a[3], setting);
               }
               return result;
           });
    method(kDispidSetFTPServerEnable, "SetFTPServerEnable", {i2("Status")},
           [](CLumoCtrl& c, Args a) { return c.SetFTPServerEnable(a[0].asI2()); });
    method(kDispidGetFTPSeverEnable, "GetFTPSeverEnable", {i2("Status", true)}, [](CLumoCtrl& c, Args a) {
        OutI2 status(a[0]);
        return c.GetFTPSeverEnable(status.value);
    });
    method(kDispidSetHTTPDefaultPage, "SetHTTPDefaultPage", {text("Filename")},
           [](CLumoCtrl& c, Args a) { return c.SetHTTPDefaultPage(a[0].asString()); });
    // The page name travels in a byte block here, although SetHTTPDefaultPage takes it as text.
    // That is why it goes through a local string and a terminated copy and not through OutText.
    method(kDispidGetHTTPDefaultPage, "GetHTTPDefaultPage", {buffer("Filename")}, [](CLumoCtrl& c, Args a) {
        std::string page;
        const std::int16_t result = c.GetHTTPDefaultPage(page);
        // On failure the block is left alone, so an empty one also stays empty and is not grown to
        // its default size.
        if (result == kStatusOk)
            writeTerminatedText(a[0], page);
        return result;
    });
    method(kDispidSetHTTPGeneralSetting, "SetHTTPGeneralSetting", {i2("SubCommand"), i2("Value")},
           [](CLumoCtrl& c, Args a) { return c.SetHTTPGeneralSetting(a[0].asI2(), a[1].asI2()); });
    method(kDispidGetHTTPGeneralSetting, "GetHTTPGeneralSetting", {i2("SubCommand"), i2("Value", true)},
           [](CLumoCtrl& c, Args a) {
               OutI2 value(a[1]);
               return c.GetHTTPGeneralSetting(a[0].asI2(), value.value);
           });
    method(kDispidSetHTTPPort, "SetHTTPPort", {i2("PortNo")},
           [](CLumoCtrl& c, Args a) { return c.SetHTTPPort(a[0].asI2()); });
    method(kDispidGetHTTPPort, "GetHTTPPort", {i2("PortNo", true)}, [](CLumoCtrl& c, Args a) {
        OutI2 port(a[0]);
        return c.GetHTTPPort(port.value);
    });
    method(kDispidGetMulticastMode, "GetMulticastMode",
           {i2("Mode", true), buffer("MulticastIPAddress"), i2("BurstCount", true), i2("BurstInterval", true),
            i2("MulitcastPort", true), i2("TTL", true)},
           [](CLumoCtrl& c, Args a) {
               // Index 1 is skipped because the multicast address is a byte block, handled by
               // writeArray after the call.
               OutI2 mode(a[0]), count(a[2]), interval(a[3]), port(a[4]), ttl(a[5]);
               AddressBytes address{};
               const std::int16_t result =
                   c.GetMulticastMode(mode.value, address, count.value, interval.value, port.value, ttl.value);
               // The address starts zeroed and reaches the caller only with kStatusOk.
               if (result == kStatusOk)
                   writeArray(a[1], address);
               return result;
           });
    method(kDispidSetMulticastMode, "SetMulticastMode",
           {i2("Mode"), buffer("MulticastIPAddress"), i2("BurstCount"), i2("BurstInterval"), i2("MulticastPort"),
            i2("TTL")},
           [](CLumoCtrl& c, Args a) -> std::int16_t {
               AddressBytes address{};
               // Checked first, so a short address block stops the call before any of the mode's
               // other values are passed on.
               if (!readArray(a[1], address))
                   return kStatusBadParameter;
               return c.SetMulticastMode(a[0].asI2(), address, a[2].asI2(), a[3].asI2(), a[4].asI2(), a[5].asI2());
           });

    // Alarm registration, block downloads of camera-side files, discovery.
    method(kDispidAlarmRegister, "AlarmRegister", {}, [](CLumoCtrl& c, Args) { return c.AlarmRegister(); });
    method(kDispidAlarmDeregister, "AlarmDeregister", {}, [](CLumoCtrl& c, Args) { return c.AlarmDeregister(); });
    method(kDispidGetLocalFilelist, "GetLocalFilelist",
           {i4("FileCount", true), text("FilePass"), i2("BurstCount"), i2("BurstInterval")},
           [](CLumoCtrl& c, Args a) {
               OutI4 count(a[0]);
               // The burst values arrive as signed I2 and are turned into unsigned 16-bit values
               // further down, so a caller passing -1 requests 65535.
               return c.GetLocalFilelist(count.value, a[1].asString(), a[2].asI2(), a[3].asI2());
           });
    method(kDispidGetLocalRecFile, "GetLocalRecFile",
           {text("Filename"), i2("BurstCount"), i2("BurstInterval"), i4("FileGetTimeOut")},
           [](CLumoCtrl& c, Args a) {
               return c.GetLocalRecFile(a[0].asString(), a[1].asI2(), a[2].asI2(), a[3].asI4());
           });
    method(kDispidSaveReferenceImage, "SaveReferenceImage", {text("Filename")},
           [](CLumoCtrl& c, Args a) { return c.SaveReferenceImage(a[0].asString()); });
    // Both searches use this list, so their argument positions are identical and the two bodies
    // differ only in the method they call.
    const std::vector<Param> search{buffer("IPList"), i2("BufferSize"), i2("Number", true), i2("Timeout")};
    method(kDispidSearchTALMYRE, "SearchTALMYRE", search, [](CLumoCtrl& c, Args a) {
        OutI2 number(a[2]);
        // The search writes its list straight into the caller's block. That block is not grown
        // here, and searchList limits the list to the smaller of its length and BufferSize, so an
        // empty block leaves no room for results whatever size is named.
        return c.SearchTALMYRE(a[0].bytes(), a[1].asI2(), number.value, a[3].asI2());
    });
    method(kDispidSearchMulticastIP, "SearchMulticastIP", search, [](CLumoCtrl& c, Args a) {
        OutI2 number(a[2]);
        return c.SearchMulticastIP(a[0].bytes(), a[1].asI2(), number.value, a[3].asI2());
    });
}

}  // namespace lumo

// Recording and playback of .m4r files by the streaming control: the
// methods forward to the record/play methods both controls share; the
// record hook appends every accepted GOV; the engine's stop notice becomes
// the StopRec event.

#include "stream/control/quimbrel_ctrl.h"

#include "lumo/camera/system_time.h"
#include "platform/automation/method_arguments.h"

#include <span>

namespace stream::control {

namespace {

// Every GOV is recorded as coming from a camera of this type (no rename on
// close).
constexpr int kMpeg4CameraType = 11;

}  // namespace

std::int16_t CQuimbrelCtrl::StartRec(const std::string& FolderName)
{
    return recordPlay_->StartRec(FolderName);
}

std::int16_t CQuimbrelCtrl::StopRec()
{
    // The camera type comes from the channel at the moment of stopping, or is 0 when there is no
    // channel; it is not the fixed type that recordLatestGov gives with each GOV.
    return recordPlay_->StopRec(channel_ ? channel_->GetCameraType() : 0);
}

std::int16_t CQuimbrelCtrl::DeleteRec(const std::string& FileName)
{
    return recordPlay_->DeleteRec(FileName);
}

std::int16_t CQuimbrelCtrl::InitPlayRec(const std::string& FileName, std::int32_t& DataCount)
{
    // DataCount is passed by reference, so the engine fills in the caller's variable.
    return recordPlay_->InitPlayRec(FileName, DataCount);
}

std::int16_t CQuimbrelCtrl::MakeFirstPlayInfo()
{
    return recordPlay_->MakeFirstPlayInfo();
}

std::int16_t CQuimbrelCtrl::MakeNextPlayInfo()
{
    return recordPlay_->MakeNextPlayInfo();
}

// FileName and DateTime are results that the engine writes through the references; only Index is
// input.
std::int16_t CQuimbrelCtrl::MakeMpegTmpfile(std::string& FileName, std::int32_t Index, std::string& DateTime)
{
    return recordPlay_->MakeTmpfile(FileName, Index, DateTime);
}

std::int16_t CQuimbrelCtrl::QuitPlayRec()
{
    return recordPlay_->QuitPlayRec();
}

// Called by handleGov right after it has stored a GOV and set latestGov_, so the GOV recorded is
// the one that has just arrived. Does nothing while no recording runs.
void CQuimbrelCtrl::recordLatestGov()
{
    if (!recordPlay_->recording() || latestGov_ < 1 || latestGov_ > 3)
        return;
    // latestGov_ counts from 1 and the array from 0: number 3 is kept in govCopies_[2]. The range
    // test above keeps a value of 0 from wrapping round to a huge index.
    const std::vector<std::uint8_t>& gov = govCopies_[static_cast<std::size_t>(latestGov_ - 1)];
    if (gov.empty())
        return;
    // A failed write closes the recording; the host hears of it from the
    // engine's StopRec event.
    recordPlay_->recordFrame(gov, lumo::localTimeNow(), kMpeg4CameraType);
}

platform::LParam CQuimbrelCtrl::OnRecordingStopped(platform::WParam w, platform::LParam l)
{
    // The two arguments select the StopRec that is the event, not the method without arguments
    // that stops a recording. Both message parameters are narrowed to 32 bits for it.
    raiseEvent(&CQuimbrelCtrl::StopRec, static_cast<std::int32_t>(w), static_cast<std::int32_t>(l));
    return 0;
}

// ---- dispatch table entries ----

namespace {

using platform::automation::Param;
using platform::automation::Variant;
using platform::automation::VarType;
using Args = std::span<Variant>;

using platform::automation::OutI4;
using platform::automation::OutText;
using platform::automation::params::i2;
using platform::automation::params::i4;
using platform::automation::params::text;

}  // namespace

void CQuimbrelCtrl::addRecordingMethods(platform::automation::DispatchTable& t)
{
    using C = CQuimbrelCtrl;
    // Wraps each body so that the table can call it with a control and an argument span, and turns
    // its result into a 16-bit variant to match the declared I2 return type. The order of the
    // parameter list fixes the indexes the bodies use: the first parameter is a[0].
    auto method = [&t](std::int32_t dispid, const char* name, std::vector<Param> params, auto body) {
        t.addMethod(dispid, name, std::move(params), VarType::I2,
                    platform::automation::bindTo<C>(
                        [body](C& c, Args a) { return Variant(static_cast<std::int16_t>(body(c, a))); }));
    };
    method(kDispidStartRec, "StartRec", {text("FolderName")}, [](C& c, Args a) { return c.StartRec(a[0].asString()); });
    method(kDispidStopRec, "StopRec", {}, [](C& c, Args) { return c.StopRec(); });
    method(kDispidDeleteRec, "DeleteRec", {text("FileName")},
           [](C& c, Args a) { return c.DeleteRec(a[0].asString()); });
    method(kDispidInitPlayRec, "InitPlayRec", {text("FileName"), i4("DataCount", true)}, [](C& c, Args a) {
        // DataCount is marked as an output by the true in its parameter entry; OutI4 wraps that
        // argument and supplies the variable InitPlayRec writes to.
        OutI4 count(a[1]);
        return c.InitPlayRec(a[0].asString(), count.value);
    });
    method(kDispidMakeFirstPlayInfo, "MakeFirstPlayInfo", {}, [](C& c, Args) { return c.MakeFirstPlayInfo(); });
    method(kDispidMakeNextPlayInfo, "MakeNextPlayInfo", {}, [](C& c, Args) { return c.MakeNextPlayInfo(); });
    method(kDispidMakeMpegTmpfile, "MakeMpegTmpfile", {text("FileName", true), i4("Index"), text("DateTime", true)},
           [](C& c, Args a) {
               // The outputs stand at positions 0 and 2 with the input Index between them, so a
               // change to the parameter order must be made in these indexes too.
               OutText file(a[0]), dateTime(a[2]);
               return c.MakeMpegTmpfile(file.value, a[1].asI4(), dateTime.value);
           });
    method(kDispidQuitPlayRec, "QuitPlayRec", {}, [](C& c, Args) { return c.QuitPlayRec(); });
    method(kDispidShowMpegFile, "ShowMpegFile", {text("FileName"), i2("NoTimeStamp")},
           [](C& c, Args a) { return c.ShowMpegFile(a[0].asString(), a[1].asI2()); });
    method(kDispidSaveImage, "SaveImage", {text("FileName")}, [](C& c, Args a) { return c.SaveImage(a[0].asString()); });
    method(kDispidSaveMpegImage, "SaveMpegImage", {text("FileName")},
           [](C& c, Args a) { return c.SaveMpegImage(a[0].asString()); });
}

}  // namespace stream::control

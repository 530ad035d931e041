// The camera methods' entries in the control's dispatch table: DISPID, name,
// parameters (by-reference ones flagged out) and the 16-bit status result.

#include "lumo/control/lumo_ctrl.h"
#include "platform/automation/method_arguments.h"

#include <span>

namespace lumo {

using platform::automation::bindTo;
using platform::automation::DispatchTable;
using platform::automation::OutBool;
using platform::automation::OutI2;
using platform::automation::OutI4;
using platform::automation::OutText;
using platform::automation::Param;
using platform::automation::Variant;
using platform::automation::VarType;

namespace {

using Args = std::span<Variant>;
using platform::automation::params::boolean;
using platform::automation::params::buffer;
using platform::automation::params::i2;
using platform::automation::params::i4;
using platform::automation::params::text;

}  // namespace

// Connects calls arriving through the automation table to the control's own methods. A local
// helper takes an id, a name, a parameter list and a small lambda; at call time the lambda picks
// typed values out of the argument span by position, calls the control and hands the status back
// as the return Variant. Results travel separately, through Out holders built over the
// by-reference arguments. Parameter list and lambda are tied together by index alone, so a
// parameter inserted or moved in one has to move in the other. The remaining entries come from
// addConfigurationMethods, called last on the same table.
void CLumoCtrl::addCameraMethods(DispatchTable& t)
{
    // Taking body as auto lets each lambda below keep its own closure type until bindTo wraps it,
    // so their differing captures and signatures need no common base. The table is captured by
    // reference, so this helper must not outlive the call that supplied it.
    auto method = [&t](std::int32_t dispid, const char* name, std::vector<Param> params, auto body) {
        // The inner lambda captures body by copy because both body and this helper are gone once
        // registration ends, while the bound callable is meant for later calls. The explicit
        // std::int16_t conversion makes the Variant's type agree with the declared VarType::I2,
        // whatever integer type a body returns.
        t.addMethod(dispid, name, std::move(params), VarType::I2,
                    bindTo<CLumoCtrl>([body](CLumoCtrl& c, Args a) { return Variant(std::int16_t(body(c, a))); }));
    };

    // Identity.
    method(kDispidGetVersion, "GetVersion", {i2("TypeNumber", true), i2("ProgramVersion", true)},
           [](CLumoCtrl& c, Args a) {
               // Out holders are named locals so that they exist before the call and are destroyed
               // after the return expression has been evaluated. The same pattern serves the other
               // getters here; a holder must sit on an index whose parameter is flagged true in
               // the list above it.
               OutI2 type(a[0]), version(a[1]);
               return c.GetVersion(type.value, version.value);
           });
    method(kDispidSwitchRelayOn, "SwitchRelayOn", {i2("RelayNumber")},
           [](CLumoCtrl& c, Args a) { return c.SwitchRelayOn(a[0].asI2()); });

    // Picture settings.
    method(kDispidStartDownloading, "StartDownloading", {}, [](CLumoCtrl& c, Args) { return c.StartDownloading(); });
    method(kDispidStopDownloading, "StopDownloading", {}, [](CLumoCtrl& c, Args) { return c.StopDownloading(); });
    method(kDispidSetCameraFrameRate, "SetCameraFrameRate", {i2("Rate")},
           [](CLumoCtrl& c, Args a) { return c.SetCameraFrameRate(a[0].asI2()); });
    method(kDispidGetCameraFrameRate, "GetCameraFrameRate", {i2("Rate", true)}, [](CLumoCtrl& c, Args a) {
        OutI2 rate(a[0]);
        return c.GetCameraFrameRate(rate.value);
    });
    method(kDispidSetFrameSize, "SetFrameSize", {i2("HSize"), i2("VSize")},
           [](CLumoCtrl& c, Args a) { return c.SetFrameSize(a[0].asI2(), a[1].asI2()); });
    method(kDispidGetFrameSize, "GetFrameSize", {i2("HSize", true), i2("VSize", true)}, [](CLumoCtrl& c, Args a) {
        // Horizontal size is index 0 and vertical size index 1, the same order SetFrameSize reads.
        // Both are 16-bit integers, so swapping them would still compile and show up only as wrong
        // values.
        OutI2 h(a[0]), v(a[1]);
        return c.GetFrameSize(h.value, v.value);
    });
    method(kDispidGetCameraUpsideDown, "GetCameraUpsideDown", {boolean("UpsideDown", true)},
           [](CLumoCtrl& c, Args a) {
               // The holder type follows the declared parameter type: boolean pairs with OutBool
               // here and with asBool() in the setter, as i2 pairs with OutI2 and asI2().
               OutBool upsideDown(a[0]);
               return c.GetCameraUpsideDown(upsideDown.value);
           });
    method(kDispidSetCameraUpsideDown, "SetCameraUpsideDown", {boolean("UpsideDown")},
           [](CLumoCtrl& c, Args a) { return c.SetCameraUpsideDown(a[0].asBool()); });
    method(kDispidGetCompressionRate, "GetCompressionRate", {i2("CompressionRate", true)}, [](CLumoCtrl& c, Args a) {
        OutI2 rate(a[0]);
        return c.GetCompressionRate(rate.value);
    });
    method(kDispidSetCompressionRate, "SetCompressionRate", {i2("CompressionRate")},
           [](CLumoCtrl& c, Args a) { return c.SetCompressionRate(a[0].asI2()); });
    method(kDispidGetCameraInformation, "GetCameraInformation", {i2("Register"), i2("Data", true)},
           [](CLumoCtrl& c, Args a) {
               // This entry mixes directions: a[0] is the register to read and is passed by value,
               // while the answer belongs to a[1]. The holder therefore starts at index 1, not 0.
               OutI2 data(a[1]);
               return c.GetCameraInformation(a[0].asI2(), data.value);
           });
    method(kDispidSetCameraInformation, "SetCameraInformation", {i2("Register"), i2("Data")},
           [](CLumoCtrl& c, Args a) { return c.SetCameraInformation(a[0].asI2(), a[1].asI2()); });
    method(kDispidSetCCDDefault, "SetCCDDefault", {}, [](CLumoCtrl& c, Args) { return c.SetCCDDefault(); });
    method(kDispidGetMPEG4Parameter, "GetMPEG4Parameter", {i2("FramerateMode", true), i2("Bitrate", true)},
           [](CLumoCtrl& c, Args a) {
               // Mode comes first and bitrate second, matching SetMPEG4Parameter, so a caller can
               // pass back the pair it got in the same order.
               OutI2 mode(a[0]), bitrate(a[1]);
               return c.GetMPEG4Parameter(mode.value, bitrate.value);
           });
    method(kDispidSetMPEG4Parameter, "SetMPEG4Parameter", {i2("FramerateMode"), i2("Bitrate")},
           [](CLumoCtrl& c, Args a) { return c.SetMPEG4Parameter(a[0].asI2(), a[1].asI2()); });
    method(kDispidGetImageMode, "GetImageMode", {i2("Mode", true)}, [](CLumoCtrl& c, Args a) {
        OutI2 mode(a[0]);
        return c.GetImageMode(mode.value);
    });
    method(kDispidSetImageMode, "SetImageMode", {i2("Mode")},
           [](CLumoCtrl& c, Args a) { return c.SetImageMode(a[0].asI2()); });
    method(kDispidStartStreaming, "StartStreaming", {}, [](CLumoCtrl& c, Args) { return c.StartStreaming(); });
    method(kDispidStopStreaming, "StopStreaming", {}, [](CLumoCtrl& c, Args) { return c.StopStreaming(); });

    // Motor.
    method(kDispidGetMotorPosPulse, "GetMotorPosPulse", {i2("Pan", true), i2("Tilt", true)}, [](CLumoCtrl& c, Args a) {
        // Pan precedes tilt in the four position entries, whether in pulses or not. The two move
        // entries add the speed as a third input at index 2.
        OutI2 pan(a[0]), tilt(a[1]);
        return c.GetMotorPosPulse(pan.value, tilt.value);
    });
    method(kDispidGetMotorPos, "GetMotorPos", {i2("Pan", true), i2("Tilt", true)}, [](CLumoCtrl& c, Args a) {
        OutI2 pan(a[0]), tilt(a[1]);
        return c.GetMotorPos(pan.value, tilt.value);
    });
    method(kDispidMoveMotorPosPulse, "MoveMotorPosPulse", {i2("Pan"), i2("Tilt"), i2("Speed")},
           [](CLumoCtrl& c, Args a) { return c.MoveMotorPosPulse(a[0].asI2(), a[1].asI2(), a[2].asI2()); });
    method(kDispidMoveMotorPos, "MoveMotorPos", {i2("Pan"), i2("Tilt"), i2("Speed")},
           [](CLumoCtrl& c, Args a) { return c.MoveMotorPos(a[0].asI2(), a[1].asI2(), a[2].asI2()); });
    method(kDispidMoveMotorTable, "MoveMotorTable", {i2("Index")},
           [](CLumoCtrl& c, Args a) { return c.MoveMotorTable(a[0].asI2()); });
    // The table getters declare their buffer without the out flag and use no holder: the control
    // is given the result of bytes() directly. The setters use asBytes() instead, so the accessor,
    // not the parameter list, is what separates the two directions.
    method(kDispidGetMotorTableEntry, "GetMotorTableEntry", {buffer("MotorTable")},
           [](CLumoCtrl& c, Args a) { return c.GetMotorTableEntry(a[0].bytes()); });
    method(kDispidSetMotorTable, "SetMotorTable", {buffer("MotorTable")},
           [](CLumoCtrl& c, Args a) { return c.SetMotorTable(a[0].asBytes()); });
    method(kDispidGetExMotorTableEntry, "GetExMotorTableEntry", {buffer("MotorTable")},
           [](CLumoCtrl& c, Args a) { return c.GetExMotorTableEntry(a[0].bytes()); });
    method(kDispidSetExMotorTable, "SetExMotorTable", {buffer("MotorTable")},
           [](CLumoCtrl& c, Args a) { return c.SetExMotorTable(a[0].asBytes()); });
    // Takes just an index, unlike the table setters above, which receive a buffer; no entry data
    // passes through this call.
    method(kDispidSetMotorTableEntry, "SetMotorTableEntry", {i2("Index")},
           [](CLumoCtrl& c, Args a) { return c.SetMotorTableEntry(a[0].asI2()); });

    // Overlays.
    method(kDispidSetTimeStamp, "SetTimeStamp",
           {boolean("Enable"), i2("TextRed"), i2("TextGreen"), i2("TextBlue"), i2("BackRed"), i2("BackGreen"),
            i2("BackBlue"), i2("Style"), i2("BackMode"), i2("x"), i2("y")},
           [](CLumoCtrl& c, Args a) {
               // Eleven inputs in a fixed order: the enable flag at 0, text colour at 1 to 3,
               // background colour at 4 to 6, then style, background mode, x and y at 7 to 10. For
               // instance, TextBlue is a[3] and BackRed is a[4]. Only index 0 is a boolean, so a
               // shift among the others would go unnoticed by the compiler.
               return c.SetTimeStamp(a[0].asBool(), a[1].asI2(), a[2].asI2(), a[3].asI2(), a[4].asI2(), a[5].asI2(),
                                     a[6].asI2(), a[7].asI2(), a[8].asI2(), a[9].asI2(), a[10].asI2());
           });
    method(kDispidGetTimeStamp, "GetTimeStamp",
           {boolean("Enable", true), i2("TextRed", true), i2("TextGreen", true), i2("TextBlue", true), i2("BackRed", true),
            i2("BackGreen", true), i2("BackBlue", true), i2("Style", true), i2("BackMode", true), i2("x", true), i2("y", true)},
           [](CLumoCtrl& c, Args a) {
               // The enable flag needs its own declaration because it is the one boolean; the ten
               // holders after it cover indexes 1 to 10 in the same order SetTimeStamp reads them.
               // Keep both entries in step when the layout changes.
               OutBool enable(a[0]);
               OutI2 tr(a[1]), tg(a[2]), tb(a[3]), br(a[4]), bg(a[5]), bb(a[6]), style(a[7]), mode(a[8]), x(a[9]),
                   y(a[10]);
               return c.GetTimeStamp(enable.value, tr.value, tg.value, tb.value, br.value, bg.value, bb.value,
                                     style.value, mode.value, x.value, y.value);
           });
    // Registered with an empty parameter list, so the caller supplies no font data here, whereas
    // GetTimeStampFont below takes a buffer.
    method(kDispidSetTimeStampFont, "SetTimeStampFont", {}, [](CLumoCtrl& c, Args) { return c.SetTimeStampFont(); });
    method(kDispidGetTimeStampFont, "GetTimeStampFont", {buffer("Logfont")},
           [](CLumoCtrl& c, Args a) { return c.GetTimeStampFont(a[0].bytes()); });
    method(kDispidDisplayMotionDetection, "DisplayMotionDetection",
           {i2("Enable"), i2("LatticeR"), i2("LatticeG"), i2("LatticeB"), i2("SettingR"), i2("SettingG"),
            i2("SettingB"), i2("DetectionR"), i2("DetectionG"), i2("DetectionB")},
           [](CLumoCtrl& c, Args a) {
               // After the enable value come three red, green, blue triples: lattice at 1 to 3,
               // setting at 4 to 6 and detection at 7 to 9. Enable is declared i2 and read with
               // asI2(), unlike the boolean in SetTimeStamp, so its number reaches the control
               // unreduced.
               return c.DisplayMotionDetection(a[0].asI2(), a[1].asI2(), a[2].asI2(), a[3].asI2(), a[4].asI2(),
                                               a[5].asI2(), a[6].asI2(), a[7].asI2(), a[8].asI2(), a[9].asI2());
           });

    // Lens.
    method(kDispidGetZoomPositon, "GetZoomPositon", {i2("ZoomPos", true)}, [](CLumoCtrl& c, Args a) {
        OutI2 zoom(a[0]);
        return c.GetZoomPositon(zoom.value);
    });
    method(kDispidSetZoomPosition, "SetZoomPosition", {i2("ZoomPos"), i2("Speed")},
           [](CLumoCtrl& c, Args a) { return c.SetZoomPosition(a[0].asI2(), a[1].asI2()); });
    method(kDispidGetFocusPosition, "GetFocusPosition", {i2("Mode", true), i2("Level", true)}, [](CLumoCtrl& c, Args a) {
        OutI2 mode(a[0]), level(a[1]);
        return c.GetFocusPosition(mode.value, level.value);
    });
    method(kDispidSetFocusPosition, "SetFocusPosition", {i2("Mode"), i2("ManualLevel")},
           [](CLumoCtrl& c, Args a) { return c.SetFocusPosition(a[0].asI2(), a[1].asI2()); });
    method(kDispidGetIrisLevel, "GetIrisLevel", {i2("Mode", true), i2("AutoLevel", true), i2("ManualLevel", true)},
           [](CLumoCtrl& c, Args a) {
               // The automatic level sits at index 1 and the manual level at index 2, as in
               // SetIrisLevel. The focus entries have a single level, so there index 1 is the
               // manual one.
               OutI2 mode(a[0]), autoLevel(a[1]), manualLevel(a[2]);
               return c.GetIrisLevel(mode.value, autoLevel.value, manualLevel.value);
           });
    method(kDispidSetIrisLevel, "SetIrisLevel", {i2("Mode"), i2("AutoLevel"), i2("ManualLevel")},
           [](CLumoCtrl& c, Args a) { return c.SetIrisLevel(a[0].asI2(), a[1].asI2(), a[2].asI2()); });

    // Local recording and playback.
    method(kDispidStartRec, "StartRec", {text("FolderName")},
           [](CLumoCtrl& c, Args a) { return c.StartRec(a[0].asString()); });
    method(kDispidStopRec, "StopRec", {}, [](CLumoCtrl& c, Args) { return c.StopRec(); });
    method(kDispidDeleteRec, "DeleteRec", {text("Filename")},
           [](CLumoCtrl& c, Args a) { return c.DeleteRec(a[0].asString()); });
    method(kDispidInitPlayRec, "InitPlayRec", {text("Filename"), i4("DataCount", true)}, [](CLumoCtrl& c, Args a) {
        // The file name at index 0 is an input, so the holder covers a[1]. The count is 32 bits
        // wide and needs OutI4 to match its i4 declaration.
        OutI4 count(a[1]);
        return c.InitPlayRec(a[0].asString(), count.value);
    });
    method(kDispidMakeFirstPlayInfo, "MakeFirstPlayInfo", {},
           [](CLumoCtrl& c, Args) { return c.MakeFirstPlayInfo(); });
    method(kDispidMakeNextPlayInfo, "MakeNextPlayInfo", {}, [](CLumoCtrl& c, Args) { return c.MakeNextPlayInfo(); });
    method(kDispidMakeJpegTmpfile, "MakeJpegTmpfile", {text("Filename", true), i4("Index"), text("DateTime", true)},
           [](CLumoCtrl& c, Args a) {
               // The index input lies between two text outputs, so the holders take positions 0
               // and 2 and a[1] is read directly. The control receives them in the declared order:
               // file, index, date and time.
               OutText file(a[0]), dateTime(a[2]);
               return c.MakeJpegTmpfile(file.value, a[1].asI4(), dateTime.value);
           });
    method(kDispidQuitPlayRec, "QuitPlayRec", {}, [](CLumoCtrl& c, Args) { return c.QuitPlayRec(); });
    method(kDispidSaveImage, "SaveImage", {text("Filename")},
           [](CLumoCtrl& c, Args a) { return c.SaveImage(a[0].asString()); });
    // The second argument is a 16-bit number rather than a boolean, and it is forwarded as it is
    // for the control to interpret.
    method(kDispidShowJpegFile, "ShowJpegFile", {text("Filename"), i2("NoTimeStamp")},
           [](CLumoCtrl& c, Args a) { return c.ShowJpegFile(a[0].asString(), a[1].asI2()); });

    // The camera's own configuration (lumo_methods_configuration_table.cpp).
    addConfigurationMethods(t);
}

}  // namespace lumo

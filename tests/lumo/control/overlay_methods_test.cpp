// The overlay methods of the camera control through the dispatch table, as a
// host calls them: settings shared by every control, the font record and the
// font chooser through the presenter.
#include "lumo/camera/camera_settings.h"
#include "lumo/picture/overlays.h"
#include "lumo_ctrl_fixture.h"
#include "platform/automation/dispatch.h"
#include "platform/profile/profile_file.h"

#include <QFontInfo>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using lumotest::InvokeError;
using lumotest::MemberKind;
using lumotest::Variant;
using platform::automation::VarType;

// Calls the overlay methods through the automation dispatch, by number or by name, and checks both
// the returned status and the values written back into the argument list. The time stamp and
// lattice settings belong to the whole process and not to one control, so they are reset before
// and after each test to keep one from affecting the next. The font behaves differently: a control
// holds its own, and a chosen one reaches later controls through the settings file. Font prompts
// are answered from the answers queue, which must be filled before the call.
class OverlayMethodsTest : public lumotest::LumoCtrlTest {
protected:
    void SetUp() override
    {
        LumoCtrlTest::SetUp();
        lumo::resetOverlaySettings();
    }
    void TearDown() override
    {
        lumo::resetOverlaySettings();
        LumoCtrlTest::TearDown();
    }

    // Calls a method by DISPID; the status, or -1000 when it did not get through.
    static int callId(lumo::CLumoCtrl& control, std::int32_t dispid, std::vector<Variant>& args)
    {
        Variant result;
        const InvokeError error = platform::automation::invoke(control, dispid, MemberKind::Method, args, result);
        EXPECT_EQ(error, InvokeError::None) << dispid;
        // A result that is not a 16-bit integer also gives -1000, so a method that returned
        // nothing cannot pass for status 0.
        return error == InvokeError::None && result.type() == VarType::I2 ? result.asI2() : -1000;
    }
    static int callName(lumo::CLumoCtrl& control, const char* name, std::vector<Variant>& args)
    {
        Variant result;
        const InvokeError error = platform::automation::invoke(control, name, MemberKind::Method, args, result);
        EXPECT_EQ(error, InvokeError::None) << name;
        return error == InvokeError::None && result.type() == VarType::I2 ? result.asI2() : -1000;
    }

    // Builds arguments of the 16-bit type the methods take; a plain int would make a Variant of
    // another type.
    static std::vector<Variant> i2s(std::initializer_list<int> values)
    {
        std::vector<Variant> out;
        for (int v : values)
            out.emplace_back(static_cast<std::int16_t>(v));
        return out;
    }
};

TEST_F(OverlayMethodsTest, TimeStampSettingsAreSharedBetweenControls)
{
    lumo::CLumoCtrl& first = makeControl();
    lumo::CLumoCtrl& second = makeControl();

    // Set through one control by DISPID (style 9 is stored as 1, back mode 0 as 2).
    std::vector<Variant> set{Variant(true)};
    // The flag and these ten numbers make the eleven arguments. The temporary list lives until the
    // loop ends, so the references into it stay valid.
    for (Variant& v : i2s({1, 2, 3, 4, 5, 6, 9, 0, 30, 40}))
        set.push_back(v);
    EXPECT_EQ(callId(first, lumo::kDispidSetTimeStamp, set), 0);

    // Read through the other by name: eleven outputs.
    std::vector<Variant> get(11);
    EXPECT_EQ(callName(second, "GetTimeStamp", get), 0);
    ASSERT_EQ(get[0].type(), VarType::Bool);
    EXPECT_TRUE(get[0].asBool());
    // Output i + 1 is compared with want[i], as output 0 is the flag. The 9 sent as the seventh
    // number comes back as 1 and the 0 after it as 2; the others are unchanged.
    const int want[10] = {1, 2, 3, 4, 5, 6, 1, 2, 30, 40};
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(get[static_cast<std::size_t>(i + 1)].type(), VarType::I2) << i;
        EXPECT_EQ(get[static_cast<std::size_t>(i + 1)].asI2(), want[i]) << "output " << i + 1;
    }

    // And by DISPID from the first, after switching it off by name.
    std::vector<Variant> off{Variant(false)};
    for (Variant& v : i2s({255, 255, 255, 0, 0, 0, 3, 1, 10, 5}))
        off.push_back(v);
    EXPECT_EQ(callName(second, "SetTimeStamp", off), 0);
    std::vector<Variant> again(11);
    EXPECT_EQ(callId(first, lumo::kDispidGetTimeStamp, again), 0);
    EXPECT_FALSE(again[0].asBool());
    // Style 3 and back mode 1 are kept as sent, unlike the 9 and 0 above.
    EXPECT_EQ(again[7].asI2(), 3);
    EXPECT_EQ(again[8].asI2(), 1);
    EXPECT_EQ(lumo::timeStampSettings().backMode, 1);
}

TEST_F(OverlayMethodsTest, DisplayMotionDetectionSetsTheLatticeForEveryControl)
{
    lumo::CLumoCtrl& control = makeControl();
    // The enable value is followed by three colours of red, green and blue, so 10, 20, 30 becomes
    // the lattice colour.
    std::vector<Variant> args = i2s({1, 10, 20, 30, 40, 50, 60, 70, 80, 90});
    EXPECT_EQ(callId(control, lumo::kDispidDisplayMotionDetection, args), 0);
    const lumo::LatticeSettings s = lumo::latticeSettings();
    EXPECT_EQ(s.enable, 1);
    EXPECT_EQ(s.latticeColour, qRgb(10, 20, 30));
    EXPECT_EQ(s.settingColour, qRgb(40, 50, 60));
    EXPECT_EQ(s.detectionColour, qRgb(70, 80, 90));

    // An enable value of 2 is not refused: the status is still 0, but the setting is stored as 0.
    // It is sent through a second control to show again that the lattice is shared.
    std::vector<Variant> bad = i2s({2, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(callName(makeControl(), "DisplayMotionDetection", bad), 0);
    EXPECT_EQ(lumo::latticeSettings().enable, 0);
}

TEST_F(OverlayMethodsTest, GetTimeStampFontFillsTheSixtyByteRecord)
{
    lumo::CLumoCtrl& control = makeControl();
    std::vector<Variant> args{Variant::buffer(64)};
    // A marker in the last of 64 bytes, past the 60 byte record, shows whether the call writes
    // beyond its end.
    args[0].bytes()[63] = 0x5A;
    EXPECT_EQ(callId(control, lumo::kDispidGetTimeStampFont, args), 0);
    const auto& bytes = args[0].asBytes();
    ASSERT_EQ(bytes.size(), 64u);
    // The fields are stored low byte first. F3 FF FF FF is the height -13, which stands for 13
    // pixels, and 90 01 at offset 16 is 0x190, the weight 400.
    const std::uint8_t head[28] = {0xF3, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                   0,    0,    0x90, 0x01, 0, 0, 0, 0, 0, 1, 1, 2, 1, 1};
    EXPECT_EQ(std::memcmp(bytes.data(), head, sizeof head), 0);
    // The face name starts at offset 28 and has 32 bytes, which ends the record at 60. It is read
    // up to its first zero, and byte 59 is the last one that can hold that zero.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 28)), lumo::kDefaultTimeStampFace);
    EXPECT_EQ(bytes[59], 0);
    EXPECT_EQ(bytes[63], 0x5A) << "bytes past the record are the caller's";

    // A short buffer grows to the record.
    std::vector<Variant> small{Variant::buffer(4)};
    EXPECT_EQ(callName(control, "GetTimeStampFont", small), 0);
    EXPECT_EQ(small[0].asBytes().size(), lumo::kLogFontSize);
}

TEST_F(OverlayMethodsTest, SetTimeStampFontGoesThroughThePresenter)
{
    namespace presenter = platform::presenter;
    lumo::CLumoCtrl& control = makeControl();

    // Cancelled: status 0, nothing written.
    answers.push_back({presenter::Button::Cancel, {}});
    std::vector<Variant> none;
    EXPECT_EQ(callId(control, lumo::kDispidSetTimeStampFont, none), 0);
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].kind, presenter::PromptKind::Font);
    QFont initial;
    ASSERT_TRUE(initial.fromString(prompts[0].text));
    // QFontInfo gives the family actually in use and not just the one asked for, so a substituted
    // font would show up here.
    EXPECT_EQ(QFontInfo(initial).family().toStdString(), lumo::kDefaultTimeStampFace);
    EXPECT_EQ(initial.pixelSize(), 13);
    EXPECT_FALSE(std::filesystem::exists(lumo::cameraSettingsPath()));

    QFont chosen(lumo::kDefaultTimeStampFace);
    chosen.setPixelSize(21);
    answers.push_back({presenter::Button::Ok, chosen.toString()});
    EXPECT_EQ(callName(control, "SetTimeStampFont", none), 0);
    EXPECT_EQ(prompts.size(), 2u);
    // The 21 pixels are saved as a negative height, the same convention as -13 for the default
    // font.
    EXPECT_EQ(platform::profile::readString(lumo::cameraSettingsPath(), "TimeStampFont", "Height"), "-21");

    std::vector<Variant> record{Variant::buffer(60)};
    EXPECT_EQ(callName(control, "GetTimeStampFont", record), 0);
    std::int32_t height = 0;
    std::memcpy(&height, record[0].asBytes().data(), 4);
    EXPECT_EQ(height, -21);

    // A control made now loads the chosen font; the first one's is its own.
    std::vector<Variant> fresh{Variant::buffer(60)};
    // The new control has had no font set on it, so equal records show that the choice came from
    // the settings file.
    EXPECT_EQ(callName(makeControl(), "GetTimeStampFont", fresh), 0);
    EXPECT_EQ(fresh[0].asBytes(), record[0].asBytes());
}

}  // namespace

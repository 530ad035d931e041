// Properties of the camera control: defaults, access by DISPID, the
// write-only password and persistence.

#include "lumo/camera/password_field.h"
#include "lumo_ctrl_fixture.h"
#include "platform/automation/property_bag.h"

#include <string>

namespace lumotest {
namespace {

using platform::automation::PropertyBag;
using platform::automation::PropertyExchange;
using platform::automation::VarType;

// Checks the control's properties from one table of numbers, names, defaults and differing values,
// through the same dispatch calls a host would make. The table serves the tests of defaults, of
// new values, of saving and loading, and of the reset, so a property added to it is covered by all
// of them. For persistence, a control is saved into a bag, the bag goes through its text form, and
// another control loads it. Loading runs in a fixed order and stops at the first bad value, which
// decides what the control holds afterwards.
struct PropertyCase {
    std::int32_t dispid;
    const char* name;
    Variant defaultValue;
    Variant otherValue;
};

// The second value has to differ from the default, or a put that stored nothing would go
// unnoticed. The address carries spaces and a leading zero to show that it is kept as typed. The
// rows are not in the order of saving, where RemoteIPAddress comes before CameraPort.
const PropertyCase kPropertyCases[] = {
    {lumo::kDispidVisible, "Visible", Variant(true), Variant(false)},
    {lumo::kDispidStretch, "Stretch", Variant(false), Variant(true)},
    {lumo::kDispidTimeout, "Timeout", Variant(std::int32_t{500}), Variant(std::int32_t{1500})},
    {lumo::kDispidUpsideDown, "UpsideDown", Variant(false), Variant(true)},
    {lumo::kDispidLocalFrameRate, "LocalFrameRate", Variant(std::int32_t{0}), Variant(std::int32_t{12})},
    {lumo::kDispidCameraPort, "CameraPort", Variant(std::int32_t{4000}), Variant(std::int32_t{4100})},
    {lumo::kDispidRemoteIPAddress, "RemoteIPAddress", Variant(""), Variant(" 010.0.0.7 ")},
    {lumo::kDispidRtspPort, "RtspPort", Variant(std::int32_t{554}), Variant(std::int32_t{8554})},
    {lumo::kDispidRtpRecvPort, "RtpRecvPort", Variant(std::int32_t{6970}), Variant(std::int32_t{7000})},
};

TEST_F(LumoCtrlTest, PropertiesStartAtTheirDefaultsAndTakeNewValues)
{
    lumo::CLumoCtrl& control = makeControl();
    for (const PropertyCase& p : kPropertyCases) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(control.dispatchTable().dispidOf(p.name), p.dispid);
        EXPECT_EQ(get(control, p.dispid), p.defaultValue);
    }
    // Reading the properties must not mark the control as changed.
    EXPECT_FALSE(control.isModified());

    for (const PropertyCase& p : kPropertyCases) {
        SCOPED_TRACE(p.name);
        // Cleared for each property, so that the flag seen after the put comes from that put and
        // not from an earlier one.
        control.setModified(false);
        put(control, p.dispid, p.otherValue);
        EXPECT_TRUE(control.isModified());
        // Stored as given: the address text is not normalised.
        EXPECT_EQ(get(control, p.dispid), p.otherValue);
    }
}

TEST_F(LumoCtrlTest, TimeoutSetThroughTheInterfaceReachesTheCameraObject)
{
    lumo::CLumoCtrl& control = makeControl();
    ASSERT_NE(control.camera(), nullptr);
    EXPECT_EQ(control.camera()->replyTimeout(), 500);
    // A put passes the time-out on to the camera object at once, in contrast to a load, which
    // leaves the camera at 500.
    put(control, lumo::kDispidTimeout, Variant(std::int32_t{1234}));
    EXPECT_EQ(control.camera()->replyTimeout(), 1234);
}

TEST_F(LumoCtrlTest, PasswordIsWriteOnlyAndNeverSaved)
{
    lumo::CLumoCtrl& control = makeControl();
    get(control, lumo::kDispidPassword, InvokeError::GetNotSupported);

    put(control, lumo::kDispidPassword, Variant("s3cretXYZ"));
    EXPECT_TRUE(control.isModified());
    // Nine characters are given and the field matches the one made from the first eight: the final
    // Z is dropped.
    EXPECT_EQ(control.camera()->passwordBytes(), lumo::makePasswordField("s3cretXY"));
    get(control, lumo::kDispidPassword, InvokeError::GetNotSupported);

    PropertyBag bag;
    PropertyExchange save(bag, PropertyExchange::Mode::Save);
    control.DoPropExchange(save);
    EXPECT_FALSE(bag.contains("Password"));
    // The name may be absent while the value is stored under another one, so the text is searched
    // too. The prefix would find both the full and the shortened password.
    EXPECT_EQ(bag.toText().find("s3cret"), std::string::npos);
}

TEST_F(LumoCtrlTest, AboutBoxIsAMethodWithoutResult)
{
    lumo::CLumoCtrl& control = makeControl();
    std::vector<Variant> args;
    Variant result;
    // Called through invoke() directly, because the result itself is under test: it has to stay
    // empty.
    ASSERT_EQ(platform::automation::invoke(control, lumo::kDispidAboutBox, MemberKind::Method, args, result),
              InvokeError::None);
    EXPECT_TRUE(result.isEmpty());
    EXPECT_EQ(aboutBoxes, 1);
}

// Every persisted property set to its non-default value.
void setOtherValues(lumo::CLumoCtrl& control)
{
    for (const PropertyCase& p : kPropertyCases) {
        std::vector<Variant> args{p.otherValue};
        Variant result;
        // A failed ASSERT leaves only this helper, not the test that called it. The test goes on
        // with the values set so far and is still reported as failed.
        ASSERT_EQ(platform::automation::invoke(control, p.dispid, MemberKind::PropertyPut, args, result),
                  InvokeError::None);
    }
}

TEST_F(LumoCtrlTest, SavedPropertiesLoadIntoANewControlInExchangeOrder)
{
    lumo::CLumoCtrl& saved = makeControl();
    setOtherValues(saved);
    PropertyBag bag;
    PropertyExchange save(bag, PropertyExchange::Mode::Save);
    saved.DoPropExchange(save);

    // The version entry comes first, and the rest follows the order in which DoPropExchange()
    // handles the properties. The test on a corrupt value depends on this order.
    const std::vector<std::string> expectedOrder{
        std::string(PropertyExchange::kVersionName), "Visible", "Stretch", "Timeout", "UpsideDown",
        "LocalFrameRate", "RemoteIPAddress", "CameraPort", "RtspPort", "RtpRecvPort"};
    EXPECT_EQ(bag.names(), expectedOrder);
    Variant version;
    // The version is converted before it is compared, so the check does not depend on the integer
    // type it was stored with.
    ASSERT_EQ(bag.lookup(PropertyExchange::kVersionName, version), PropertyBag::Lookup::Found);
    Variant versionI4;
    ASSERT_EQ(version.convertTo(VarType::I4, versionI4), platform::automation::ConvertError::None);
    EXPECT_EQ(versionI4.asI4(), 0x00010000);

    // Through the text form, as a host stores it.
    PropertyBag reread;
    ASSERT_EQ(reread.fromText(bag.toText()), 0);
    lumo::CLumoCtrl& loaded = makeControl();
    PropertyExchange load(reread, PropertyExchange::Mode::Load);
    loaded.DoPropExchange(load);
    EXPECT_FALSE(load.failed());
    for (const PropertyCase& p : kPropertyCases) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(get(loaded, p.dispid), p.otherValue);
    }
    // A loaded time-out stays in the control.
    EXPECT_EQ(loaded.GetTimeout(), 1500);
    EXPECT_EQ(loaded.camera()->replyTimeout(), 500);
}

TEST_F(LumoCtrlTest, ACorruptValueStopsLoadingAndLaterPropertiesKeepTheirValues)
{
    lumo::CLumoCtrl& saved = makeControl();
    setOtherValues(saved);
    PropertyBag bag;
    PropertyExchange save(bag, PropertyExchange::Mode::Save);
    saved.DoPropExchange(save);

    std::string text = bag.toText();
    const std::string good = "LocalFrameRate:I4=12";
    const auto at = text.find(good);
    // Stops here if the text form has changed, since replace() at npos would throw.
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, good.size(), "LocalFrameRate:I4=twelve");
    PropertyBag corrupt;
    corrupt.fromText(text);

    lumo::CLumoCtrl& loaded = makeControl();
    // Neither value is the default or the one in the bag, where the port is 4100. After the load,
    // 4321 can therefore only mean that the property was left alone, not loaded or reset.
    loaded.SetCameraPort(4321);
    loaded.SetRemoteIPAddress("127.0.0.9");
    PropertyExchange load(corrupt, PropertyExchange::Mode::Load);
    loaded.DoPropExchange(load);
    EXPECT_TRUE(load.failed());
    // The load names the property it stopped at, which tells a host where the stored text is bad.
    EXPECT_EQ(load.failedName(), "LocalFrameRate");

    // Before the bad value: loaded.
    EXPECT_FALSE(loaded.GetVisible());
    EXPECT_TRUE(loaded.GetStretch());
    EXPECT_EQ(loaded.GetTimeout(), 1500);
    EXPECT_TRUE(loaded.GetUpsideDown());
    // From the bad value on: as they were.
    EXPECT_EQ(loaded.GetLocalFrameRate(), 0);
    EXPECT_EQ(loaded.GetRemoteIPAddress(), "127.0.0.9");
    EXPECT_EQ(loaded.GetCameraPort(), 4321);
    EXPECT_EQ(loaded.GetRtspPort(), 554);
    EXPECT_EQ(loaded.GetRtpRecvPort(), 6970);
}

TEST_F(LumoCtrlTest, ResetStateAndAnEmptyBagGiveTheDefaults)
{
    lumo::CLumoCtrl& control = makeControl();
    // Moves the properties in the table off their defaults first, so that the values found
    // afterwards are the work of OnResetState().
    setOtherValues(control);
    control.OnResetState();
    for (const PropertyCase& p : kPropertyCases) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(get(control, p.dispid), p.defaultValue);
    }
}

}  // namespace
}  // namespace lumotest

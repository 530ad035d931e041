// The streaming control's properties, their persistence and its registry
// settings.

#include "platform/registry/registry.h"
#include "quimbrel_fixture.h"
#include "stream/control/stream_settings.h"

namespace streamtest {
namespace {

using platform::automation::PropertyBag;
using platform::automation::PropertyExchange;
using stream::control::StreamSettings;

// Reads by name through invoke(), as a host's script would. The check does not end the test: after
// an unexpected error the caller still gets whatever `result` holds, and its own comparison then
// fails as well.
Variant getProperty(CQuimbrelCtrl& control, const char* name, InvokeError expected = InvokeError::None)
{
    std::vector<Variant> args;
    Variant result;
    EXPECT_EQ(platform::automation::invoke(control, name, MemberKind::PropertyGet, args, result), expected) << name;
    return result;
}

// The new value travels as the only argument of the call. InvokeError::None means that the call
// was accepted, not that the value was kept: a setter may drop it silently, so callers read the
// property back.
void putProperty(CQuimbrelCtrl& control, const char* name, Variant value)
{
    std::vector<Variant> args{std::move(value)};
    Variant result;
    EXPECT_EQ(platform::automation::invoke(control, name, MemberKind::PropertyPut, args, result), InvokeError::None)
        << name;
}

TEST_F(QuimbrelTest, SettersKeepOnlyWhatTheyAccept)
{
    struct Case {
        const char* property;
        Variant put;
        Variant expected;
    };
    // The rows run in order on one control, so a refused value must show what the row before it
    // left: WindowSize takes 3, is then given 4 and still reads 3. Refusal differs by property:
    // "zero" leaves ServerRtspPort at 9554, while "x" turns ClientRtspPort into "default". Keep
    // the rows of one property together and in this order.
    const Case cases[] = {
        {"ServerIpAddress", std::string("  10.0.0.9 "), std::string("10.0.0.9")},
        {"ServerIpAddress", std::string(""), std::string("127.0.0.1")},  // the settings' default server
        {"ServerRtspPort", std::string(" 9554 "), std::string("9554")},
        {"ServerRtspPort", std::string("zero"), std::string("9554")},  // not stored
        {"ClientRtspPort", std::string(" 0 "), std::string("0")},
        {"ClientRtspPort", std::string("x"), std::string("default")},
        {"ClientRtpPort", std::string("5006"), std::string("5006")},
        {"ClientHttpPort", std::string("0"), std::string("default")},
        {"ClientHttpPort", std::string("8081"), std::string("8081")},
        {"WindowSize", std::int32_t{3}, std::int32_t{3}},
        {"WindowSize", std::int32_t{4}, std::int32_t{3}},
        {"Zoom", std::int32_t{4}, std::int32_t{4}},
        {"Zoom", std::int32_t{6}, std::int32_t{4}},
        {"AutoPlay", std::int32_t{3}, std::int32_t{3}},
        {"AutoPlay", std::int32_t{-1}, std::int32_t{3}},
        {"MaxConnectCount", std::int32_t{10}, std::int32_t{10}},
        {"MaxConnectCount", std::int32_t{11}, std::int32_t{10}},
        {"FolderPath", std::string(" /tmp/x "), std::string("/tmp/x")},
        {"SrcRectX", std::int32_t{5}, std::int32_t{-1}},
        {"DestRectHeight", std::int32_t{5}, std::int32_t{-1}},
        {"Timeout", std::int32_t{750}, std::int32_t{750}},
        {"TimeStampStyle", std::int32_t{5}, std::int32_t{5}},
    };
    CQuimbrelCtrl& control = makeControl();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        putProperty(control, c.property, c.put);
        EXPECT_EQ(getProperty(control, c.property), c.expected);
    }
    // The table's only Timeout row put 750. Reading it back from the control proves just the
    // stored number; these two lines prove that the setter also hands it on to the objects that
    // wait.
    EXPECT_EQ(control.rtspClient()->GetReplyTimeout(), 750) << "Timeout reaches the RTSP client";
    EXPECT_EQ(control.dataReceiver()->timeout(), 750) << "and the receiver";
    EXPECT_TRUE(control.isModified());

    putProperty(control, "Password", std::string("secret-password"));
    // The password can be put but not read: the get has to fail with GetNotSupported, and
    // getProperty() checks for exactly that error.
    getProperty(control, "Password", InvokeError::GetNotSupported);
    // Index 7 is the eighth and last byte that is passed on. In "secret-password" the letters of
    // "secret" fill 0 to 5, the hyphen is 6 and the 'p' is 7.
    EXPECT_EQ(control.channel()->passwordBytes()[7], 'p') << "the first 8 bytes go to the command channel";
}

// The values are chosen to differ from the defaults, such as 4100 against 4000 for CameraPort and
// 900 against 500 for Timeout. A property that the exchange forgot would therefore come back as
// its default and fail. A new persistent property needs a setter call here and a matching check
// below.
TEST_F(QuimbrelTest, PropertiesSurviveSaveAndLoad)
{
    CQuimbrelCtrl& first = makeControl();
    first.SetServerIpAddress("10.1.2.3");
    first.SetServerRtspPort("8555");
    first.SetClientRtspPort("0");
    first.SetClientRtpPort("6000");
    first.SetClientHttpPort("8088");
    first.SetMaxConnectCount(4);
    first.SetZoom(3);
    first.SetFolderPath("/srv/capture");
    first.SetAutoPlay(2);
    first.SetWindowSize(1);
    first.SetTimeout(900);
    first.SetCameraPort(4100);
    first.SetRemoteIPAddress("127.0.0.7");
    first.SetRtspPort(8554);
    first.SetRtpRecvPort(7000);
    first.SetOwnerHandle(12);
    first.SetTimeStampStyle(6);
    // Set so that there is a password to leak: its absence from the bag would mean nothing if none
    // had been given.
    first.SetPassword("never saved");
    PropertyBag bag;
    PropertyExchange save(bag, PropertyExchange::Mode::Save);
    first.DoPropExchange(save);
    EXPECT_FALSE(bag.contains("Password"));
    // Saved properties are found again by these exact keys, so the spelling is part of the stored
    // form. Changing it would leave the values in bags saved earlier unread.
    EXPECT_TRUE(bag.contains("SrcRectWdth"));
    EXPECT_TRUE(bag.contains("DestRectWdth"));

    PropertyBag reread;
    // Going through text instead of reusing `bag` makes the second control depend only on what the
    // written form carries, so a value lost in toText() or fromText() shows up below.
    reread.fromText(bag.toText());
    CQuimbrelCtrl& second = makeControl();
    PropertyExchange load(reread, PropertyExchange::Mode::Load);
    second.DoPropExchange(load);
    EXPECT_FALSE(load.failed());
    EXPECT_EQ(second.GetServerIpAddress(), "10.1.2.3");
    EXPECT_EQ(second.GetServerRtspPort(), "8555");
    EXPECT_EQ(second.GetClientRtspPort(), "0");
    EXPECT_EQ(second.GetClientRtpPort(), "6000");
    EXPECT_EQ(second.GetClientHttpPort(), "8088");
    EXPECT_EQ(second.GetMaxConnectCount(), 4);
    EXPECT_EQ(second.GetZoom(), 3);
    EXPECT_EQ(second.GetFolderPath(), "/srv/capture");
    EXPECT_EQ(second.GetAutoPlay(), 2);
    EXPECT_EQ(second.GetWindowSize(), 1);
    EXPECT_EQ(second.GetTimeout(), 900);
    // Loading has to reach the RTSP client as the setter does. If the exchange filled only the
    // control's own field, the line above would pass and this one would fail.
    EXPECT_EQ(second.rtspClient()->GetReplyTimeout(), 900);
    EXPECT_EQ(second.GetCameraPort(), 4100);
    EXPECT_EQ(second.GetRemoteIPAddress(), "127.0.0.7");
    EXPECT_EQ(second.GetRtspPort(), 8554);
    EXPECT_EQ(second.GetRtpRecvPort(), 7000);
    EXPECT_EQ(second.GetOwnerHandle(), 12);
    EXPECT_EQ(second.GetTimeStampStyle(), 6);
}

TEST_F(QuimbrelTest, AFreshInstanceTakesTheDefaults)
{
    CQuimbrelCtrl& control = makeControl();
    // The constructor and OnResetState() disagree on this property: 2 after construction, 0 after
    // a reset. Both values are pinned, so do not merge the two sets of defaults.
    EXPECT_EQ(control.GetTimeStampStyle(), 2) << "the constructor's style";
    // Gives the reset something to undo: the port must go from 1 back to 4000.
    control.SetCameraPort(1);
    control.OnResetState();
    EXPECT_EQ(control.GetTimeStampStyle(), 0);
    EXPECT_EQ(control.GetCameraPort(), 4000);
    EXPECT_EQ(control.GetTimeout(), 500);
    EXPECT_EQ(control.GetRtspPort(), 554);
    EXPECT_EQ(control.GetRtpRecvPort(), 6970);
    EXPECT_EQ(control.GetClientRtspPort(), "default");
    EXPECT_EQ(control.GetFolderPath(), "default");
    EXPECT_EQ(control.GetAutoPlay(), 1);
    EXPECT_EQ(control.GetServerRtspPort(), "8554");
}

// Each instance is named by a temporary file of its own whose name begins
// with "KDM"; the file goes with the control.
TEST_F(QuimbrelTest, TheInstanceNameIsATemporaryFileWithTheKdmPrefix)
{
    CQuimbrelCtrl& first = makeControl();
    CQuimbrelCtrl& second = makeControl();
    // With position 0, rfind() can match only at the very start, so a result of 0 means "begins
    // with KDM". Both controls are alive until TearDown, which is why their names must differ.
    EXPECT_EQ(first.instanceTag().rfind("KDM", 0), 0u) << first.instanceTag();
    EXPECT_EQ(second.instanceTag().rfind("KDM", 0), 0u) << second.instanceTag();
    EXPECT_NE(first.instanceTag(), second.instanceTag());
}

// Three stages on one private registry store: a first load that fills an empty key, values changed
// behind the settings' back, and a save followed by a load into another object. Each stage builds
// on what the one before left in the store.
TEST_F(QuimbrelTest, RegistrySettingsAreWrittenWithDefaultsAndRoundTrip)
{
    namespace reg = platform::registry;
    const auto hive = platform::RegistryHive::CurrentUser;
    const char* key = stream::control::kSettingsKey;

    // A new key gets the written-back values at once, and the three that
    // are written only when missing.
    StreamSettings fresh;
    // load() writes as well as reads: the checks that follow look in the registry itself, although
    // nothing has called save() yet.
    fresh.load();
    for (const char* name : {"CLIENT_RTSP_PORT", "CLIENT_RTP_PORT", "CAST_HTTP_PORT", "MAX_CAST_CLIENT",
                             "USE_SPECIFIC_RTSP_PORT", "USE_SPECIFIC_RTP_PORT", "StartRtpWait", "LoadPauseData",
                             "ForceReconnectTime"})
        EXPECT_TRUE(reg::readNumber(hive, key, name).has_value()) << name;
    EXPECT_FALSE(reg::readNumber(hive, key, "LOGFILE_ENABLE").has_value()) << "never written";
    EXPECT_EQ(reg::readNumber(hive, key, "CLIENT_RTP_PORT"), 5004u);
    EXPECT_EQ(reg::readNumber(hive, key, "ForceReconnectTime"), 14400000u);
    EXPECT_EQ(reg::readString(hive, key, "CAPTURE_FOLDER"), fresh.captureFolder);
    EXPECT_TRUE(fresh.captureFolder.ends_with("Pellucor"));

    // Stored values are read; a long start wait is cut; a value removed from
    // an existing key comes back with its default.
    ASSERT_TRUE(reg::writeNumber(hive, key, "StartRtpWait", 5000));
    ASSERT_TRUE(reg::writeNumber(hive, key, "LOGFILE_ENABLE", 1));
    ASSERT_TRUE(reg::deleteValue(hive, key, "CAST_HTTP_PORT"));
    // Starts from its built-in values without a load, then changes two fields. The LOGFILE_ENABLE
    // of 1 stored above must survive this object's save(), though the object never read it.
    StreamSettings changed;
    changed.clientRtspPort = 1554;
    changed.captureFolder = "/srv/pictures";
    changed.save();
    // A new object, so the values expected from it can only come from the store or its own
    // defaults, not from `changed`.
    StreamSettings reread;
    reread.load();
    EXPECT_EQ(reread.startRtpWait, StreamSettings::kMaxStartRtpWaitMs);
    EXPECT_EQ(reread.logFileEnable, 1u);
    EXPECT_EQ(reread.clientRtspPort, 1554u);
    EXPECT_EQ(reread.captureFolder, "/srv/pictures");
    EXPECT_EQ(reread.castHttpPort, 8080u);
    EXPECT_EQ(reg::readNumber(hive, key, "CAST_HTTP_PORT"), 8080u);
}

TEST_F(QuimbrelTest, TheModuleRegistersItsClassAndTables)
{
    const auto classes = stream::control::moduleClasses();
    ASSERT_EQ(classes.size(), 5u) << "the control and its four property pages";
    EXPECT_EQ(classes[0].progId, std::string("QUIMBREL.QuimbrelCtrl.1"));
    EXPECT_EQ(classes[0].clsid, std::string("{E67452A5-F67A-4648-9867-C3C75BAEFB7F}"));
    EXPECT_EQ(classes[0].miscStatus, 0x20191u);
    CQuimbrelCtrl& control = makeControl();
    struct Member {
        std::int32_t dispid;
        const char* name;
    };
    // Hosts may call a member by its number instead of its name, so the numbers are a contract.
    // The samples are spread over the table: a member inserted in the middle would shift the later
    // ones, and those would then come back under another name.
    for (const Member& m : std::initializer_list<Member>{{1, "ServerIpAddress"}, {6, "Zoom"}, {14, "DestRectHeight"},
                                                         {29, "Timeout"}, {34, "Password"}, {37, "OwnerHandle"},
                                                         {38, "TimeStampStyle"}}) {
        const auto* member = control.dispatchTable().find(m.dispid, MemberKind::PropertyPut);
        ASSERT_NE(member, nullptr) << m.name;
        EXPECT_EQ(member->name, m.name);
    }
    // 35 and 36 lie between Password (34) and OwnerHandle (37) in the same numbering, but are
    // methods, so they are looked up with that kind.
    EXPECT_NE(control.dispatchTable().find(35, MemberKind::Method), nullptr);
    EXPECT_NE(control.dispatchTable().find(36, MemberKind::Method), nullptr);
    EXPECT_EQ(control.eventTable().find(std::string_view("EndStreaming"))->dispid, 2);
    EXPECT_EQ(control.eventTable().find(std::string_view("ChangeFrameSize"))->dispid, 3);
    // A standard number of OLE automation, where negative dispids are reserved for stock members.
    // The control's own events count up from small positive numbers, such as 2 and 3 above.
    EXPECT_EQ(control.eventTable().find(std::string_view("ReadyStateChange"))->dispid, -609);
    EXPECT_EQ(getProperty(control, "ReadyState"), Variant(std::int32_t{4})) << "complete once constructed";
}

}  // namespace
}  // namespace streamtest

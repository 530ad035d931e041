// The camera control's automation interface pinned as the hosts know it:
// every property, method and event with its DISPID and name written out
// here as numbers and text, never taken from the control's own constants;
// and every event raised both ways, as a Qt signal and as an automation
// event with the same name and arguments.

#include "lumo_ctrl_fixture.h"

#include <QMetaMethod>
#include <QSignalSpy>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace lumotest {
namespace {

using platform::automation::VarType;

// A method's row. Only number and name are pinned here; the parameter lists of the methods are not
// compared.
struct Named {
    std::int32_t dispid;
    const char* name;
};

// A property's row. The type stands for both the value put and the value read back; readable tells
// whether a getter must exist or must be absent.
struct PropertyRow {
    std::int32_t dispid;
    const char* name;
    VarType type;
    bool readable;
};

// Password is the one row that is not readable: it can be set but must have no getter. The ten
// rows therefore stand for nineteen table members, ten puts and nine gets.
const PropertyRow kInterfaceProperties[] = {
    {1, "Visible", VarType::Bool, true},        {2, "Stretch", VarType::Bool, true},
    {3, "Timeout", VarType::I4, true},          {4, "UpsideDown", VarType::Bool, true},
    {5, "LocalFrameRate", VarType::I4, true},   {6, "CameraPort", VarType::I4, true},
    {7, "RemoteIPAddress", VarType::String, true}, {8, "Password", VarType::String, false},
    {111, "RtspPort", VarType::I4, true},       {112, "RtpRecvPort", VarType::I4, true},
};

// The methods of the camera channel, picture settings, overlays, motor and
// lens, and of local recording and playback: all present now.
const Named kMethods[] = {
    {9, "StartDownloading"}, {10, "StopDownloading"}, {15, "GetVersion"}, {32, "SwitchRelayOn"},
    {13, "SetCameraFrameRate"}, {14, "GetCameraFrameRate"}, {19, "SetFrameSize"}, {20, "GetFrameSize"},
    {27, "GetCameraUpsideDown"}, {28, "SetCameraUpsideDown"}, {33, "GetCompressionRate"}, {34, "SetCompressionRate"},
    {35, "GetCameraInformation"}, {36, "SetCameraInformation"}, {82, "SetCCDDefault"}, {105, "GetImageMode"},
    {126, "SetImageMode"}, {124, "SetMPEG4Parameter"}, {125, "GetMPEG4Parameter"}, {49, "SetTimeStamp"},
    {50, "GetTimeStamp"}, {51, "SetTimeStampFont"}, {52, "GetTimeStampFont"}, {53, "DisplayMotionDetection"},
    {83, "GetMotorPosPulse"}, {17, "GetMotorPos"}, {84, "MoveMotorPosPulse"}, {18, "MoveMotorPos"},
    {30, "MoveMotorTable"}, {71, "GetMotorTableEntry"}, {101, "SetMotorTable"}, {72, "GetExMotorTableEntry"},
    {102, "SetExMotorTable"}, {29, "SetMotorTableEntry"}, {21, "GetZoomPositon"}, {22, "SetZoomPosition"},
    {23, "GetFocusPosition"}, {24, "SetFocusPosition"}, {25, "GetIrisLevel"}, {26, "SetIrisLevel"},
    {31, "SaveImage"}, {62, "StartRec"}, {63, "StopRec"}, {64, "DeleteRec"}, {65, "InitPlayRec"},
    {66, "MakeFirstPlayInfo"}, {67, "MakeNextPlayInfo"}, {68, "MakeJpegTmpfile"}, {69, "QuitPlayRec"},
    {70, "ShowJpegFile"}, {113, "StartStreaming"}, {114, "StopStreaming"},
    // The camera's own configuration: network, passwords, alarms, camera-side
    // recording, motion detection, serial ports, servers and multicast.
    {16, "GetMacAddress"}, {37, "StartLocalRec"}, {38, "StopLocalRec"}, {39, "DeleteLocalRecFile"},
    {40, "DeleteLocalRecFileAll"}, {41, "GetLocalRecStatus"}, {42, "GetLocalRecInformation"},
    {43, "SetLocalRecInformation"}, {44, "SetCurrentDatetime"}, {45, "GetCurrentDateTime"}, {46, "GetCFInformaiton"},
    {54, "SetMotionDetectInformation"}, {55, "GetMotionDetectInformation"}, {56, "SetAreaDetailInformation"},
    {57, "GetAreaDetailInformation"}, {58, "UpdateMotionDetectBase"}, {59, "SetSingleAreaInformation"},
    {60, "SetAreaInformation"}, {61, "GetAreaInformation"}, {73, "SetNewIPAddress"}, {74, "GetSubnetMask"},
    {75, "SetSubnetMask"}, {76, "GetDefaultGateway"}, {77, "SetDefaultGateway"}, {78, "GetCameraID"},
    {79, "SetCameraID"}, {80, "SetMotionDetectAction"}, {81, "GetMotionDetectAction"}, {85, "GetPasswordEnable"},
    {86, "SetPasswordEnable"}, {87, "CheckPassword"}, {89, "AlarmOut"}, {90, "AlarmSetCount"}, {91, "AlarmGetCount"},
    {92, "AlarmSetInit"}, {93, "AlarmGetInit"}, {94, "AlarmGetList"}, {95, "AlarmDeregisterIndirect"},
    {96, "SetControlPortConfig"}, {97, "GetControlPortConfig"}, {98, "SetControlPortMode"},
    {99, "GetControlPortMode"}, {100, "PassThroughCommand"}, {103, "SetFTPInit"}, {104, "GetFTPInit"},
    {107, "ResetCamera"}, {108, "GetMulticastMode"}, {109, "SetMulticastMode"}, {115, "SetFTPServerEnable"},
    {116, "GetFTPSeverEnable"}, {117, "SetHTTPDefaultPage"}, {118, "GetHTTPDefaultPage"},
    {119, "SetHTTPGeneralSetting"}, {120, "GetHTTPGeneralSetting"}, {121, "GetIPAddress"}, {122, "SetDHCP"},
    {123, "GetDHCP"}, {127, "SetHTTPPort"}, {128, "GetHTTPPort"},
    // Alarm registration, block downloads of camera-side files, discovery.
    {11, "AlarmRegister"}, {12, "AlarmDeregister"}, {47, "GetLocalFilelist"}, {48, "GetLocalRecFile"},
    {88, "SearchTALMYRE"}, {106, "SaveReferenceImage"}, {110, "SearchMulticastIP"},
};

// An event's row, with its parameters in call order. Their names are pinned as well as their
// types, because the signal test compares them with the parameter names Qt knows.
struct EventRow {
    std::int32_t dispid;
    const char* name;
    std::vector<std::pair<const char*, VarType>> params;
};

// The rows are built on the first call and shared afterwards, so the returned reference stays
// valid for the whole run. The table test, the signal test and BothWays all read this one list.
const std::vector<EventRow>& events()
{
    const auto i2 = VarType::I2;
    const auto i4 = VarType::I4;
    // The three mouse button and move events carry the same four parameters. The negative numbers
    // they and the clicks use are the stock DISPIDs of the automation standard.
    const std::vector<std::pair<const char*, VarType>> mouse{{"Button", i2}, {"Shift", i2}, {"x", i4}, {"y", i4}};
    static const std::vector<EventRow> rows{
        {1, "ConnectionLost", {}},
        {2, "NewImage", {}},
        {3, "Alarm", {{"IPAddress", VarType::String}, {"AlarmType", i2}}},
        {4, "MpegMode", {}},
        {5, "ChangeFrameSize", {{"Width", i2}, {"Height", i2}}},
        {6, "ChangeQuality", {{"Quality", i2}}},
        {7, "ChangeUpsideDown", {{"UpsideDown", i2}}},
        {8, "ChangeMotorMoving", {{"MotorMoving", i2}}},
        {9, "ChangePanTilt", {{"Pan", i2}, {"Tilt", i2}}},
        {10, "ChangePanLimit", {{"PanLimit", i2}}},
        {11, "ChangeTiltLimit", {{"TiltLimit", i2}}},
        {12, "ChangeZoomPosition", {{"ZoomPosition", i2}}},
        {13, "ChangeInitialMoving", {{"InitialMoving", i2}}},
        {14, "StopRec", {{"ErrorCode", i4}, {"MoreInfo", i4}}},
        {15, "EndDownloading", {{"ErrorCode", i2}}},
        {16, "ChangeMotionDetection", {{"Enabled", i2}}},
        {-600, "Click", {}},
        {-601, "DblClick", {}},
        {-605, "MouseDown", mouse},
        {-606, "MouseMove", mouse},
        {-607, "MouseUp", mouse},
    };
    return rows;
}

// The comparison runs both ways. Each row must be found in the table with the right shape, and is
// noted in a set; then each table member must be in that set. A member added to the control fails
// here until it gets a row.
TEST_F(LumoCtrlTest, DispatchTableHoldsThePinnedPropertiesAndMethods)
{
    lumo::CLumoCtrl& control = makeControl();
    const auto& table = control.dispatchTable();
    // The kind is part of the key because a getter and a setter share one DISPID: Timeout gives
    // both {3, PropertyPut} and {3, PropertyGet}.
    std::set<std::pair<std::int32_t, MemberKind>> pinned;

    for (const PropertyRow& p : kInterfaceProperties) {
        SCOPED_TRACE(p.name);
        // Every property must have a setter, so its absence ends the test before the pointer is
        // used.
        const auto* put = table.find(p.dispid, MemberKind::PropertyPut);
        ASSERT_NE(put, nullptr);
        EXPECT_EQ(put->name, p.name);
        ASSERT_EQ(put->params.size(), 1u);
        EXPECT_EQ(put->params[0].type, p.type);
        pinned.insert({p.dispid, MemberKind::PropertyPut});
        const auto* get = table.find(p.dispid, MemberKind::PropertyGet);
        // Checks both directions: a missing getter fails for a readable property, and an existing
        // one fails for Password. The check does not end the test, hence the null test that
        // follows.
        EXPECT_EQ(get != nullptr, p.readable);
        if (get) {
            EXPECT_EQ(get->name, p.name);
            EXPECT_EQ(get->result, p.type);
            pinned.insert({p.dispid, MemberKind::PropertyGet});
        }
    }

    // AboutBox stands apart from the method rows because its result type differs: it returns
    // nothing, while each method in kMethods must return I2. Its number is the stock DISPID for an
    // about box.
    const auto* about = table.find(-552, MemberKind::Method);
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->name, "AboutBox");
    EXPECT_EQ(about->result, VarType::Empty);
    EXPECT_TRUE(about->params.empty());
    pinned.insert({-552, MemberKind::Method});

    for (const Named& m : kMethods) {
        SCOPED_TRACE(m.name);
        const auto* member = table.find(m.dispid, MemberKind::Method);
        ASSERT_NE(member, nullptr);
        EXPECT_EQ(member->name, m.name);
        EXPECT_EQ(member->result, VarType::I2);
        pinned.insert({m.dispid, MemberKind::Method});
    }
    // Nothing else: every member of the table is one of the rows above.
    for (const auto& member : table.members())
        EXPECT_TRUE(pinned.count({member.dispid, member.kind})) << member.dispid << " " << member.name;
    // The set holds each pair once, so this also catches a member entered twice in the table: the
    // loop above would accept both copies, but the table would then be longer than the set.
    EXPECT_EQ(table.members().size(), pinned.size());
}

// Equal counts together with a successful look-up of each row leave no room for an extra event,
// since no two rows share a DISPID.
TEST_F(LumoCtrlTest, EventTableHoldsThePinnedEventsWithTheirParameters)
{
    lumo::CLumoCtrl& control = makeControl();
    const auto& table = control.eventTable();
    ASSERT_EQ(table.events().size(), events().size());
    for (const EventRow& row : events()) {
        SCOPED_TRACE(row.name);
        const auto* event = table.find(row.dispid);
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(event->name, row.name);
        // Must hold before the loop, which uses one index for both lists.
        ASSERT_EQ(event->params.size(), row.params.size());
        for (std::size_t i = 0; i < row.params.size(); ++i) {
            EXPECT_EQ(event->params[i].name, row.params[i].first);
            EXPECT_EQ(event->params[i].type, row.params[i].second);
        }
    }
}

// The Qt type a C++ host receives for an automation parameter type.
QMetaType qtTypeOf(VarType type)
{
    // Covers the three types that the event rows use. Any other type gives an invalid QMetaType,
    // so a row with a new type needs a case here before the signal test can pass.
    switch (type) {
    case VarType::I2:
        return QMetaType::fromType<std::int16_t>();
    case VarType::I4:
        return QMetaType::fromType<std::int32_t>();
    case VarType::String:
        return QMetaType::fromType<QString>();
    default:
        return {};
    }
}

QMetaMethod signalNamed(const QObject& object, const char* name)
{
    // Walks all methods of the class, inherited ones included, and returns the first signal with
    // the name. The check for the method type matters for StopRec, which is both a method and an
    // event. With no match the result is an invalid QMetaMethod, which callers can test with
    // isValid().
    const QMetaObject* meta = object.metaObject();
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod m = meta->method(i);
        if (m.methodType() == QMetaMethod::Signal && m.name() == name)
            return m;
    }
    return {};
}

// A C++ host can connect to the signals directly instead of listening for automation events, so
// names, order and types of the parameters must agree with the same rows.
TEST_F(LumoCtrlTest, EveryEventIsAlsoASignalWithTheSameArguments)
{
    lumo::CLumoCtrl& control = makeControl();
    for (const EventRow& row : events()) {
        SCOPED_TRACE(row.name);
        const QMetaMethod signal = signalNamed(control, row.name);
        ASSERT_TRUE(signal.isValid());
        // Ends the test on a mismatch, because the loop below indexes the row by the signal's own
        // parameter count.
        ASSERT_EQ(static_cast<std::size_t>(signal.parameterCount()), row.params.size());
        for (int i = 0; i < signal.parameterCount(); ++i) {
            EXPECT_EQ(signal.parameterNames()[i].toStdString(), row.params[static_cast<std::size_t>(i)].first);
            EXPECT_EQ(signal.parameterMetaType(i), qtTypeOf(row.params[static_cast<std::size_t>(i)].second));
        }
    }
}

// One raised event as text, "ChangePanTilt(-10,20)", whichever way it came.
std::string eventText(const std::string& name, const std::vector<std::string>& args)
{
    // The comma goes before each argument but the first, so no arguments give "MpegMode()". Both
    // ways of listening use this function, which lets their results be compared as plain text.
    std::string text = name + "(";
    for (std::size_t i = 0; i < args.size(); ++i)
        text += (i ? "," : "") + args[i];
    return text + ")";
}

// Listens to a control both ways: its automation events and every signal
// that carries an event's name.
class BothWays {
public:
    // The lambda keeps a pointer to this object and the spies watch the control, so the listener
    // must stay in place for as long as the control can raise events. Only what is raised after
    // construction is heard.
    explicit BothWays(lumo::CLumoCtrl& control)
    {
        QObject::connect(&control, &platform::automation::AutomationObject::eventFired, &control,
                         [this](std::int32_t, const QString& name, const std::vector<Variant>& args) {
                             std::vector<std::string> texts;
                             for (const Variant& a : args)
                                 texts.push_back(a.type() == VarType::String ? a.asString() : a.toString());
                             automation.push_back(eventText(name.toStdString(), texts));
                         });
        for (const EventRow& row : events()) {
            const QMetaMethod signal = signalNamed(control, row.name);
            // QSignalSpy takes its signal in the form the SIGNAL() macro produces, the signature
            // with a "2" in front, such as "2MpegMode()". The spies are held by pointer because a
            // QSignalSpy can be neither copied nor moved when the vector grows.
            spies_.push_back({row.name, std::make_unique<QSignalSpy>(&control, ("2" + signal.methodSignature()).constData())});
        }
    }

    // The signals emitted so far, in the order of the event rows.
    std::vector<std::string> signalled() const
    {
        // The result is grouped by event and not by time. It can be compared directly with the
        // automation list as long as a case raises at most one event, which holds for the cases
        // below.
        std::vector<std::string> out;
        for (const auto& [name, spy] : spies_)
            for (const QList<QVariant>& call : *spy) {
                std::vector<std::string> texts;
                for (const QVariant& v : call)
                    texts.push_back(v.toString().toStdString());
                out.push_back(eventText(name, texts));
            }
        return out;
    }

    // Automation events as text, in the order they arrived.
    std::vector<std::string> automation;

private:
    std::vector<std::pair<std::string, std::unique_ptr<QSignalSpy>>> spies_;
};

TEST_F(LumoCtrlTest, MessagesRaiseTheirEventOnceAsSignalAndAsAutomationEvent)
{
    struct Case {
        unsigned message;
        platform::WParam w;
        platform::LParam l;
        std::vector<std::string> raised;  // empty: nothing
    };
    // For this message the first parameter picks the event and the second carries its value.
    // Numbers 0 to 9 follow the events with DISPIDs 4 to 13, 10 is EndDownloading and 11 is
    // ChangeMotionDetection; 12 must raise nothing.
    const unsigned notice = lumo::kMsgCameraNotice;
    // Values are packed into the second parameter. For ChangePanTilt the high 16 bits are pan and
    // the low 16 are tilt: 0xFFF6 is 65526, read as signed 65526 - 65536 = -10, and 20 stays 20.
    // In the same way 0xFFFF becomes a tilt limit of -1. A frame size arrives as a code, 0 for 640
    // by 480, 2 for 160 by 120 and 7 for 320 by 240, and quality 4 is reported as 5. StopRec
    // instead takes its two arguments from the two parameters.
    const Case cases[] = {
        {notice, 0, 0, {"MpegMode()"}},
        {notice, 1, 0, {"ChangeFrameSize(640,480)"}},
        {notice, 1, 2, {"ChangeFrameSize(160,120)"}},
        {notice, 1, 7, {"ChangeFrameSize(320,240)"}},
        {notice, 2, 4, {"ChangeQuality(5)"}},
        {notice, 3, 1, {"ChangeUpsideDown(1)"}},
        {notice, 4, 0x10001, {"ChangeMotorMoving(1)"}},
        {notice, 5, static_cast<platform::LParam>((std::uint32_t{0xFFF6} << 16) | 20u), {"ChangePanTilt(-10,20)"}},
        {notice, 6, 1, {"ChangePanLimit(1)"}},
        {notice, 7, 0xFFFF, {"ChangeTiltLimit(-1)"}},
        {notice, 8, 128, {"ChangeZoomPosition(128)"}},
        {notice, 9, 1, {"ChangeInitialMoving(1)"}},
        {notice, 10, 101, {"EndDownloading(101)"}},
        {notice, 11, 1, {"ChangeMotionDetection(1)"}},
        {notice, 12, 1, {}},
        {lumo::kMsgRecordingStopped, 3, -9, {"StopRec(3,-9)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.message << " " << c.w << " " << c.l);
        // A new control for each row, so no state left by an earlier message can hide or add an
        // event.
        lumo::CLumoCtrl& control = makeControl();
        BothWays heard(control);
        // The lists are checked right after send() without waiting, so the event must be raised
        // before send() returns.
        EXPECT_EQ(control.messageTarget().send(c.message, c.w, c.l), 0);
        EXPECT_EQ(heard.automation, c.raised);
        EXPECT_EQ(heard.signalled(), c.raised);
        // The control is destroyed while the listener still exists, so nothing it raises on its
        // way out can reach a dead listener.
        destroy(control);
    }
}

}  // namespace
}  // namespace lumotest

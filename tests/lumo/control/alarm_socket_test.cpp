// The camera control's alarm socket against the simulated camera: the
// registration of its port, alarms pushed by the camera becoming Alarm
// events, and everything that is not an alarm of a registered camera
// dropped.

#include "camera_method_fixture.h"
#include "test_support.h"
#include "platform/net/udp_socket.h"

#include <QObject>

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

namespace lumotest {
namespace {

using namespace std::chrono_literals;
using Sender = camsim::Simulator::AlarmSender;

class AlarmSocketTest : public CameraMethodTest {
protected:
    void record(lumo::CLumoCtrl& control)
    {
        QObject::connect(&control, &lumo::CLumoCtrl::Alarm, [this](const QString& address, std::int16_t type) {
            alarms.emplace_back(address.toStdString(), type);
        });
    }

    // An alarm datagram as a camera sends it, naming `named`.
    static std::vector<std::uint8_t> alarmBytes(std::array<std::uint8_t, 4> named, std::int16_t type,
                                                std::uint16_t command = 0x0990)
    {
        std::vector<std::uint8_t> d(12, 0);
        d[2] = static_cast<std::uint8_t>(command);
        d[3] = static_cast<std::uint8_t>(command >> 8);
        std::copy(named.begin(), named.end(), d.begin() + 4);
        d[10] = static_cast<std::uint8_t>(type);
        d[11] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(type) >> 8);
        return d;
    }

    // Sends raw datagrams to the control's alarm port from 127.0.0.1 (the
    // simulated camera's address).
    static void send(lumo::CLumoCtrl& control, const std::vector<std::vector<std::uint8_t>>& datagrams)
    {
        platform::net::UdpSocket socket;
        ASSERT_TRUE(socket.open());
        ASSERT_TRUE(socket.bind({platform::net::kLoopback, 0}));
        for (const auto& d : datagrams)
            ASSERT_TRUE(socket.sendTo({platform::net::kLoopback, control.alarmPort()}, d).ok());
    }

    // Sends datagrams that are dropped, then lets the control read them.
    void sendRaw(lumo::CLumoCtrl& control, const std::vector<std::vector<std::uint8_t>>& datagrams)
    {
        send(control, datagrams);
        const auto before = control.alarmSocket().foreignDatagrams() + control.alarmSocket().otherDatagrams();
        kdtest::waitFor([&] {
            return control.alarmSocket().foreignDatagrams() + control.alarmSocket().otherDatagrams() >=
                   before + datagrams.size();
        }, 2s);
    }

    std::vector<std::pair<std::string, std::int16_t>> alarms;
};

TEST_F(AlarmSocketTest, EveryControlHasAnAlarmPortOfItsOwn)
{
    lumo::CLumoCtrl& first = makeControl();
    lumo::CLumoCtrl& second = makeControl();
    EXPECT_NE(first.alarmPort(), 0);
    EXPECT_NE(second.alarmPort(), 0);
    EXPECT_NE(first.alarmPort(), second.alarmPort());
}

TEST_F(AlarmSocketTest, RegisteredCameraAlarmsBecomeEventsWithTheirArguments)
{
    lumo::CLumoCtrl& control = controlForType(11);
    record(control);
    ASSERT_EQ(control.AlarmRegister(), 0);
    // The camera heard the control's port, from the control's address.
    const auto targets = sim->state().alarmTargets;
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0].port, control.alarmPort());

    for (const std::int16_t type : {std::int16_t{1}, std::int16_t{10}, std::int16_t{100}, std::int16_t{-3}}) {
        SCOPED_TRACE(type);
        alarms.clear();
        ASSERT_EQ(sim->pushAlarm(type), 1u);
        ASSERT_TRUE(kdtest::waitFor([&] { return !alarms.empty(); }, 5s));
        EXPECT_EQ(alarms[0], std::make_pair(std::string("127.0.0.1"), type));
    }
}

TEST_F(AlarmSocketTest, AlarmsFromElsewhereAreDroppedAndCounted)
{
    lumo::CLumoCtrl& control = controlForType(20);
    record(control);
    ASSERT_EQ(control.AlarmRegister(), 0);
    ASSERT_FALSE(sim->foreignAddress().empty()) << "127.0.0.2 cannot be bound here";

    // A stranger naming the camera.
    ASSERT_EQ(sim->pushAlarm(100, Sender::ForeignAddress), 1u);
    ASSERT_TRUE(kdtest::waitFor([&] { return control.alarmSocket().foreignDatagrams() == 1; }, 5s));
    // Then a true alarm: it is the only event.
    ASSERT_EQ(sim->pushAlarm(10), 1u);
    ASSERT_TRUE(kdtest::waitFor([&] { return !alarms.empty(); }, 5s));
    kdtest::pumpEvents(100ms);
    ASSERT_EQ(alarms.size(), 1u);
    EXPECT_EQ(alarms[0], std::make_pair(std::string("127.0.0.1"), std::int16_t{10}));
}

// A camera behind an address translation, or one reporting another of its
// interfaces, names an address its datagrams do not come from: its alarms
// are its own all the same and carry the address it names.
TEST_F(AlarmSocketTest, TheRegisteredCameraNamingAnotherAddressIsReportedWithIt)
{
    lumo::CLumoCtrl& control = controlForType(11);
    record(control);
    ASSERT_EQ(control.AlarmRegister(), 0);
    ASSERT_FALSE(sim->foreignAddress().empty()) << "127.0.0.2 cannot be bound here";

    ASSERT_EQ(sim->pushAlarm(100, Sender::ClaimsForeign), 1u);
    ASSERT_TRUE(kdtest::waitFor([&] { return alarms.size() == 1; }, 5s));
    send(control, {alarmBytes({10, 1, 2, 3}, 1)});
    ASSERT_TRUE(kdtest::waitFor([&] { return alarms.size() == 2; }, 5s));
    EXPECT_EQ(alarms[0], std::make_pair(sim->foreignAddress(), std::int16_t{100}));
    EXPECT_EQ(alarms[1], std::make_pair(std::string("10.1.2.3"), std::int16_t{1}));
    EXPECT_EQ(control.alarmSocket().foreignDatagrams(), 0u);
}

// The camera's last alarm before it takes the deregistration reaches the
// control before the reply does, and waits on the socket while the control
// waits for that reply.
TEST_F(AlarmSocketTest, AnAlarmSentBeforeTheDeregistrationsReplyIsReported)
{
    lumo::CLumoCtrl& control = controlForType(11);
    record(control);
    ASSERT_EQ(control.AlarmRegister(), 0);
    const std::uint16_t alarmPort = control.alarmPort();
    platform::net::UdpSocket camera;
    ASSERT_TRUE(camera.open());
    ASSERT_TRUE(camera.bind({platform::net::kLoopback, 0}));
    // Runs on the simulator's thread after it took the request and before
    // its reply goes out.
    sim->setRequestObserver([&](const camsim::LogEntry& entry) {
        if (entry.command == 0x905)
            (void)camera.sendTo({platform::net::kLoopback, alarmPort}, alarmBytes({127, 0, 0, 1}, 10));
    });

    ASSERT_EQ(control.AlarmDeregister(), 0);
    sim->setRequestObserver(nullptr);
    // The datagram is read either way: as an alarm or as a stranger's.
    ASSERT_TRUE(kdtest::waitFor([&] { return !alarms.empty() || control.alarmSocket().foreignDatagrams() > 0; }, 5s));
    ASSERT_EQ(alarms.size(), 1u);
    EXPECT_EQ(alarms[0], std::make_pair(std::string("127.0.0.1"), std::int16_t{10}));
    EXPECT_EQ(control.alarmSocket().foreignDatagrams(), 0u);
}

TEST_F(AlarmSocketTest, DatagramsThatAreNoAlarmFireNothing)
{
    lumo::CLumoCtrl& control = controlForType(3);
    record(control);
    ASSERT_EQ(control.AlarmRegister(), 0);
    const std::array<std::uint8_t, 4> camera{127, 0, 0, 1};
    std::vector<std::uint8_t> shortOne = alarmBytes(camera, 1);
    shortOne.resize(11);
    std::vector<std::uint8_t> tooLong = alarmBytes(camera, 1);
    tooLong.resize(1025, 0);
    sendRaw(control, {alarmBytes(camera, 1, 0x0991), shortOne, tooLong});
    EXPECT_EQ(control.alarmSocket().otherDatagrams(), 3u);
    EXPECT_TRUE(alarms.empty());
    // The longest alarm there is still counts.
    std::vector<std::uint8_t> longest = alarmBytes(camera, 100);
    longest.resize(1024, 0);
    sendRaw(control, {longest});
    ASSERT_TRUE(kdtest::waitFor([&] { return !alarms.empty(); }, 2s));
    EXPECT_EQ(alarms[0].second, 100);
}

TEST_F(AlarmSocketTest, AfterDeregisteringTheCameraIsHeardNoMore)
{
    lumo::CLumoCtrl& control = controlForType(13);
    record(control);
    // Never registered: the camera's address is a stranger's.
    sendRaw(control, {alarmBytes({127, 0, 0, 1}, 1)});
    EXPECT_EQ(control.alarmSocket().foreignDatagrams(), 1u);

    ASSERT_EQ(control.AlarmRegister(), 0);
    sendRaw(control, {alarmBytes({127, 0, 0, 1}, 1)});
    ASSERT_TRUE(kdtest::waitFor([&] { return alarms.size() == 1; }, 2s));

    ASSERT_EQ(control.AlarmDeregister(), 0);
    EXPECT_TRUE(sim->state().alarmTargets.empty());
    EXPECT_EQ(sim->pushAlarm(1), 0u);
    sendRaw(control, {alarmBytes({127, 0, 0, 1}, 1)});
    EXPECT_EQ(control.alarmSocket().foreignDatagrams(), 2u);
    EXPECT_EQ(alarms.size(), 1u);
}

TEST_F(AlarmSocketTest, RegistrationResultsMapToTheirStatus)
{
    struct Case {
        const char* what;
        int cameraType;
        std::function<void(camsim::Simulator&)> fault;
        std::int16_t status;
        bool commandSent;
    };
    const Case cases[] = {
        {"type 0 has no alarms", 0, nullptr, 8, false},
        {"type 1 has no alarms", 1, nullptr, 8, false},
        {"refused", 11, [](camsim::Simulator& s) { s.forceResultWord(0x900, 1); }, 2, true},
        {"camera's result 2", 11, [](camsim::Simulator& s) { s.forceResultWord(0x900, 2); }, 3, true},
        {"camera's result 3", 11, [](camsim::Simulator& s) { s.forceResultWord(0x900, 3); }, 6, true},
        {"any other result", 11, [](camsim::Simulator& s) { s.forceResultWord(0x900, 7); }, 5, true},
        {"no reply", 20, [](camsim::Simulator& s) { s.dropReplies(camsim::kAlways, 0x900); }, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim->clearFaults();
        sim->clearLog();
        lumo::CLumoCtrl& control = controlForType(c.cameraType);
        if (c.fault)
            c.fault(*sim);
        std::vector<Variant> none;
        EXPECT_EQ(call(control, "AlarmRegister", none), c.status);
        EXPECT_EQ(received(0x900), c.commandSent);
        EXPECT_FALSE(control.camera()->isConnected());  // the channel it opened is closed again
        destroy(control);
    }
    {
        lumo::CLumoCtrl& control = makeControl();
        std::vector<Variant> none;
        EXPECT_EQ(call(control, "AlarmDeregister", none), 7);  // no address
    }
}

}  // namespace
}  // namespace lumotest

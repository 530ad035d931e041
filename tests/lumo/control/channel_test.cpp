// The channel-on-demand rule of the camera control against the simulated
// camera.

#include "camera_method_fixture.h"

#include <algorithm>
#include <chrono>
#include <string>

namespace lumotest {
namespace {

using namespace std::chrono_literals;

// Bodies that count their runs are passed to withCameraChannel, and the simulator's log shows what
// went over the wire around them. With no channel held, the call opens one, runs the body and
// closes it again; a channel opened beforehand through ConnectCamera is used and left open. When
// no channel can be had, the body must not run and the status tells why.
class ChannelTest : public CameraMethodTest {
protected:
    // Leaves the camera's reported identity as the simulator started with it, unlike
    // controlForType.
    lumo::CLumoCtrl& controlForCamera()
    {
        lumo::CLumoCtrl& control = makeControl();
        control.SetRemoteIPAddress(sim->address());
        control.SetCameraPort(sim->port());
        control.SetTimeout(200);
        return control;
    }

    std::vector<std::string> commands() const
    {
        std::vector<std::string> names;
        for (const camsim::LogEntry& e : sim->log())
            names.push_back(e.commandName);
        return names;
    }

    // A body that sends one command and reports 0 for a reply.
    static auto nopBody(int& runs)
    {
        // Holds a reference to the caller's counter, which must outlive the body. The count goes
        // up before the command is sent, so it shows that the body was entered even if the command
        // fails.
        return [&runs](lumo::CLumoCamera& camera) -> std::int16_t {
            ++runs;
            return camera.cl_nop() == 0 ? lumo::kStatusOk : lumo::kStatusFailed;
        };
    }

};

TEST_F(ChannelTest, WithoutAddressNothingIsSent)
{
    lumo::CLumoCtrl& control = makeControl();
    // The port is set so that the missing address is the one reason for the failure.
    control.SetCameraPort(sim->port());
    int runs = 0;
    EXPECT_EQ(control.withCameraChannel(nopBody(runs)), lumo::kStatusNoAddress);
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(sim->log().empty());
}

TEST_F(ChannelTest, EachCallOpensAndClosesTheChannelWhenNoneIsHeld)
{
    lumo::CLumoCtrl& control = controlForCamera();
    int runs = 0;
    for (int call = 0; call < 2; ++call) {
        SCOPED_TRACE(call);
        // Cleared on each round, so the second list proves that the second call opened a channel
        // of its own.
        sim->clearLog();
        EXPECT_EQ(control.withCameraChannel(nopBody(runs)), lumo::kStatusOk);
        EXPECT_FALSE(control.camera()->isConnected());
        // The first nop and get_version come from opening the channel, the last nop from the body.
        EXPECT_EQ(commands(), (std::vector<std::string>{"nop", "get_version", "nop"}));
    }
    EXPECT_EQ(runs, 2);
}

TEST_F(ChannelTest, TheBodysStatusComesBackAndTheChannelStillCloses)
{
    lumo::CLumoCtrl& control = controlForCamera();
    const auto status = control.withCameraChannel([](lumo::CLumoCamera& camera) -> std::int16_t {
        EXPECT_TRUE(camera.isConnected());
        // A status other than success shows that the body's value is passed on unchanged and does
        // not keep the channel open.
        return lumo::kStatusArgument2OutOfRange;
    });
    EXPECT_EQ(status, lumo::kStatusArgument2OutOfRange);
    EXPECT_FALSE(control.camera()->isConnected());
}

TEST_F(ChannelTest, AHeldChannelIsUsedAsItIsAndStaysOpen)
{
    lumo::CLumoCtrl& control = controlForCamera();
    ASSERT_EQ(control.camera()->ConnectCamera(sim->address(), sim->port()), 0);
    // Drops the commands sent by ConnectCamera, leaving just the two nops of the bodies in the
    // log.
    sim->clearLog();
    int runs = 0;
    EXPECT_EQ(control.withCameraChannel(nopBody(runs)), lumo::kStatusOk);
    EXPECT_EQ(control.withCameraChannel(nopBody(runs)), lumo::kStatusOk);
    EXPECT_TRUE(control.camera()->isConnected());
    EXPECT_EQ(commands(), (std::vector<std::string>{"nop", "nop"}));
}

TEST_F(ChannelTest, ACameraThatDoesNotAnswerGivesStatus1)
{
    lumo::CLumoCtrl& control = controlForCamera();
    sim->dropReplies(camsim::kAlways);
    int runs = 0;
    EXPECT_EQ(control.withCameraChannel(nopBody(runs)), lumo::kStatusChannelFailed);
    EXPECT_EQ(runs, 0);
    EXPECT_FALSE(control.camera()->isConnected());
    // The request did reach the camera, so the failure comes from the missing reply and not from a
    // wrong address.
    EXPECT_TRUE(sim->waitForRequests(1, 2s));
}

TEST_F(ChannelTest, AnAddressThatNamesNoCameraGivesStatus1)
{
    lumo::CLumoCtrl& control = controlForCamera();
    // Replaces the valid address set by the helper. The text is not empty, so the status is the
    // one for a failed channel and not the one for no address.
    control.SetRemoteIPAddress("not an address");
    int runs = 0;
    EXPECT_EQ(control.withCameraChannel(nopBody(runs)), lumo::kStatusChannelFailed);
    EXPECT_EQ(runs, 0);
}

}  // namespace
}  // namespace lumotest

#pragma once
// Shared set-up for the streaming control's tests: a private program folder
// and registry store, controls made through the class-factory table by
// ProgID, a simulated type-11 camera (command port and RTSP responder) on
// loopback, and calls through the automation layer as a host makes them.

#include "platform/automation/class_factory.h"
#include "platform/automation/dispatch.h"
#include "platform/paths/paths.h"
#include "stream/control/quimbrel_ctrl.h"
#include "stream/control/quimbrel_module.h"
#include "test_support.h"
#include "tools/camsim/commands.h"
#include "tools/camsim/rtsp/rtsp_responder.h"
#include "tools/camsim/simulator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace streamtest {

using namespace std::chrono_literals;
using platform::automation::InvokeError;
using platform::automation::MemberKind;
using platform::automation::Variant;
using stream::control::CQuimbrelCtrl;

class QuimbrelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("KDM5U_HOME", home_.path().c_str(), 1);
        ::setenv("KDM5U_REGISTRY_USER", (home_.path() / "registry.ini").c_str(), 1);
        platform::paths::resetForTests();
        // Links the module, whose loading registers the control and its
        // four property pages.
        ASSERT_EQ(stream::control::moduleClasses().size(), 5u);
    }

    void TearDown() override
    {
        controls_.clear();
        responder.reset();
        sim.reset();
        ::unsetenv("KDM5U_REGISTRY_USER");
        ::unsetenv("KDM5U_HOME");
        platform::paths::resetForTests();
    }

    // Destroys the controls made so far (before the peers they talk to go).
    void destroyControls() { controls_.clear(); }

    CQuimbrelCtrl& makeControl()
    {
        auto object = platform::automation::ClassFactoryTable::instance().create(stream::control::kQuimbrelProgId);
        auto* control = dynamic_cast<CQuimbrelCtrl*>(object.get());
        if (!control) {
            ADD_FAILURE() << "QUIMBREL.QuimbrelCtrl.1 did not make a CQuimbrelCtrl";
            std::abort();
        }
        object.release();
        controls_.emplace_back(control);
        return *control;
    }

    // A simulated camera of `cameraType` reporting a capture size of
    // width x height and MPEG-4 frame-rate mode `rateMode`, with its RTSP
    // responder sending the same format.
    void startCamera(int cameraType = 11, int width = 320, int height = 240, int rateMode = 0)
    {
        camsim::SimulatorOptions options;
        options.startFlagSet = false;
        sim = std::make_unique<camsim::Simulator>(options);
        sim->updateState([&](camsim::CameraState& s) {
            s.identity = {12, static_cast<std::int16_t>(cameraType), 110};
            s.frameSize = {static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height)};
            s.mpeg4FramerateMode = static_cast<std::uint16_t>(rateMode);
        });
        // The keep-alive: answered with result 0.
        sim->addCommand(camsim::headerCommand(125, "keep_rtsp_session", 12,
                                              [](const camsim::Request&, camsim::CameraState&, camsim::Response& r) {
                                                  r.writer().i16(4, 0);
                                              }));
        ASSERT_TRUE(sim->start()) << sim->lastError();
        camsim::RtspResponderOptions rtsp;
        rtsp.sessionId = "A1b2-C3d4.session";  // not a number
        // The stream follows the simulated camera's settings at each SETUP.
        rtsp.formatSource = [camera = sim.get()] {
            camsim::StreamFormat format = camsim::streamFormatOf(camera->state());
            format.govFrames = 2;
            return format;
        };
        responder = std::make_unique<camsim::RtspResponder>(rtsp);
        ASSERT_TRUE(responder->start()) << responder->lastError();
    }

    // A control aimed at the simulated camera, its receive socket on a port
    // the system chooses.
    CQuimbrelCtrl& cameraControl()
    {
        CQuimbrelCtrl& control = makeControl();
        control.SetRemoteIPAddress(sim->address());
        control.SetCameraPort(sim->port());
        control.SetRtspPort(responder ? responder->port() : 1);
        control.SetRtpRecvPort(0);
        control.SetTimeout(200);
        control.rtspClient()->setCloseWaits(0ms, 0ms);
        return control;
    }

    int commandsReceived(int code) const
    {
        int n = 0;
        for (const camsim::LogEntry& e : sim->log())
            n += e.command == code ? 1 : 0;
        return n;
    }

    static int call(CQuimbrelCtrl& control, const char* name)
    {
        std::vector<Variant> args;
        Variant result;
        const InvokeError error = platform::automation::invoke(control, name, MemberKind::Method, args, result);
        EXPECT_EQ(error, InvokeError::None) << name;
        if (error != InvokeError::None || result.type() != platform::automation::VarType::I2)
            return -100000;
        return result.asI2();
    }

public:
    // Reached by the fault scripts of table-driven tests.
    std::unique_ptr<camsim::Simulator> sim;
    std::unique_ptr<camsim::RtspResponder> responder;

private:
    kdtest::TempDir home_;
    std::vector<std::unique_ptr<CQuimbrelCtrl>> controls_;
};

// Writes a test's bytes as the whole file.
inline void writeBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes)
{
    kdtest::writeFile(file, std::string(bytes.begin(), bytes.end()));
}

}  // namespace streamtest

#pragma once
// A camera control talking to a simulated camera of a chosen type, and calls
// through the automation layer as a host makes them.

#include "lumo_ctrl_fixture.h"
#include "tools/camsim/commands.h"
#include "tools/camsim/simulator.h"

#include <functional>
#include <initializer_list>
#include <map>
#include <mutex>
#include <memory>
#include <string>
#include <vector>

namespace lumotest {

// Camera types as the version reply reports them (type code, family).
inline camsim::Identity identityOfType(int cameraType)
{
    if (cameraType == 0)
        return {5, 0, 100};
    return {12, static_cast<std::int16_t>(cameraType), 110};
}

class CameraMethodTest : public LumoCtrlTest {
protected:
    void SetUp() override
    {
        LumoCtrlTest::SetUp();
        camsim::SimulatorOptions options;
        options.startFlagSet = false;
        sim = std::make_unique<camsim::Simulator>(options);
        ASSERT_TRUE(sim->start()) << sim->lastError();
    }

    void TearDown() override
    {
        LumoCtrlTest::TearDown();  // controls first: their channels close
        sim.reset();
    }

    // A control for the simulated camera, which now reports `cameraType`.
    lumo::CLumoCtrl& controlForType(int cameraType)
    {
        sim->updateState([&](camsim::CameraState& s) { s.identity = identityOfType(cameraType); });
        lumo::CLumoCtrl& control = makeControl();
        control.SetRemoteIPAddress(sim->address());
        control.SetCameraPort(sim->port());
        control.SetTimeout(200);
        return control;
    }

    // The commands the camera received, in order.
    std::vector<int> commandsSent() const
    {
        std::vector<int> codes;
        for (const camsim::LogEntry& e : sim->log())
            codes.push_back(e.command);
        return codes;
    }
    bool received(int command) const
    {
        for (int code : commandsSent())
            if (code == command)
                return true;
        return false;
    }

    // Calls a method by name through the dispatch table, as a host does;
    // `args` keeps the by-reference outputs. The status, or -1000 when the
    // call did not get through.
    static int call(lumo::CLumoCtrl& control, const char* name, std::vector<Variant>& args)
    {
        Variant result;
        const InvokeError error = platform::automation::invoke(control, name, MemberKind::Method, args, result);
        EXPECT_EQ(error, InvokeError::None) << name;
        if (error != InvokeError::None || result.type() != platform::automation::VarType::I2)
            return -1000;
        return result.asI2();
    }

    // The MPEG-4 parameter query (124), which the standard simulated camera
    // does not have: answers `word`, frame-rate mode `mode` and `bitrate`.
    void addMpeg4Query(std::int16_t word, std::uint16_t mode, std::uint16_t bitrate)
    {
        sim->addCommand(camsim::headerCommand(124, "get_mpeg4_param", 16,
            [=](const camsim::Request&, camsim::CameraState&, camsim::Response& r) {
                camsim::WireWriter w = r.writer();
                w.i16(4, word);
                w.u16(8, mode);
                w.u16(10, bitrate);
            }));
    }

    // The image-mode and MPEG-4 setting commands (121, 122, 123), which the
    // standard simulated camera does not have: each answers `word`; 121
    // reports `mode`. The last request of each is kept in `lastRequest`.
    void addImageModeCommands(std::int16_t word, std::uint16_t mode)
    {
        const struct {
            int code;
            const char* name;
            std::size_t length;
        } commands[] = {{121, "get_image_mode", 12}, {122, "set_image_mode", 14}, {123, "set_mpeg4_param", 20}};
        for (const auto& c : commands) {
            sim->addCommand(camsim::headerCommand(c.code, c.name, c.length,
                [=, this](const camsim::Request& request, camsim::CameraState&, camsim::Response& r) {
                    std::lock_guard lock(lastRequestMutex);
                    lastRequest[c.code].assign(request.bytes.begin(), request.bytes.end());
                    camsim::WireWriter w = r.writer();
                    w.i16(4, word);
                    if (c.code == 121)
                        w.u16(6, mode);
                }));
        }
    }

    // The multicast-mode query (625): answers `word` and `mode`.
    void addMulticastModeQuery(std::int16_t word, std::uint16_t mode)
    {
        sim->addCommand(camsim::headerCommand(625, "get_multicast_mode", 12,
            [=](const camsim::Request&, camsim::CameraState&, camsim::Response& r) {
                camsim::WireWriter w = r.writer();
                w.i16(4, word);
                w.u16(6, mode);
                w.u8(18, 0);
            }));
    }

    std::unique_ptr<camsim::Simulator> sim;
    std::vector<std::uint8_t> lastRequestOf(int code)
    {
        std::lock_guard lock(lastRequestMutex);
        return lastRequest[code];
    }

    std::mutex lastRequestMutex;
    std::map<int, std::vector<std::uint8_t>> lastRequest;
};

// Builds a 16-bit little-endian word list as bytes.
inline std::vector<std::uint8_t> wordsAsBytes(std::initializer_list<std::uint16_t> words)
{
    std::vector<std::uint8_t> bytes;
    for (std::uint16_t w : words) {
        bytes.push_back(static_cast<std::uint8_t>(w & 0xff));
        bytes.push_back(static_cast<std::uint8_t>(w >> 8));
    }
    return bytes;
}

inline std::uint16_t wordOf(const std::vector<std::uint8_t>& bytes, std::size_t index)
{
    return static_cast<std::uint16_t>(bytes[2 * index] | (bytes[2 * index + 1] << 8));
}

// A fault a test puts on the simulated camera: a command refused, or its
// replies dropped.
using Fault = std::function<void(camsim::Simulator&)>;

inline Fault refuse(int command)
{
    return [command](camsim::Simulator& s) { s.refuseCommand(command); };
}

inline Fault drop(int command)
{
    return [command](camsim::Simulator& s) { s.dropReplies(camsim::kAlways, command); };
}

}  // namespace lumotest

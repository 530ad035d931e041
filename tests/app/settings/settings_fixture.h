#pragma once
// Shared set-up for the settings dialogs' tests: a simulated camera of type
// 11 or 13 with the registers a case gives, the camera control Lumo1 of the
// (hidden) JPEG camera window aimed at it, a session that counts as
// connected, and the camera's requests decoded from the simulator's log:
// "R:=V" a register write, "R?" a register read, "rate:=S" a compression
// write (S the camera's scale factor), "rate?" its read, "default" the
// factory reset, "lens?" a read of the lens record and
// "lens:=speed,zoom,focus mode,focus,iris mode,iris" its write (levels in
// percent of the camera's 0..255).

#include "app/core/hosted_control.h"
#include "app/settings/frmSet_Quality_CCD.h"
#include "app/settings/frmSet_Quality_KD_M5.h"
#include "app/settings/settings_forms.h"
#include "session_fixture.h"
#include "tools/camsim/wire.h"

#include <QAbstractSlider>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace apptest {

// The scale factors the camera holds for compression levels 2 and 5.
inline constexpr std::uint16_t kScaleOfLevel2 = 36;
inline constexpr std::uint16_t kScaleOfLevel5 = 24;

class SettingsTest : public SessionTest {
public:
    using SessionTest::typed;

protected:
    using Registers = std::map<int, std::int16_t>;

    void SetUp() override
    {
        SessionTest::SetUp();
        app::settings::registerSettingsForms();
    }

    // A camera of `type` holding `registers` (others 0) at compression
    // level 2, and the session connected to it.
    void connectCamera(int type, const Registers& registers)
    {
        startCamera(type, [&](camsim::CameraState& st) {
            for (const auto& [reg, value] : registers)
                st.cameraInfo[static_cast<std::size_t>(reg)] = value;
            st.scaleFactor = kScaleOfLevel2;
        });
        writeCameraFile(1, "Gate");
        app::core::forms::get("frmCamW_P8");
        app::core::Lumo1()->put("RemoteIPAddress", std::string("127.0.0.1"));
        app::core::Lumo1()->put("Timeout", std::int32_t(200));
        app::core::SessionState& s = app::core::session();
        s.CurrentCamera = 1;
        s.CameraFilePath = QString::fromStdString((home / "lumo1.dat").string());
        s.CameraType = static_cast<std::int16_t>(type);
        s.CameraName = QStringLiteral("Gate");
        s.CameraIDSuffix = QStringLiteral("  [camsim]");
        s.Connected = true;
    }

    static const char* formOf(int type) { return type == 11 ? "frmSet_Quality_KD_M5" : "frmSet_Quality_CCD"; }

    // Opens the picture dialog of `type` as the picture menu does.
    app::settings::PictureDialog* openDialog(int type)
    {
        auto* dialog = app::core::forms::get<app::settings::PictureDialog>(QLatin1String(formOf(type)));
        if (dialog && app::core::forms::loaded(QLatin1String(formOf(type))) == dialog)
            dialog->show();
        return dialog;
    }

    bool loaded(int type) const { return app::core::forms::loaded(QLatin1String(formOf(type))) != nullptr; }

    // The picture requests the camera received since the log was cleared.
    std::vector<std::string> pictureRequests() const
    {
        std::vector<std::string> decoded;
        for (const camsim::LogEntry& entry : sim->log()) {
            const camsim::WireReader in(entry.bytes);
            switch (entry.command) {
            case camsim::code::kSetCameraInfo:
                decoded.push_back(std::to_string(in.u16(12)) + ":=" + std::to_string(in.i16(14)));
                break;
            case camsim::code::kGetCameraInfo: decoded.push_back(std::to_string(in.u16(12)) + "?"); break;
            case camsim::code::kSetScaleFactor: decoded.push_back("rate:=" + std::to_string(in.u16(12))); break;
            case camsim::code::kGetScaleFactor: decoded.push_back("rate?"); break;
            case camsim::code::kSetCcdDefault: decoded.push_back("default"); break;
            case camsim::code::kGetZfi: decoded.push_back("lens?"); break;
            case camsim::code::kSetZfi: {
                std::string words;
                for (std::size_t i = 0; i < 6; ++i) {
                    const int raw = in.u16(12 + 2 * i);
                    const bool level = i == 1 || i == 3 || i == 5;
                    words += (i ? "," : "") + std::to_string(level ? (raw * 100 + 127) / 255 : raw);
                }
                decoded.push_back("lens:=" + words);
                break;
            }
            default: break;
            }
        }
        return decoded;
    }

    // The camera answers nothing to reads (`silentReads`: Data -1), refuses
    // reads (`refusedReads`: Data -2) and answers nothing to writes of
    // `silentWrites`.
    void scriptRegisters(std::set<int> silentReads, std::set<int> refusedReads, std::set<int> silentWrites = {})
    {
        sim->addCommand(camsim::headerCommand(
            camsim::code::kGetCameraInfo, "get_camera_info", 14,
            [=](const camsim::Request& q, camsim::CameraState& s, camsim::Response& r) {
                const std::uint16_t item = q.reader().u16(12);
                if (silentReads.count(item)) {
                    r.silent = true;
                    return;
                }
                camsim::WireWriter w = r.writer();
                if (refusedReads.count(item) || item >= camsim::kCameraInfoItems) {
                    w.i16(camsim::kReplyResultOffset, 1);
                    return;
                }
                w.i16(4, 0);
                w.u16(6, item);
                w.i16(8, s.cameraInfo[item]);
            }));
        sim->addCommand(camsim::headerCommand(
            camsim::code::kSetCameraInfo, "set_camera_info", 16,
            [=](const camsim::Request& q, camsim::CameraState& s, camsim::Response& r) {
                const camsim::WireReader in = q.reader();
                const std::uint16_t item = in.u16(12);
                if (silentWrites.count(item)) {
                    r.silent = true;
                    return;
                }
                if (item < camsim::kCameraInfoItems)
                    s.cameraInfo[item] = in.i16(14);
                r.writer().i16(camsim::kReplyResultOffset, item < camsim::kCameraInfoItems ? 0 : 1);
            }));
    }

    std::int16_t cameraRegister(int reg) const { return sim->state().cameraInfo[static_cast<std::size_t>(reg)]; }
};

// Type 11 as the rows start unless they say otherwise: AGC, AWB, BLC and
// AES on, saturation 20 with the second gain 40, 1/60 s, centre area, DC
// iris level 0.
inline const std::map<int, std::int16_t> kType11 = {{5, 1},  {8, 1},  {9, 1},  {10, 1}, {20, 20}, {21, 40},
                                             {22, 60}, {23, 30}, {24, 24}, {25, 5}, {30, 150}};
inline const std::map<int, std::int16_t> kType13 = {{5, 1},  {8, 1},  {9, 1},  {20, 20}, {21, 40},
                                             {22, 60}, {23, 30}, {24, 24}, {25, 5}};

// A drag of `slider`'s thumb as the mouse makes it: the thumb pressed,
// moved through `steps` one after the other, released.
inline void dragThumb(QAbstractSlider* slider, const std::vector<int>& steps)
{
    slider->setSliderDown(true);
    for (int step : steps)
        slider->setSliderPosition(step);
    slider->setSliderDown(false);
}

inline std::map<int, std::int16_t> with(std::map<int, std::int16_t> registers, std::map<int, std::int16_t> changes)
{
    for (const auto& [reg, value] : changes)
        registers[reg] = value;
    return registers;
}

}  // namespace apptest

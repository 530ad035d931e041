// The windows that write a camera's settings belong to the camera they were
// opened for: when its session ends or another camera is chosen they close,
// and nothing they kept (what their Cancel writes back) reaches the camera
// connected next. Told from the second camera's decoded request log and its
// registers and table.

#include "settings_fixture.h"

#include "app/core/session_close.h"
#include "app/liveview/frmSet_PosTbl.h"

#include <QCheckBox>
#include <QPushButton>

namespace apptest {
namespace {

using app::core::session;
using app::liveview::frmSet_PosTbl;
using app::settings::PictureDialog;

constexpr int kType = 13;
const char* const kEditor = "frmSet_PosTbl";

// A ten-position table whose every pan and tilt is `value`.
std::array<std::uint8_t, camsim::kExMotorTableBytes> tableOf(std::uint8_t value)
{
    std::array<std::uint8_t, camsim::kExMotorTableBytes> table{};
    for (std::size_t entry = 0; entry < camsim::kExMotorTableRecords; ++entry) {
        table[entry * 20] = value;
        table[entry * 20 + 2] = value;
    }
    return table;
}

class CameraChange : public SettingsTest {
protected:
    // Camera A while camera B is `sim`.
    std::unique_ptr<camsim::Simulator> cameraA;

    void TearDown() override
    {
        SettingsTest::TearDown();
        cameraA.reset();
    }

    // A type-13 camera with `registers` and `table`, as `sim`.
    void startTypeThirteen(const Registers& registers, std::uint8_t table)
    {
        startCamera(kType, [&](camsim::CameraState& st) {
            for (const auto& [reg, value] : registers)
                st.cameraInfo[static_cast<std::size_t>(reg)] = value;
            st.scaleFactor = kScaleOfLevel2;
            st.exMotorTable = tableOf(table);
        });
    }

    // The writes among the camera's requests, by name, but the picture start
    // of the connect itself (the JPEG mode).
    static std::vector<std::string> writesIn(const camsim::Simulator& camera)
    {
        std::vector<std::string> writes;
        for (const camsim::LogEntry& entry : camera.log())
            if ((entry.commandName.starts_with("set_") || entry.commandName.starts_with("move_"))
                && entry.command != camsim::code::kSetJpegMode)
                writes.push_back(entry.commandName);
        return writes;
    }

    // Cancel of every camera window still open, as the operator would press it.
    void cancelWhatIsOpen()
    {
        if (auto* editor = app::core::forms::loaded<frmSet_PosTbl>(QLatin1String(kEditor)))
            editor->cmdCancel->click();
        if (auto* dialog = app::core::forms::loaded<PictureDialog>(QLatin1String(formOf(kType))))
            dialog->cmdCancel->click();
    }
};

TEST_F(CameraChange, TheEditorAndThePictureDialogGoWithTheirCameraAndNothingReachesTheNext)
{
    struct Case {
        const char* what;
        // Ends camera A's session before camera B is chosen (none: B is
        // chosen while A is connected).
        std::function<void()> endOfA;
    };
    const Case cases[] = {
        {"camera B chosen while A is connected", nullptr},
        {"A's live window closed first", [] { app::core::forms::loaded("frmCamW_P8")->close(); }},
        {"A's session closed first", [] { app::core::CloseCameraSession(app::core::kCloseOrdinary); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startTypeThirteen(kType13, 10);
        writeCameraFile(1, "Gate");
        writeCameraFile(2, "Yard");
        showMainWindow();
        choose(0);
        ASSERT_TRUE(session().Connected) << "camera A connects";

        // On camera A: a memorise in the editor and a picture change, so that
        // both would write back on Cancel.
        auto* editor = app::core::forms::get<frmSet_PosTbl>(QLatin1String(kEditor));
        ASSERT_NE(editor, nullptr);
        editor->show();
        editor->cmdMem[2]->click();
        ASSERT_TRUE(editor->m_Changed);
        PictureDialog* dialog = openDialog(kType);
        ASSERT_NE(dialog, nullptr);
        dialog->chk_AGC->click();
        ASSERT_EQ(cameraRegister(5), 0) << "camera A took the change";

        cameraA = std::move(sim);
        startTypeThirteen(with(kType13, {{5, 7}, {20, 33}}), 20);
        const camsim::CameraState bAsItWas = sim->state();
        cameraA->clearLog();
        if (c.endOfA) {
            c.endOfA();
            EXPECT_FALSE(session().Connected);
            EXPECT_EQ(app::core::forms::loaded(QLatin1String(kEditor)), nullptr) << "the editor closed";
            EXPECT_FALSE(loaded(kType)) << "the picture dialog closed";
        }
        choose(1);
        ASSERT_TRUE(session().Connected) << "camera B connects";
        ASSERT_TRUE(session().ConnectedCameraFile.endsWith(QLatin1String("lumo2.dat")));
        EXPECT_EQ(app::core::forms::loaded(QLatin1String(kEditor)), nullptr) << "the editor closed";
        EXPECT_FALSE(loaded(kType)) << "the picture dialog closed";
        cancelWhatIsOpen();

        EXPECT_EQ(writesIn(*sim), std::vector<std::string>{}) << "camera B gets no write";
        EXPECT_EQ(sim->state().exMotorTable, bAsItWas.exMotorTable);
        EXPECT_EQ(sim->state().cameraInfo, bAsItWas.cameraInfo);
        EXPECT_EQ(sim->state().lens, bAsItWas.lens);
        EXPECT_EQ(writesIn(*cameraA), std::vector<std::string>{}) << "nor camera A after its session";
        TearDown();
        SetUp();
    }
}

}  // namespace
}  // namespace apptest

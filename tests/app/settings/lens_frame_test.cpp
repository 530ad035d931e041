// The lens frame in a CMOS host dialog against a simulated type-3 camera:
// filled while its dialog is hidden it sends nothing; once shown, its
// procedures send the session's shared lens state (automatic iris level
// 97, the shared zoom speed), in the newer dialog only when the mouse is
// released on a slider. The simulator's lens record is checked in its own
// words.

#include "app/core/session_state.h"
#include "app/settings/lens_frame.h"
#include "settings_fixture.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QSlider>
#include <QTest>

namespace apptest {
namespace {

using app::core::session;
using app::settings::LensFrame;
using app::settings::LensHost;

class CmosLensFrame : public SettingsTest {
protected:
    // A host dialog holding the frame, not on screen yet.
    LensFrame* host(LensHost kind)
    {
        dialog_ = std::make_unique<QWidget>(nullptr, Qt::Dialog);
        auto* fraLens = new QGroupBox(dialog_.get());
        fraLens->setObjectName("fraLens");
        fraLens->setGeometry(0, 0, 260, 180);
        return new LensFrame(fraLens, kind);
    }
    void showHost() { dialog_->show(); }

    std::vector<std::string> lensWrites() const
    {
        std::vector<std::string> writes;
        for (const std::string& r : pictureRequests())
            if (r.rfind("lens:=", 0) == 0)
                writes.push_back(r);
        return writes;
    }

    void TearDown() override
    {
        dialog_.reset();
        SettingsTest::TearDown();
    }

private:
    std::unique_ptr<QWidget> dialog_;
};

// Zoom raw 120, focus automatic at raw 102 (40 %), iris automatic (manual
// level raw 51, 20 %).
const std::array<std::uint16_t, 7> kLens = {0, 120, 0, 102, 0, 128, 51};

TEST_F(CmosLensFrame, FilledWhileHiddenItSendsNothingAndSetsTheSharedState)
{
    for (LensHost kind : {LensHost::Cmos, LensHost::CmosOnRelease}) {
        connectCamera(3, {});
        sim->updateState([](camsim::CameraState& st) { st.lens = kLens; });
        sim->clearLog();
        LensFrame* frame = host(kind);
        frame->fillShared();
        frame->chk_AutoIris->setChecked(false);  // still hidden
        frame->sldZoom->setValue(90);
        EXPECT_EQ(lensWrites(), std::vector<std::string>{});
        EXPECT_EQ(sim->state().lens, kLens);
        const app::core::SessionState& s = session();
        EXPECT_EQ(s.FocusLevel, 40);
        EXPECT_EQ(s.PresetHighNibble, 15);
        EXPECT_EQ(s.PresetLowNibble, 8);
        EXPECT_TRUE(frame->chk_AutoFocus->isChecked());
        EXPECT_FALSE(frame->sldFocus->isVisibleTo(frame->sldFocus->window()));
        TearDown();
        SetUp();
    }
}

TEST_F(CmosLensFrame, UncheckingAutoIrisSendsTheManualIrisOnceWithLevel97Beside)
{
    connectCamera(3, {});
    sim->updateState([](camsim::CameraState& st) { st.lens = kLens; });
    LensFrame* frame = host(LensHost::Cmos);
    frame->fillShared();
    ASSERT_TRUE(frame->chk_AutoIris->isChecked());
    showHost();
    sim->clearLog();
    frame->chk_AutoIris->click();
    EXPECT_EQ(lensWrites().size(), 1u) << "one SetIrisLevel";
    EXPECT_EQ(session().IrisMode, 1);
    EXPECT_EQ(session().IrisLevel, 20);
    EXPECT_TRUE(frame->sldIris->isVisible());
    EXPECT_EQ(frame->sldIris->value(), 20);
    EXPECT_EQ(sim->state().lens[camsim::kLensIrisMode], 1);
    EXPECT_EQ(sim->state().lens[camsim::kLensIrisManual], 51) << "the manual level, 20 %";
}

TEST_F(CmosLensFrame, TheZoomSlidersRightEndSendsPosition100AtTheSharedSpeed)
{
    struct Case {
        LensHost kind;
        bool byMouse;
    } const cases[] = {{LensHost::Cmos, false}, {LensHost::CmosOnRelease, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.byMouse ? "the newer dialog, by a mouse release" : "the older dialog, on the change");
        connectCamera(3, {});
        sim->updateState([](camsim::CameraState& st) { st.lens = kLens; });
        LensFrame* frame = host(c.kind);
        frame->fillShared();
        showHost();
        session().ZoomSpeed = 1;
        sim->clearLog();
        frame->sldZoom->setValue(100);
        if (c.byMouse) {
            EXPECT_EQ(lensWrites(), std::vector<std::string>{}) << "a value set by code sends nothing";
            QSlider* slider = frame->sldZoom;
            QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() - 2, slider->height() / 2));
        }
        EXPECT_EQ(lensWrites().size(), 1u);
        EXPECT_EQ(session().ZoomPos, 100);
        EXPECT_EQ(sim->state().lens[camsim::kLensSpeed], 1);
        EXPECT_EQ(sim->state().lens[camsim::kLensZoom], 234) << "a type-3 lens's right end";
        TearDown();
        SetUp();
    }
}

}  // namespace
}  // namespace apptest

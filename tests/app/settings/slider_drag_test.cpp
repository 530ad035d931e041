// Drags of the settings dialogs' sliders against a simulated camera, each a
// sequence of slider events (thumb pressed, moved step by step, released):
// a slider whose value change sends writes once, at the end of the drag;
// the compression slider of the type-11 and type-13 dialogs, whose drag
// handler sends, writes the level under the thumb at each step. Checked on
// the simulator's decoded request log.

#include "app/core/session_state.h"
#include "app/settings/cmos_dialog.h"
#include "app/settings/frmSet_Quality_P8.h"
#include "app/settings/picture_registers.h"
#include "settings_fixture.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QSlider>

#include <algorithm>

namespace apptest {
namespace {

using app::core::session;
using app::settings::CmosDialog;
using app::settings::PictureDialog;

// Zoom 20 %, focus and iris manual at 40 % and 80 %.
const std::array<std::uint16_t, 7> kDragLens = {0, 51, 1, 102, 1, 51, 204};
// A CMOS camera's picture: saturation 64 (25 %), the rest as found.
const std::map<int, std::int16_t> kDragCmosPicture = {{0, 0},   {1, 1},   {2, 0},   {5, 1},   {12, 30}, {13, 100},
                                                      {14, 64}, {15, 200}, {16, 70}, {18, 55}, {19, 128}};

class SliderDrag : public SettingsTest {
public:
    // The writes the camera received since the log was cleared (the reads
    // a lens write makes first left out).
    std::vector<std::string> writes() const
    {
        std::vector<std::string> all = pictureRequests();
        all.erase(std::remove_if(all.begin(), all.end(), [](const std::string& r) { return r.back() == '?'; }),
                  all.end());
        return all;
    }

    PictureDialog* openPicture(int type, const Registers& registers)
    {
        connectCamera(type, registers);
        sim->updateState([](camsim::CameraState& st) { st.lens = kDragLens; });
        return openDialog(type);
    }

    CmosDialog* openCmos(const char* form, int type)
    {
        connectCamera(type, kDragCmosPicture);
        sim->updateState([](camsim::CameraState& st) { st.lens = kDragLens; });
        app::core::Lumo1()->put("CameraPort", std::int32_t(sim->port()));
        session().FirmwareVersion = 40;
        auto* dialog = app::core::forms::get<CmosDialog>(QLatin1String(form));
        if (dialog)
            dialog->show();
        return dialog;
    }

    app::settings::frmSet_Quality_P8* openType20()
    {
        connectCamera(20, {{14, 128}, {13, 128}});
        auto* dialog = app::core::forms::get<app::settings::frmSet_Quality_P8>(QStringLiteral("frmSet_Quality_P8"));
        if (dialog)
            dialog->show();
        return dialog;
    }
};

TEST_F(SliderDrag, ASliderThatSendsOnItsValueChangeWritesOnceAtTheEndOfADrag)
{
    struct Case {
        const char* what;
        // Connects, opens the dialog and gives the slider to drag.
        std::function<QAbstractSlider*(SliderDrag&)> open;
        std::vector<int> steps;
        std::vector<std::string> writes;
    };
    const std::string dcIris3 = "30:=" + std::to_string(app::settings::dcIrisValue(3));
    const Case cases[] = {
        {"type 11, white balance bar 30 to 36",
         [](SliderDrag& t) { return t.openPicture(11, with(kType11, {{8, 0}}))->HScrollQuality[2]; },
         {31, 32, 33, 34, 35, 36},
         {"23:=36"}},
        {"type 11, saturation bar 20 to 23",
         [](SliderDrag& t) { return t.openPicture(11, kType11)->HScrollQuality[0]; },
         {21, 22, 23},
         {"20:=23", "21:=23", "21:=20"}},
        {"type 11, DC iris 0 to 3", [](SliderDrag& t) { return t.openPicture(11, kType11)->sldDCIris; }, {1, 2, 3},
         {dcIris3}},
        {"type 13, zoom 20 to 30", [](SliderDrag& t) { return t.openPicture(13, kType13)->lens->sldZoom; },
         {22, 24, 26, 28, 30},
         {"lens:=0,30,1,40,1,80"}},
        {"type 13, focus 40 to 45", [](SliderDrag& t) { return t.openPicture(13, kType13)->lens->sldFocus; },
         {41, 42, 43, 44, 45},
         {"lens:=0,20,1,45,1,80"}},
        {"type 13, iris 80 to 70", [](SliderDrag& t) { return t.openPicture(13, kType13)->lens->sldIris; },
         {78, 75, 72, 70},
         {"lens:=0,20,1,40,1,70"}},
        {"type 20, row 0 at 50 to 60", [](SliderDrag& t) { return t.openType20()->sldQuality[0]; },
         {52, 54, 56, 58, 60},
         {"14:=153"}},
        {"type 20, compression 2 to 4", [](SliderDrag& t) { return t.openType20()->sldCompRate; }, {3, 4},
         {"rate:=22"}},
        {"older CMOS dialog, saturation 25 to 35",
         [](SliderDrag& t) { return t.openCmos("frmQuality", 1)->Slider1[2]; },
         {27, 30, 33, 35},
         {"14:=89"}},
        {"newer CMOS dialog, saturation 25 to 35",
         [](SliderDrag& t) { return t.openCmos("frmQualityNew", 1)->Slider1[2]; },
         {27, 30, 33, 35},
         {"14:=89"}},
        {"newer CMOS dialog, compression 2 to 4",
         [](SliderDrag& t) { return t.openCmos("frmQualityNew", 1)->Slider2; },
         {3, 4},
         {"rate:=22"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QAbstractSlider* slider = c.open(*this);
        ASSERT_NE(slider, nullptr);
        ASSERT_TRUE(slider->isVisible());
        sim->clearLog();
        dragThumb(slider, c.steps);
        EXPECT_EQ(writes(), c.writes);
        EXPECT_EQ(slider->value(), c.steps.back());
        TearDown();
        SetUp();
    }
}

TEST_F(SliderDrag, TheOlderCmosDialogsLensSliderWritesOnceAtTheEndOfADrag)
{
    CmosDialog* dialog = openCmos("frmQuality", 3);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->lens->sldFocus->isVisible()) << "the focus is manual";
    sim->clearLog();
    dragThumb(dialog->lens->sldFocus, {42, 44, 46, 48, 50});
    ASSERT_EQ(writes().size(), 1u);
    EXPECT_EQ(session().FocusLevel, 50);
    EXPECT_EQ(sim->state().lens[camsim::kLensFocusMode], 1);
}

TEST_F(SliderDrag, TheCompressionSliderSendsTheLevelUnderTheThumbAtEachStep)
{
    for (int type : {11, 13}) {
        SCOPED_TRACE(type);
        connectCamera(type, type == 11 ? kType11 : kType13);
        sim->updateState([](camsim::CameraState& st) { st.scaleFactor = 8; });  // level 7
        PictureDialog* d = openDialog(type);
        ASSERT_NE(d, nullptr);
        ASSERT_EQ(d->sldCompRate->value(), 7);
        sim->clearLog();
        dragThumb(d->sldCompRate, {6, 5, 4});
        // Levels 6, 5 and 4 are the camera's scale factors 5, 24 and 22.
        EXPECT_EQ(pictureRequests(), (std::vector<std::string>{"rate:=5", "rate:=24", "rate:=22"}));
        EXPECT_EQ(sim->state().scaleFactor, 22) << "the camera ends at the level shown";
        EXPECT_EQ(d->sldCompRate->value(), 4);
        EXPECT_EQ(d->Text1->text(), "4");
        EXPECT_EQ(d->txtRate->text(), "21");
        EXPECT_EQ(d->variables().rateMark, 1);
        TearDown();
        SetUp();
    }
}

}  // namespace
}  // namespace apptest

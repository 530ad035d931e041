// The picture controls of the type-11 and type-13 dialogs against a
// simulated camera: each row opens the dialog on the row's registers, acts
// as the user would (clicks, picks, slider moves, keys typed into the
// number boxes) and compares the camera's decoded requests, in order, and
// the controls' state afterwards.

#include "settings_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QTest>

namespace apptest {
namespace {

using app::core::session;
using app::settings::PictureDialog;

// Drives the controls of an open picture dialog and compares the camera's decoded request log with
// an expected list. The main test walks a table: a row connects a camera with its registers, opens
// the dialog, clears the log, runs its action, compares the requests and then looks at the
// controls. TearDown and SetUp run between rows, so a row starts over. Row actions capture nothing
// and reach the camera through the shared rowCamera pointer, which is set before the action runs.
class PictureControls : public SettingsTest {};

// The camera of the row that runs, for rows that clear its log midway.
camsim::Simulator* rowCamera = nullptr;

// Types into `box` as the user does: the box takes the focus, its text is
// selected, then the keys go through its key filter.
void typeInto(QLineEdit* box, const char* keys)
{
    box->setFocus();
    // With the old text selected, the first accepted key replaces it instead of being added to it:
    // over a shown 20, typing 6 gives 6, not 206.
    box->selectAll();
    QTest::keyClicks(box, QLatin1String(keys));
}

TEST_F(PictureControls, EachControlSendsItsRegistersAtOnceInOrder)
{
    // The requests are the whole log left when the action ends, with reads written as 23? and
    // writes as 8:=0, so an extra or swapped request fails the row as surely as a missing one.
    struct Case {
        const char* what;
        int type;
        std::map<int, std::int16_t> registers;
        std::function<void(PictureDialog&)> act;
        std::vector<std::string> requests;
        std::function<void(PictureDialog&)> check;
    };
    const Case cases[] = {
        {"AGC off with BLC and AES on: BLC, then AES, then AGC", 11, kType11,
         [](PictureDialog& d) { d.chk_AGC->click(); }, {"9:=0", "10:=0", "5:=0"},
         [](PictureDialog& d) {
             for (QCheckBox* box : {d.chk_BLC, d.chk_AES}) {
                 EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();
                 EXPECT_FALSE(box->isEnabled()) << box->objectName().toStdString();
             }
         }},
        {"type 13: AGC off clears AES without a write of its own", 13, kType13,
         [](PictureDialog& d) {
             // Checked by code so that AGC has something to clear. Register 10 is absent from the
             // expected list, so neither this call nor the clearing may send it.
             d.chk_AES->setChecked(true);
             d.chk_AGC->click();
         },
         {"9:=0", "5:=0"},
         [](PictureDialog& d) {
             EXPECT_FALSE(d.chk_AES->isChecked());
             EXPECT_FALSE(d.chk_AES->isEnabled());
         }},
        {"AGC on at 1/100 s: BLC available, AES only after 1/60 s", 11, with(kType11, {{5, 0}, {22, 100}, {10, 0}}),
         [](PictureDialog& d) {
             d.chk_AGC->click();
             EXPECT_TRUE(d.chk_BLC->isEnabled());
             EXPECT_FALSE(d.chk_AES->isEnabled());
             d.Op60->click();
         },
         {"5:=1", "22:=60"}, [](PictureDialog& d) { EXPECT_TRUE(d.chk_AES->isEnabled()); }},
        {"1/100 s with AES on: shutter, then AES off", 11, kType11, [](PictureDialog& d) { d.Op100->click(); },
         {"22:=100", "10:=0"},
         [](PictureDialog& d) {
             EXPECT_FALSE(d.chk_AES->isChecked());
             EXPECT_FALSE(d.chk_AES->isEnabled());
         }},
        {"BLC area upside down: top 2, left 4, centre 5", 11, kType11,
         [](PictureDialog& d) {
             // The flag is turned after the opening, so entries must be translated when picked:
             // indexes 0, 2 and 4 send 2, 4 and 5, where an upright picture sends index plus one.
             // The signal is emitted by hand because setting the index from code does not raise
             // activated.
             session().UpsideDown = true;
             for (int index : {0, 2, 4})
                 emit d.ImageCombo1->activated(index);
         },
         {"25:=2", "25:=4", "25:=5"}, {}},
        {"BLC area upright: the entry is the area", 13, kType13,
         [](PictureDialog& d) {
             for (int index : {0, 3})
                 emit d.ImageCombo1->activated(index);
         },
         {"25:=1", "25:=4"}, {}},
        {"saturation 30 with the second gain at 40: 20, 21, then 21 takes 20's value found", 11, kType11,
         [](PictureDialog& d) {
             d.HScrollQuality[1]->setValue(40);
             EXPECT_EQ(d.txtQuality[1]->text(), "40");
             // Drops whatever the move to 40 sent. The second gain then follows the saturation to
             // 30 and ends at 20, the saturation found at opening, not at the 40 set here.
             rowCamera->clearLog();
             d.HScrollQuality[0]->setValue(30);
         },
         {"20:=30", "21:=30", "21:=20"},
         [](PictureDialog& d) {
             EXPECT_EQ(d.txtQuality[0]->text(), "30");
             EXPECT_EQ(d.txtQuality[1]->text(), "20");
         }},
        {"60 in the saturation box: beyond its slider, nothing sent, the text stays", 11, kType11,
         [](PictureDialog& d) {
             d.txtQuality[0]->setText("60");
             d.txtQuality_LostFocus(0);
         },
         {},
         [](PictureDialog& d) {
             EXPECT_EQ(d.txtQuality[0]->text(), "60");
             EXPECT_EQ(d.HScrollQuality[0]->value(), 20);
         }},
        {"typed 6, x, 0: the letter is dropped, 6 goes out, 60 does not; the second gain takes 20's value found",
         11, kType11, [](PictureDialog& d) { typeInto(d.txtQuality[0], "6x0"); }, {"20:=6", "21:=6", "21:=20"},
         [](PictureDialog& d) {
             // The box and its bar differ here: 6 was in range and moved the bar, then the 0 made
             // 60, beyond the bar's end, so the bar and the camera stay at 6.
             EXPECT_EQ(d.txtQuality[0]->text(), "60");
             EXPECT_EQ(d.HScrollQuality[0]->value(), 6);
         }},
        {"an emptied level box sends 0 and shows it", 11, with(kType11, {{8, 0}}),
         [](PictureDialog& d) {
             // Register 8 is 0 in this row because with automatic white balance on the level boxes
             // are emptied and disabled and would take no keys.
             d.txtQuality[2]->setFocus();
             d.txtQuality[2]->selectAll();
             QTest::keyClick(d.txtQuality[2], Qt::Key_Backspace);
         },
         {"23:=0"}, [](PictureDialog& d) { EXPECT_EQ(d.txtQuality[2]->text(), "0"); }},
        {"numbers too large for 16 bits are out of range, never wrapped", 11, with(kType11, {{8, 0}}),
         [](PictureDialog& d) {
             d.txtQuality[2]->setText("65586");  // 50 when wrapped
             d.txtQuality[3]->setText("99999999999");
             d.txtDCIris->setText("65541");       // 5 when wrapped
             // Wrapped to 16 bits this would be -5, a level the slider accepts, as the row that
             // types -12 shows.
             d.txtDCIris->setText("-65541");
             d.Text1->setText("65538");           // 2 when wrapped
         },
         {},
         [](PictureDialog& d) {
             EXPECT_EQ(d.HScrollQuality[2]->value(), 30);
             EXPECT_EQ(d.HScrollQuality[3]->value(), 24);
             EXPECT_EQ(d.txtQuality[2]->text(), "65586");
         }},
        {"- in the DC-iris box at level 5: level 0, 150 sent", 11, with(kType11, {{30, 160}}),
         [](PictureDialog& d) {
             // Level 0 is register value 150 and level 5 is 160, but the steps are not even
             // throughout: -1 is 148 while -12 is 132, not the 126 that two per level would give.
             EXPECT_EQ(d.sldDCIris->value(), 5);
             typeInto(d.txtDCIris, "-");
         },
         {"30:=150"},
         [](PictureDialog& d) {
             EXPECT_EQ(d.sldDCIris->value(), 0);
             EXPECT_EQ(d.txtDCIris->text(), "0");
         }},
        {"DC-iris box: -12 typed goes out level by level, a letter is dropped", 11, kType11,
         [](PictureDialog& d) { typeInto(d.txtDCIris, "-1a2"); }, {"30:=148", "30:=132"},
         [](PictureDialog& d) { EXPECT_EQ(d.sldDCIris->value(), -12); }},
        {"compression 2 to 5: the scroll bar 11 to 23, one rate write", 11, kType11,
         [](PictureDialog& d) {
             // Level 2 is position 11 and level 5 position 23, four positions a level. The slider,
             // the scroll bar and both boxes follow, and the single rate write shows that these
             // follow-up changes do not send again.
             EXPECT_EQ(d.HScroll1->value(), 11);
             d.sldCompRate->setValue(5);
         },
         {"rate:=" + std::to_string(kScaleOfLevel5)},
         [](PictureDialog& d) {
             EXPECT_EQ(d.HScroll1->value(), 23);
             EXPECT_EQ(d.Text1->text(), "5");
             EXPECT_EQ(d.txtRate->text(), "23");
             EXPECT_EQ(d.variables().rateMark, 1);
         }},
        {"AWB off on type 11: register 8, then 23 and 24 read, a level that moves its slider sent back", 11,
         kType11,
         [](PictureDialog& d) {
             // Changed behind the dialog's back after opening: register 23 now reads 35 against a
             // bar at 30, so the bar moves and 35 goes back. Register 24 still matches its bar,
             // and no write follows.
             rowCamera->updateState([](camsim::CameraState& st) { st.cameraInfo[23] = 35; });
             d.chk_AWB->click();
         },
         {"8:=0", "23?", "23:=35", "24?"},
         [](PictureDialog& d) {
             EXPECT_TRUE(d.HScrollQuality[2]->isVisibleTo(&d));
             EXPECT_EQ(d.txtQuality[3]->text(), "24");
             EXPECT_TRUE(d.txtQuality[3]->isEnabled());
         }},
        {"AWB off on type 13: the levels shown as found (their sliders already there), then register 8", 13,
         kType13, [](PictureDialog& d) { d.chk_AWB->click(); }, {"8:=0"},
         [](PictureDialog& d) { EXPECT_EQ(d.txtQuality[2]->text(), "30"); }},
        {"AWB on: the levels hidden, emptied and disabled, only register 8", 11, with(kType11, {{8, 0}}),
         [](PictureDialog& d) { d.chk_AWB->click(); }, {"8:=1"},
         [](PictureDialog& d) {
             EXPECT_FALSE(d.HScrollQuality[3]->isVisibleTo(&d));
             EXPECT_EQ(d.txtQuality[3]->text(), "");
             EXPECT_FALSE(d.txtQuality[3]->isEnabled());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        connectCamera(c.type, c.registers);
        rowCamera = sim.get();
        PictureDialog* dialog = openDialog(c.type);
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(dialog->cmdCancel->isEnabled());
        EXPECT_TRUE(dialog->fraRate->isEnabled()) << "the opening read everything";
        EXPECT_FALSE(dialog->cmdOk->isEnabled());
        sim->clearLog();
        prompts.clear();
        c.act(*dialog);
        EXPECT_EQ(pictureRequests(), c.requests);
        // Rows without a check hold an empty function, and calling one would throw.
        if (c.check)
            c.check(*dialog);
        EXPECT_TRUE(messages().empty());
        // Ending the row with SetUp keeps the pairs even: the framework runs its own TearDown
        // after the test body.
        TearDown();
        SetUp();
    }
}

TEST_F(PictureControls, TheRateFoundAtOpeningIsWhereTheCompressionMovesFrom)
{
    // Opened at level 5, moved to level 2 (position 11, where the scroll
    // bar rests before any opening): the camera is told.
    connectCamera(11, kType11);
    // Set before the opening, so that the dialog learns level 5 from its own rate read.
    sim->updateState([](camsim::CameraState& st) { st.scaleFactor = kScaleOfLevel5; });
    PictureDialog* d = openDialog(11);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->HScroll1->value(), 23);
    EXPECT_EQ(d->txtRate->text(), "23");
    sim->clearLog();
    d->sldCompRate->setValue(2);
    EXPECT_EQ(pictureRequests(), std::vector<std::string>{"rate:=" + std::to_string(kScaleOfLevel2)});
    EXPECT_EQ(sim->state().scaleFactor, kScaleOfLevel2);
}

}  // namespace
}  // namespace apptest

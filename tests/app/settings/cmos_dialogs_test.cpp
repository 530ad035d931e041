// The CMOS picture dialogs frmQualityNew and frmQuality against a simulated
// camera of types 0 to 3: the reads of the opening, Default and Cancel,
// each compared with the camera's decoded requests in order; the picture
// controls' writes; the failures that end the session without a message.

#include "app/core/session_state.h"
#include "app/core/twips.h"
#include "app/settings/cmos_dialog.h"
#include "settings_fixture.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <algorithm>

namespace apptest {
namespace {

using app::core::session;
using app::settings::CmosDialog;

using Requests = std::vector<std::string>;

// Drives both dialogs through one type, CmosDialog, and compares the camera's log as text, where
// "14?" is a read of register 14, "14:=128" a write and "rate" the compression. connect prepares
// camera and session, open creates the dialog, which does its reads while being created, and
// registerRequests returns what was sent. Where clearLog is called decides which phase a
// comparison covers. Registers run to 255 while the sliders and boxes show percent, so 100 is
// shown as 39 and a typed 60 is sent as 153.
class CmosDialogs : public SettingsTest {
protected:
    // A camera of `type` with firmware `firmware` (tenths) holding
    // `registers`, at compression level 2, the session connected to it.
    void connect(int type, int firmware, const Registers& registers)
    {
        connectCamera(type, registers);
        app::core::Lumo1()->put("CameraPort", std::int32_t(sim->port()));
        // Set after connecting and before a dialog opens, because the opening chooses its reads by
        // it. With type 3, 21 (2.1) makes the newer dialog read register 4, while 20 (2.0) makes
        // it read 1 and 19 instead.
        session().FirmwareVersion = static_cast<std::int16_t>(firmware);
    }

    // Opens `form` as the picture menu does; nullptr when its opening
    // ended it.
    CmosDialog* open(const char* form)
    {
        // Getting the form already runs the opening reads, so a camera that fails to answer shows
        // up as aborted before the dialog is ever shown.
        auto* dialog = app::core::forms::get<CmosDialog>(QLatin1String(form));
        if (!dialog || dialog->aborted())
            return nullptr;
        dialog->show();
        return dialog;
    }

    // The requests without the lens frame's.
    Requests registerRequests() const
    {
        // The lens frame adds requests of its own on a type 3 camera. They are taken out with the
        // order of the rest kept, so the expected lists can be compared exactly; rfind from
        // position 0 matches at the start of the text alone.
        Requests all = pictureRequests();
        all.erase(std::remove_if(all.begin(), all.end(), [](const std::string& r) { return r.rfind("lens", 0) == 0; }),
                  all.end());
        return all;
    }
    int lensRequests() const
    {
        const Requests all = pictureRequests();
        return static_cast<int>(
            std::count_if(all.begin(), all.end(), [](const std::string& r) { return r.rfind("lens", 0) == 0; }));
    }

    // The session ended (the abort tail): no camera, the dialog gone, and
    // no numbered message or message box shown.
    void expectSessionEnded(const char* form)
    {
        // Qt carries out deleteLater through a posted event. Delivering those events here lets a
        // dialog that is waiting for deletion disappear before the form is looked up.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(app::core::forms::loaded(QLatin1String(form)), nullptr);
        EXPECT_EQ(session().CurrentCamera, 0);
        // Looks at everything in prompts, so a caller has to clear the list after connecting, or
        // an earlier message would count against the dialog.
        EXPECT_TRUE(std::none_of(prompts.begin(), prompts.end(), [](const Prompt& p) {
            return p.kind == platform::presenter::PromptKind::Message;
        }));
    }
};

// A type-3 camera's picture as most rows start: brightness manual at 100,
// gain on with the second gain, exposure automatic, saturation 64, white
// balance 200, Full Auto off, the older dialog's levels.
const std::map<int, std::int16_t> kPicture = {{0, 0},   {1, 1},  {2, 0},  {4, 1},   {5, 1},   {12, 30},
                                              {13, 100}, {14, 64}, {15, 200}, {16, 70}, {18, 55}, {19, 128}};

TEST_F(CmosDialogs, OpeningReadsInEachTwinsOrderAndSizesTheDialog)
{
    struct Case {
        const char* what;
        const char* form;
        int type;
        int firmware;
        std::map<int, std::int16_t> registers;
        Requests requests;
        // Twips, not pixels; the check takes 375 off for the title bar and borders. For 6825 that
        // leaves 6450, which is 430 pixels at 15 twips a pixel.
        int heightTwips;  // outside: title bar and borders included
        std::function<void(CmosDialog&)> check;
    };
    const Case cases[] = {
        {"newer, type 3, 2.1 (variant A): register 4 read, the second gain box checked", "frmQualityNew", 3, 21,
         kPicture, {"2?", "13?", "5?", "4?", "14?", "15?", "rate?"}, 6825,
         [](CmosDialog& d) {
             // Register 4 holds 1, so the second gain box is checked and the first is not,
             // although register 5 is 1 as well. Slider 6 shows register 13: 100 of 255 is 39.2,
             // shown as 39.
             EXPECT_TRUE(d.Check4->isChecked());
             EXPECT_FALSE(d.Check3->isChecked());
             EXPECT_EQ(d.Slider1[6]->value(), 39);
             EXPECT_EQ(d.txtColorV[6]->text(), "39");
             EXPECT_FALSE(d.Slider1[1]->isEnabled());  // type 3: the exposure row
         }},
        {"newer, type 3, 2.0 (variant B): registers 1 and 19 in place of 4", "frmQualityNew", 3, 20,
         with(kPicture, {{1, 0}}), {"2?", "13?", "5?", "1?", "19?", "14?", "15?", "rate?"}, 6825,
         [](CmosDialog& d) {
             // Without register 4, the 1 in register 5 checks the first gain box. Register 1 is 0,
             // so automatic exposure is off and slider 1 shows register 19: 128 of 255 is 50.
             EXPECT_TRUE(d.Check3->isChecked());
             EXPECT_FALSE(d.Check2_2->isChecked());
             EXPECT_EQ(d.Slider1[1]->value(), 50);
         }},
        {"newer, type 0, 4.0: no lens, the second gain box hidden", "frmQualityNew", 0, 40,
         with(kPicture, {{2, 1}}), {"2?", "13?", "5?", "1?", "19?", "14?", "15?", "rate?"}, 4415,
         [](CmosDialog& d) {
             EXPECT_FALSE(d.Check4->isVisibleTo(&d));
             EXPECT_FALSE(d.fraLens->isVisibleTo(&d));
             EXPECT_TRUE(d.Check2_3->isChecked());
             // Register 2 is 1 here, automatic brightness, and that hides the brightness row.
             // Saturation 64 is shown as 25 and white balance 200 as 78.
             EXPECT_FALSE(d.Slider1[6]->isVisibleTo(&d));
             EXPECT_EQ(d.Slider1[2]->value(), 25);
             EXPECT_EQ(d.txtColorV[3]->text(), "78");
         }},
        {"newer, type 2, 3.9: the rate read shown", "frmQualityNew", 2, 39, kPicture,
         {"2?", "13?", "5?", "1?", "19?", "14?", "15?", "rate?", "rate:=24"}, 4415,
         [](CmosDialog& d) {
             EXPECT_EQ(d.Slider2->value(), 5);
             EXPECT_EQ(d.txtComp->text(), "5");
         }},
        {"older, type 3, 1.9: registers, lens, rate; the exposure row hidden", "frmQuality", 3, 19, kPicture,
         {"0?", "12?", "13?", "16?", "14?", "15?", "18?", "19?", "rate?"}, 7800,
         [](CmosDialog& d) {
             EXPECT_FALSE(d.Check1->isChecked());
             EXPECT_FALSE(d.Slider1[1]->isVisibleTo(&d));
             // Register 16 holds 70, which is 27.45 percent and shown as 27; register 12 holds 30,
             // which is 11.76 and shown as 12. The display rounds to the nearest number and does
             // not cut off.
             EXPECT_EQ(d.Slider1[5]->value(), 27);
             EXPECT_EQ(d.txtColorV[0]->text(), "12");
         }},
        {"older, type 1, Full Auto on, register 13 out of range shows 0", "frmQuality", 1, 39,
         with(kPicture, {{0, 1}, {13, 300}}), {"0?", "12?", "13?", "16?", "14?", "15?", "18?", "19?", "rate?"},
         5370,
         [](CmosDialog& d) {
             EXPECT_TRUE(d.Check1->isChecked());
             // With Full Auto on, the rows it governs are disabled while saturation stays usable.
             // Register 13 holds 300, beyond 255, and its slider falls back to 0.
             EXPECT_FALSE(d.Slider1[5]->isEnabled());
             EXPECT_TRUE(d.Slider1[2]->isEnabled());
             EXPECT_EQ(d.Slider1[6]->value(), 0);
             EXPECT_TRUE(d.Slider1[1]->isVisibleTo(&d));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        connect(c.type, c.firmware, c.registers);
        // The row is recognised by the words "rate read" in its name, so renaming it would leave
        // the camera at level 2 and break its expectations. The level is changed before the dialog
        // opens, and this is the row whose opening also writes the rate, 24 for level 5.
        if (std::string(c.what).find("rate read") != std::string::npos)
            sim->updateState([](camsim::CameraState& st) { st.scaleFactor = kScaleOfLevel5; });
        CmosDialog* dialog = open(c.form);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(registerRequests(), c.requests);
        EXPECT_EQ(lensRequests() > 0, c.type == 3);
        EXPECT_EQ(dialog->height(), app::core::twipsToPixelsY(c.heightTwips - 375));
        // The buttons lie inside, below the frames and near the lower edge.
        const int buttonsBottom = dialog->cmdOk->geometry().bottom() + 1;
        // QRect's bottom is the last row inside the rectangle, hence the 1 added above to get the
        // true lower edge.
        EXPECT_LE(buttonsBottom, dialog->height());
        EXPECT_LE(dialog->height() - buttonsBottom, app::core::twipsToPixelsY(240));
        for (const QGroupBox* frame : {dialog->fmComp, dialog->fmIS, dialog->fraLens}) {
            // A hidden frame is skipped: its geometry may still overlap the buttons without
            // anything being seen.
            if (frame->isVisibleTo(dialog)) {
                EXPECT_FALSE(frame->geometry().intersects(dialog->cmdOk->geometry()))
                    << frame->objectName().toStdString();
            }
        }
        // Called without a test for emptiness, so a row added to this table needs a check
        // function; calling an empty std::function throws.
        c.check(*dialog);
        EXPECT_TRUE(session().Connected);
        app::core::forms::unload(QLatin1String(c.form));
    }
}

TEST_F(CmosDialogs, EachCaptionStandsBesideWhatItNames)
{
    struct Case {
        const char* form;
        int type;
        int firmware;
        int label;
        const char* key;
        // The label's index does not give the row. Label2(5) stands beside slider 1 in the newer
        // dialog and beside slider 5 in the older one, where slider 1 has Label2(1).
        int row;  // the slider position it captions; -1: the gain boxes
    };
    const Case cases[] = {
        {"frmQualityNew", 3, 21, 2, "4", 2},  {"frmQualityNew", 3, 21, 3, "5", 3},
        {"frmQualityNew", 3, 21, 6, "6", 6},  {"frmQualityNew", 3, 21, 5, "13", 1},
        {"frmQualityNew", 3, 21, 0, "8", -1}, {"frmQualityNew", 1, 40, 5, "13", 1},
        {"frmQuality", 1, 39, 0, "11", 0},    {"frmQuality", 1, 39, 5, "12", 5},
        {"frmQuality", 1, 39, 1, "13", 1},    {"frmQuality", 1, 39, 2, "4", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.form) + " type " + std::to_string(c.type) + ", Label2(" + std::to_string(c.label) +
                     ")");
        connect(c.type, c.firmware, kPicture);
        CmosDialog* dialog = open(c.form);
        ASSERT_NE(dialog, nullptr);
        const QLabel* label = dialog->Label2[static_cast<std::size_t>(c.label)];
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), uiText("SET_QUALITY_CMOS_A", c.key));
        if (c.row >= 0) {
            const QSlider* slider = dialog->Slider1[static_cast<std::size_t>(c.row)];
            ASSERT_NE(slider, nullptr);
            // Positions in Qt are relative to the parent, so comparing y and x below makes sense
            // only while both widgets have the same one.
            EXPECT_EQ(label->parentWidget(), slider->parentWidget());
            EXPECT_EQ(label->y(), slider->y()) << "on the slider's row";
            EXPECT_LT(label->geometry().right(), slider->x()) << "left of it";
        } else {
            ASSERT_NE(dialog->Check3, nullptr);
            EXPECT_EQ(label->parentWidget(), dialog->Check3->parentWidget());
            EXPECT_EQ(label->x(), dialog->Check3->x());
            EXPECT_LE(label->geometry().bottom(), dialog->Check3->y()) << "above the gain boxes";
        }
        app::core::forms::unload(QLatin1String(c.form));
    }
}

TEST_F(CmosDialogs, DefaultWritesEachTwinsSequencePerTypeAndFirmware)
{
    struct Case {
        const char* what;
        const char* form;
        int type;
        int firmware;
        // The whole sequence counts, with its repeats: the newer dialog writes registers 15 and 1
        // twice. Between firmware 2.1 and 2.0 on type 3 the difference is register 5, written as 0
        // or as 1.
        Requests requests;
    };
    const Case cases[] = {
        {"newer, type 3, 2.1", "frmQualityNew", 3, 21,
         {"14:=128", "15:=128", "18:=128", "15:=128", "5:=0", "1:=0", "19:=255", "1:=1", "16:=87", "13:=96", "2:=1",
          "17:=163", "rate:=36"}},
        {"newer, type 3, 2.0", "frmQualityNew", 3, 20,
         {"14:=128", "15:=128", "18:=128", "15:=128", "5:=1", "1:=0", "19:=255", "1:=1", "16:=87", "13:=96", "2:=1",
          "17:=163", "rate:=36"}},
        {"newer, type 1, 4.0", "frmQualityNew", 1, 40,
         {"14:=128", "15:=128", "18:=128", "15:=128", "5:=1", "1:=1", "19:=191", "1:=1", "16:=0", "13:=96", "2:=1",
          "17:=163", "rate:=36"}},
        {"older, type 3: Full Auto last", "frmQuality", 3, 19,
         {"14:=79", "15:=128", "18:=128", "12:=0", "19:=191", "16:=0", "13:=79", "17:=212", "rate:=36", "0:=1"}},
        {"older, type 0", "frmQuality", 0, 39,
         {"14:=33", "15:=128", "18:=128", "12:=0", "19:=48", "16:=0", "13:=79", "17:=0", "rate:=36", "0:=1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        connect(c.type, c.firmware, with(kPicture, {{16, 0}}));
        CmosDialog* dialog = open(c.form);
        ASSERT_NE(dialog, nullptr);
        // Drops the opening's reads, so that the comparison holds Default's requests alone.
        sim->clearLog();
        dialog->cmdDefault->click();
        EXPECT_EQ(registerRequests(), c.requests);
        EXPECT_EQ(lensRequests(), 0);
        // Check1, the Full Auto box, is tested for null because the newer dialog has none. Default
        // ends with "0:=1" in the older one, so the box must be checked and a row it governs
        // disabled.
        if (dialog->Check1) {
            EXPECT_TRUE(dialog->Check1->isChecked());
            EXPECT_FALSE(dialog->Slider1[7]->isEnabled());
        }
        // Cancel after Default writes back the opening's values.
        sim->clearLog();
        dialog->cmdCancel->click();
        const Requests restored = registerRequests();
        // Stops the test on an empty list, since calling back on an empty vector is undefined.
        ASSERT_FALSE(restored.empty());
        EXPECT_EQ(restored.back(), "rate:=36");
        // Picks a register that Default changed, so a restore can be seen. In the older dialog 14
        // goes from 64 to 79 or 33 and must return to 64; in the newer one 2 goes from 0 to 1 and
        // must return to 0.
        EXPECT_EQ(cameraRegister(c.form == std::string("frmQuality") ? 14 : 2), kPicture.at(c.form == std::string("frmQuality") ? 14 : 2));
        EXPECT_EQ(app::core::forms::loaded(QLatin1String(c.form)), nullptr);
    }
}

TEST_F(CmosDialogs, CancelAndTheCloseBoxWriteBackWhatThisOpeningRead)
{
    struct Case {
        const char* what;
        const char* form;
        int type;
        int firmware;
        std::map<int, std::int16_t> registers;
        std::set<int> silentReads;
        std::function<void(CmosDialog&)> end;
        // What is written back depends on what was read. Register 13 is left out when 2 says
        // automatic; in the older dialog Full Auto on leaves out 12, 19, 16 and 13, and an
        // unanswered register 0 leaves out 0 itself along with the rows that hang on it.
        Requests requests;
    };
    const auto cancel = [](CmosDialog& d) { d.cmdCancel->click(); };
    const Case cases[] = {
        {"newer, type 3, 2.1, second gain on", "frmQualityNew", 3, 21, kPicture, {}, cancel,
         {"2:=0", "13:=100", "5:=1", "4:=1", "rate:=36"}},
        {"newer, type 3, 2.0: register 4 neither read nor written", "frmQualityNew", 3, 20, kPicture, {}, cancel,
         {"2:=0", "13:=100", "5:=1", "rate:=36"}},
        {"newer, brightness automatic: register 13 not written", "frmQualityNew", 3, 21, with(kPicture, {{2, 1}}),
         {}, cancel, {"2:=1", "5:=1", "4:=1", "rate:=36"}},
        {"newer, the close box is Cancel", "frmQualityNew", 1, 40, kPicture, {}, [](CmosDialog& d) { d.close(); },
         {"2:=0", "13:=100", "5:=1", "rate:=36"}},
        {"newer, Esc presses Cancel", "frmQualityNew", 1, 40, kPicture, {},
         [](CmosDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, {"2:=0", "13:=100", "5:=1", "rate:=36"}},
        {"newer, OK writes nothing", "frmQualityNew", 3, 21, kPicture, {}, [](CmosDialog& d) { d.cmdOk->click(); },
         {}},
        {"older, type 1, Full Auto off", "frmQuality", 1, 39, kPicture, {}, cancel,
         {"14:=64", "15:=200", "18:=55", "0:=0", "12:=30", "19:=128", "16:=70", "13:=100", "rate:=36"}},
        {"older, type 3: register 19 not written", "frmQuality", 3, 19, kPicture, {}, cancel,
         {"14:=64", "15:=200", "18:=55", "0:=0", "12:=30", "16:=70", "13:=100", "rate:=36"}},
        {"older, Full Auto on", "frmQuality", 2, 39, with(kPicture, {{0, 1}}), {}, cancel,
         {"14:=64", "15:=200", "18:=55", "0:=1", "rate:=36"}},
        {"older, register 0 unanswered at opening", "frmQuality", 3, 19, kPicture, {0}, cancel,
         {"14:=64", "15:=200", "18:=55", "rate:=36"}},
        {"older, Enter presses OK", "frmQuality", 3, 19, kPicture, {},
         [](CmosDialog& d) { QTest::keyClick(&d, Qt::Key_Return); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        connect(c.type, c.firmware, c.registers);
        // Set before the dialog opens, because the unanswered read has to happen during the
        // opening.
        scriptRegisters(c.silentReads, {});
        CmosDialog* dialog = open(c.form);
        ASSERT_NE(dialog, nullptr);
        // From here the log holds what ending the dialog sends, which for OK and Enter must be
        // nothing.
        sim->clearLog();
        c.end(*dialog);
        EXPECT_EQ(registerRequests(), c.requests);
        EXPECT_EQ(lensRequests(), 0);
        // The end may come from a button, a key or the close box; the events are pumped so that
        // the closing is finished before the form is looked up.
        kdtest::pumpEvents(std::chrono::milliseconds(0));
        EXPECT_EQ(app::core::forms::loaded(QLatin1String(c.form)), nullptr);
        EXPECT_TRUE(session().Connected);
    }
}

TEST_F(CmosDialogs, ControlsWriteTheirRegistersAtOnce)
{
    struct Case {
        const char* what;
        const char* form;
        int type;
        int firmware;
        std::map<int, std::int16_t> registers;
        std::function<void(CmosDialog&)> act;
        Requests requests;
        std::function<void(CmosDialog&)> check;
    };
    // The box takes the focus (its got-focus handler), the keys go through
    // its key filter; leave() is the box losing the focus.
    const auto typeInto = [](QLineEdit* box, const char* keys) {
        auto& d = *static_cast<CmosDialog*>(box->window());
        // The box's position is read from its object name: "txtColorV" fills characters 0 to 8,
        // one character separates, and character 10 is the digit. A position of two digits would
        // be cut to its first.
        const int position = box->objectName().mid(10, 1).toInt();
        // Called by hand, as the rows do with txtColorV_LostFocus, so the result does not hang on
        // the test window really getting the focus.
        d.txtColorV_GotFocus(position);
        // Selecting all and pressing Backspace empties the box first, so an empty `keys` leaves it
        // empty, which one row needs.
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, QLatin1String(keys));
    };
    // The values sent fit percent times 255 / 100, with exact halves going to the even number: 50
    // gives 127.5 and 128, 30 gives 76.5 and 76. Register 18's 178 matches the remaining 70
    // percent, 178.5. Most gain rows use a real mouse click, because click() on those boxes sends
    // nothing, as the last gain row shows.
    const Case cases[] = {
        {"saturation slider 50 -> 128, its box shows 50", "frmQuality", 1, 39, kPicture,
         [](CmosDialog& d) { d.Slider1[2]->setValue(50); }, {"14:=128"},
         [](CmosDialog& d) { EXPECT_EQ(d.txtColorV[2]->text(), "50"); }},
        {"older white balance 30: 15 then 18", "frmQuality", 1, 39, kPicture,
         [](CmosDialog& d) { d.Slider1[3]->setValue(30); }, {"15:=76", "18:=178"}, {}},
        {"newer white balance 30: 15 once more", "frmQualityNew", 1, 40, kPicture,
         [](CmosDialog& d) { d.Slider1[3]->setValue(30); }, {"15:=76", "18:=178", "15:=76"}, {}},
        {"older slider 4 sends nothing", "frmQuality", 1, 39, kPicture,
         [](CmosDialog& d) { d.Slider1[4]->setValue(60); }, {}, {}},
        {"box 60 typed and left: 153", "frmQuality", 1, 39, kPicture,
         [&](CmosDialog& d) {
             typeInto(d.txtColorV[2], "60");
             d.txtColorV_LostFocus(2);
         },
         {"14:=153"}, {}},
        {"box 150 refused with the box, focus back", "frmQuality", 1, 39, kPicture,
         [&](CmosDialog& d) {
             // 150 is above 100 percent, so nothing is sent, the message box appears and the typed
             // text stays for correcting.
             typeInto(d.txtColorV[2], "150");
             d.txtColorV_LostFocus(2);
         },
         {}, [](CmosDialog& d) { EXPECT_EQ(d.txtColorV[2]->text(), "150"); }},
        {"box emptied and left: 0 sent", "frmQuality", 1, 39, kPicture,
         [&](CmosDialog& d) {
             typeInto(d.txtColorV[2], "");
             d.txtColorV_LostFocus(2);
         },
         {"14:=0"}, [](CmosDialog& d) { EXPECT_EQ(d.txtColorV[2]->text(), "0"); }},
        {"letters are dropped", "frmQuality", 1, 39, kPicture,
         [&](CmosDialog& d) {
             // The key filter lets just the 7 through, and 7 percent is 17.85, sent as 18.
             typeInto(d.txtColorV[2], "a7x");
             d.txtColorV_LostFocus(2);
         },
         {"14:=18"}, {}},
        {"Full Auto off with 19 at 200: slider 78, 19:=199", "frmQuality", 1, 39,
         with(kPicture, {{0, 1}, {19, 200}, {12, 0}, {16, 0}, {13, 0}}), [](CmosDialog& d) { d.Check1->click(); },
         {"0:=0", "12?", "12:=0", "19?", "19:=199", "16?", "16:=0", "13?", "13:=0", "17?", "17:=0"},
         [](CmosDialog& d) {
             // Passing through percent can shift a register: 200 is shown as 78, and 78 percent
             // goes back as 198.9, rounded to 199. Switching Full Auto off therefore changes the
             // camera slightly.
             EXPECT_EQ(d.Slider1[1]->value(), 78);
             EXPECT_TRUE(d.Slider1[7]->isEnabled());
         }},
        {"Full Auto on empties and disables the switched rows", "frmQuality", 1, 39, kPicture,
         [](CmosDialog& d) { d.Check1->click(); }, {"0:=1"},
         [](CmosDialog& d) {
             // Full Auto empties and disables the rows it governs, such as 5 and 1, while white
             // balance, row 3, stays with the operator.
             EXPECT_EQ(d.txtColorV[5]->text(), "");
             EXPECT_FALSE(d.Slider1[1]->isEnabled());
             EXPECT_TRUE(d.Slider1[3]->isEnabled());
         }},
        {"automatic exposure off with 19 at 128 -> 50", "frmQualityNew", 1, 40, with(kPicture, {{19, 128}}),
         [](CmosDialog& d) { d.Check2_2->click(); }, {"1:=0", "19?", "19:=128"},
         [](CmosDialog& d) {
             // Here the trip through percent loses nothing: 128 is shown as 50, and 50 percent is
             // 127.5, sent as 128.
             EXPECT_EQ(d.Slider1[1]->value(), 50);
             EXPECT_EQ(d.txtColorV[1]->text(), "50");
         }},
        {"automatic brightness on hides its row", "frmQualityNew", 1, 40, kPicture,
         [](CmosDialog& d) { d.Check2_3->click(); }, {"2:=1"},
         [](CmosDialog& d) { EXPECT_FALSE(d.Slider1[6]->isVisibleTo(&d)); }},
        {"gain, 2.1: the second box unchecks the first, 5 then 4", "frmQualityNew", 3, 21, with(kPicture, {{4, 0}}),
         [](CmosDialog& d) { QTest::mouseClick(d.Check4, Qt::LeftButton, {}, QPoint(6, d.Check4->height() / 2)); }, {"5:=1", "4:=1"},
         [](CmosDialog& d) { EXPECT_FALSE(d.Check3->isChecked()); }},
        {"gain, 2.1: the first box, 5 then 4 := 0", "frmQualityNew", 3, 21, with(kPicture, {{5, 0}}),
         [](CmosDialog& d) { QTest::mouseClick(d.Check3, Qt::LeftButton, {}, QPoint(6, d.Check3->height() / 2)); }, {"5:=1", "4:=0"}, {}},
        {"gain, 2.0: register 5 only", "frmQualityNew", 3, 20, with(kPicture, {{5, 0}}),
         [](CmosDialog& d) { QTest::mouseClick(d.Check3, Qt::LeftButton, {}, QPoint(6, d.Check3->height() / 2)); }, {"5:=1"}, {}},
        {"gain: a click by code sends nothing", "frmQualityNew", 3, 21, with(kPicture, {{5, 0}}),
         [](CmosDialog& d) { d.Check3->click(); }, {}, {}},
        {"compression 6 sent", "frmQualityNew", 1, 40, kPicture, [](CmosDialog& d) { d.Slider2->setValue(6); },
         {"rate:=5"}, [](CmosDialog& d) { EXPECT_EQ(d.txtComp->text(), "6"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        connect(c.type, c.firmware, c.registers);
        prompts.clear();
        CmosDialog* dialog = open(c.form);
        ASSERT_NE(dialog, nullptr);
        dialog->activateWindow();
        sim->clearLog();
        c.act(*dialog);
        EXPECT_EQ(registerRequests(), c.requests);
        // Rows that are fully judged by their requests leave the check empty, so it is tested
        // before the call.
        if (c.check)
            c.check(*dialog);
        // The refused row is found by "150" in its name; another row with that number in its name
        // would be expected to show the box too.
        const bool refused = std::string(c.what).find("150") != std::string::npos;
        // Asserted, not just expected, because the lines below read prompts[0].
        ASSERT_EQ(prompts.size(), refused ? 1U : 0U);
        if (refused) {
            EXPECT_EQ(prompts[0].caption, uiText("ControlW", "1"));
            EXPECT_EQ(prompts[0].text, uiText("msg", "3"));
            EXPECT_EQ(prompts[0].icon, platform::presenter::Icon::Critical);
        }
        app::core::forms::unload(QLatin1String(c.form));
    }
}

TEST_F(CmosDialogs, FailedCallsEndTheSessionWithoutAMessage)
{
    struct Case {
        const char* what;
        const char* form;
        int firmware;
        std::set<int> silentReads;
        std::set<int> silentWrites;
        std::function<void(CmosDialog&)> act;  // empty: the opening fails
    };
    const Case cases[] = {
        {"a slider's write unanswered", "frmQualityNew", 40, {}, {14},
         [](CmosDialog& d) { d.Slider1[2]->setValue(10); }},
        {"Cancel's write unanswered", "frmQualityNew", 21, {}, {5}, [](CmosDialog& d) { d.cmdCancel->click(); }},
        {"older Cancel's Full Auto write unanswered", "frmQuality", 19, {}, {0},
         [](CmosDialog& d) { d.cmdCancel->click(); }},
        {"register 4 unanswered in variant A", "frmQualityNew", 21, {4}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        connect(3, c.firmware, kPicture);
        prompts.clear();
        // In place before the form is created, since in the last row it is the opening read of
        // register 4 that has to fail.
        scriptRegisters(c.silentReads, {}, c.silentWrites);
        // Fetched directly and not through open, which would return nullptr for an aborted dialog
        // and hide how it ended.
        auto* dialog = app::core::forms::get<CmosDialog>(QLatin1String(c.form));
        if (c.act) {
            ASSERT_FALSE(dialog->aborted());
            dialog->show();
            c.act(*dialog);
        }
        // Read before expectSessionEnded, which delivers pending deletions; after that the pointer
        // must not be used.
        EXPECT_TRUE(dialog == nullptr || dialog->aborted());
        expectSessionEnded(c.form);
    }
}

TEST_F(CmosDialogs, AFailedRateChangeEndsOnlyTheOlderDialog)
{
    struct Case {
        const char* form;
        int firmware;
        // Says whether the unanswered rate change aborts the dialog and the session with it.
        bool ends;
    } const cases[] = {{"frmQualityNew", 40, false}, {"frmQuality", 39, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        connect(1, c.firmware, kPicture);
        prompts.clear();
        CmosDialog* dialog = open(c.form);
        ASSERT_NE(dialog, nullptr);
        // The camera stops answering rate changes.
        sim->addCommand(camsim::headerCommand(
            camsim::code::kSetScaleFactor, "set_scale_factor", 14,
            [](const camsim::Request&, camsim::CameraState&, camsim::Response& r) { r.silent = true; }));
        // The camera opens at level 2, so 6 is a real change; a QSlider emits no valueChanged when
        // given the value it already has. The silent handler goes in after the opening, which
        // still needs its rate answered.
        dialog->Slider2->setValue(6);
        EXPECT_EQ(dialog->aborted(), c.ends);
        if (c.ends) {
            expectSessionEnded(c.form);
            continue;
        }
        // The newer dialog keeps showing the chosen level although the camera did not answer, and
        // the session goes on.
        EXPECT_EQ(dialog->Slider2->value(), 6);
        EXPECT_EQ(dialog->txtComp->text(), "6");
        EXPECT_TRUE(session().Connected);
        EXPECT_TRUE(prompts.empty());
        app::core::forms::unload(QLatin1String(c.form));
    }
}

TEST_F(CmosDialogs, RegisterFourOfAnEarlierCameraIsNotWrittenBack)
{
    // Type 3 with firmware 2.1 reads register 4, which holds 1, so the first dialog has a value
    // its own Cancel would write back. It is closed with OK, which writes nothing.
    connect(3, 21, kPicture);
    CmosDialog* first = open("frmQualityNew");
    ASSERT_NE(first, nullptr);
    first->cmdOk->click();
    kdtest::pumpEvents(std::chrono::milliseconds(0));

    connect(1, 40, kPicture);
    CmosDialog* second = open("frmQualityNew");
    ASSERT_NE(second, nullptr);
    // The second camera's opening has no "4?", so a value for register 4 could come only from the
    // dialog before.
    EXPECT_EQ(registerRequests(), (Requests{"2?", "13?", "5?", "1?", "19?", "14?", "15?", "rate?"}));
    sim->clearLog();
    second->cmdCancel->click();
    // Had the earlier value survived, "4:=1" would stand between "5:=1" and the rate, as it does
    // for type 3 with firmware 2.1.
    EXPECT_EQ(registerRequests(), (Requests{"2:=0", "13:=100", "5:=1", "rate:=36"}));
}

}  // namespace
}  // namespace apptest

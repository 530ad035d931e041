// The picture dialog of type-20 cameras against a simulated camera: the
// percentages shown for register values, the register values sent for
// slider moves and typed percentages, the rate box's bounds, Default and
// Cancel, and the failures of the opening with their messages, checked
// against the simulator's decoded request log.

#include "settings_fixture.h"

#include "app/settings/frmSet_Quality_P8.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

namespace apptest {
namespace {

using app::settings::frmSet_Quality_P8;

// Drives the dialog through its sliders, text boxes and buttons and checks both what it shows and
// what reaches the camera. Row 0 belongs to register 14 and row 1 to register 13. Registers run
// from 0 to 255 and are shown as percentages, so a value is rounded once for display and again
// when a percentage is sent. openOn clears the log before the opening, and requestsAfterOpening
// strips the opening's reads so that a test sees only what its own actions caused. Rows of a table
// are separated by TearDown and SetUp.
class QualityP8 : public SettingsTest {
protected:
    // The optional script runs between connecting and opening, so it can set factory values or
    // make the opening fail without disturbing the connection. Whatever it causes in the log is
    // cleared before the dialog is created.
    frmSet_Quality_P8* openOn(std::int16_t reg14, std::int16_t reg13,
                              const std::function<void()>& script = {})
    {
        connectCamera(20, {{14, reg14}, {13, reg13}});
        if (script)
            script();
        sim->clearLog();
        auto* dialog = app::core::forms::get<frmSet_Quality_P8>(QStringLiteral("frmSet_Quality_P8"));
        if (dialog && isOpen())
            dialog->show();
        return dialog;
    }

    static bool isOpen() { return app::core::forms::loaded(QStringLiteral("frmSet_Quality_P8")) != nullptr; }

    // The requests after the opening's three reads.
    std::vector<std::string> requestsAfterOpening() const
    {
        std::vector<std::string> requests = pictureRequests();
        const std::vector<std::string> opening{"rate?", "14?", "13?"};
        // The size is tested first so that std::equal cannot read past a short list. As this check
        // is not fatal, the erase below is limited to the entries that exist.
        EXPECT_TRUE(requests.size() >= 3 && std::equal(opening.begin(), opening.end(), requests.begin()));
        requests.erase(requests.begin(), requests.begin() + std::min<std::size_t>(3, requests.size()));
        return requests;
    }

    // Selecting the old text makes the first key replace it. The keys arrive one at a time, so the
    // dialog sees each intermediate text: typing 40 passes through 4.
    static void typeInto(QLineEdit* box, const char* keys)
    {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, QLatin1String(keys));
    }
};

// The percentage is the register times 100 / 255, rounded to the nearest whole number. 127 gives
// 49.8 and is shown as 50, and 2 gives 0.78 and is shown as 1, which cutting off the fraction
// would miss. Different registers can share a percentage, as 127 and 128 do, so filling the
// sliders must not send anything back.
TEST_F(QualityP8, RegistersAreShownAsPercentagesWithoutAWrite)
{
    struct Case {
        std::int16_t reg14, reg13;
        int shown14, shown13;
    };
    const Case cases[] = {{128, 200, 50, 78}, {1, 255, 0, 100}, {0, 3, 0, 1}, {127, 2, 50, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.reg14) + ", " + std::to_string(c.reg13));
        frmSet_Quality_P8* d = openOn(c.reg14, c.reg13);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(pictureRequests(), (std::vector<std::string>{"rate?", "14?", "13?"}));
        EXPECT_EQ(d->sldQuality[0]->value(), c.shown14);
        EXPECT_EQ(d->txtQuality[0]->text(), QString::number(c.shown14));
        EXPECT_EQ(d->sldQuality[1]->value(), c.shown13);
        EXPECT_EQ(d->txtQuality[1]->text(), QString::number(c.shown13));
        EXPECT_EQ(d->sldCompRate->value(), 2);
        EXPECT_EQ(d->txtRate->text(), QStringLiteral("2"));
        EXPECT_FALSE(d->cmdOk->isEnabled());
        // The flag is down after a complete opening. The failed openings tested further below
        // leave it up.
        EXPECT_FALSE(d->updating());
        d->cmdCancel->click();
        EXPECT_FALSE(isOpen());
        EXPECT_EQ(pictureRequests().size(), 3u) << "Cancel without a change writes nothing";
        TearDown();
        SetUp();
    }
}

// A percentage is sent as that share of 255, rounded: 1 gives 2.55 and goes out as 3, and 60 gives
// 153. Text is applied per key, so 40 first sends 10 for the 4 and then 102. With 150 the steps 1
// and 15 send 3 and 38, and the full number is ignored, leaving the slider at 15 while the box
// keeps its text.
TEST_F(QualityP8, EachChangeSendsItsValueAtOnce)
{
    struct Case {
        const char* what;
        std::function<void(frmSet_Quality_P8&)> act;
        std::vector<std::string> requests;
        std::function<void(frmSet_Quality_P8&)> check;
    };
    const Case cases[] = {
        {"row 1 to 50, 1, 100; row 0 to 60",
         [](frmSet_Quality_P8& d) {
             for (int p : {50, 1, 100})
                 d.sldQuality[1]->setValue(p);
             d.sldQuality[0]->setValue(60);
         },
         {"13:=128", "13:=3", "13:=255", "14:=153"},
         [](frmSet_Quality_P8& d) { EXPECT_EQ(d.txtQuality[0]->text(), QStringLiteral("60")); }},
        {"\"40\" typed key by key: the slider follows each change",
         [](frmSet_Quality_P8& d) { typeInto(d.txtQuality[0], "40"); }, {"14:=10", "14:=102"},
         [](frmSet_Quality_P8& d) { EXPECT_EQ(d.sldQuality[0]->value(), 40); }},
        {"\"150\" typed: beyond 100, not applied", [](frmSet_Quality_P8& d) { typeInto(d.txtQuality[1], "150"); },
         {"13:=3", "13:=38"},
         [](frmSet_Quality_P8& d) {
             EXPECT_EQ(d.sldQuality[1]->value(), 15);
             EXPECT_EQ(d.txtQuality[1]->text(), QStringLiteral("150"));
         }},
        {"\"9\" in the rate box becomes 7, nothing sent", [](frmSet_Quality_P8& d) { typeInto(d.txtRate, "9"); }, {},
         [](frmSet_Quality_P8& d) {
             EXPECT_EQ(d.txtRate->text(), QStringLiteral("7"));
             EXPECT_EQ(d.sldCompRate->value(), 2);
         }},
        {"\"0\" in the rate box becomes 1", [](frmSet_Quality_P8& d) { typeInto(d.txtRate, "0"); }, {},
         [](frmSet_Quality_P8& d) { EXPECT_EQ(d.txtRate->text(), QStringLiteral("1")); }},
        {"the rate slider to 5", [](frmSet_Quality_P8& d) { d.sldCompRate->setValue(5); },
         {"rate:=" + std::to_string(kScaleOfLevel5)},
         [](frmSet_Quality_P8& d) { EXPECT_EQ(d.txtRate->text(), QStringLiteral("5")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        frmSet_Quality_P8* d = openOn(128, 200);
        ASSERT_NE(d, nullptr);
        c.act(*d);
        EXPECT_EQ(requestsAfterOpening(), c.requests);
        // This holds for every row, including those where the rate box was only corrected to its
        // bound and nothing was sent.
        EXPECT_TRUE(d->cmdOk->isEnabled());
        c.check(*d);
        TearDown();
        SetUp();
    }
}

// Cancel restores the registers as they were read, not as they are shown. 100 is displayed as 39
// percent, which would convert back to 99, but the log must show 14:=100. Default makes the dialog
// read everything again, and those new values become the ones Cancel writes. Closing by the box
// leaves the last sent value in the camera.
TEST_F(QualityP8, CancelWritesTheKeptValuesDefaultRenewsThemTheCloseBoxWritesNothing)
{
    struct Case {
        const char* what;
        std::function<void(frmSet_Quality_P8&)> act;
        std::vector<std::string> requests;
        // The registers in the camera once the dialog has gone, read from the simulator and not
        // from the log.
        std::int16_t reg14, reg13;
    };
    const std::string level2 = "rate:=" + std::to_string(kScaleOfLevel2);
    const Case cases[] = {
        {"row 0 to 50, then Cancel",
         [](frmSet_Quality_P8& d) {
             d.sldQuality[0]->setValue(50);
             d.cmdCancel->click();
         },
         {"14:=128", level2, "14:=100", "13:=200"}, 100, 200},
        {"Default, then Cancel: the factory values stay",
         [](frmSet_Quality_P8& d) {
             d.cmdDefault->click();
             // The factory value 50 is 19.6 percent and shows as 20, and 100 is 39.2 percent and
             // shows as 39. The expected log has no register write between the reads and Cancel,
             // so moving the sliders here must not send.
             EXPECT_EQ(d.sldQuality[0]->value(), 20);
             EXPECT_EQ(d.sldQuality[1]->value(), 39);
             d.cmdCancel->click();
         },
         {"default", "rate?", "14?", "13?", level2, "14:=50", "13:=100"}, 50, 100},
        {"row 1 to 1, then the close box: kept",
         [](frmSet_Quality_P8& d) {
             d.sldQuality[1]->setValue(1);
             d.close();
         },
         {"13:=3"}, 100, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The factory values differ from the opening values 100 and 200, so the final registers
        // reveal which set Cancel wrote.
        frmSet_Quality_P8* d = openOn(100, 200, [this] {
            sim->updateState([](camsim::CameraState& st) {
                st.cameraInfoDefaults[14] = 50;
                st.cameraInfoDefaults[13] = 100;
            });
        });
        ASSERT_NE(d, nullptr);
        c.act(*d);
        EXPECT_FALSE(isOpen());
        EXPECT_EQ(requestsAfterOpening(), c.requests);
        EXPECT_EQ(cameraRegister(14), c.reg14);
        EXPECT_EQ(cameraRegister(13), c.reg13);
        TearDown();
        SetUp();
    }
}

// How much is shown depends on where the opening stopped. If only register 13 fails, the rate and
// row 0 were already read and stay visible, but every input is disabled all the same. If the
// password check fails, no read is made and the boxes stay empty.
TEST_F(QualityP8, AFailedOpeningShows215AndItsMessageAndLeavesCancelAndDefault)
{
    struct Case {
        const char* what;
        std::function<void()> script;
        std::vector<int> messages;
        std::vector<std::string> requests;
        // Covers the rate and row 0 only. The box of row 1 is expected to be empty in every row,
        // since register 13 is never read successfully here.
        bool rowsShown;
    };
    const Case cases[] = {
        {"register 13 unreadable: 215, row 0 and the rate shown",
         [this] { scriptRegisters({}, {13}); }, {215},
         {"rate?", "14?", "13?"}, true},
        {"refused and the prompt given up: 215 then 312",
         [this] { sim->setPassword(camsim::kAdministratorLevel, "secret"); }, {207, 215, 312}, {},
         false},
        {"no answer to the check: 215 then 214",
         [this] { sim->dropReplies(camsim::kAlways, camsim::code::kCheckPasswd); }, {215, 214}, {},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        frmSet_Quality_P8* d = openOn(128, 200, c.script);
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(isOpen());
        EXPECT_EQ(messages(), c.messages);
        EXPECT_EQ(pictureRequests(), c.requests);
        // The list type is spelled out because the controls have different classes and a plain
        // braced list could not be deduced.
        for (QWidget* control : std::initializer_list<QWidget*>{d->sldCompRate, d->sldQuality[0], d->sldQuality[1],
                                                                 d->txtRate, d->txtQuality[0], d->txtQuality[1],
                                                                 d->cmdOk})
            EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
        EXPECT_TRUE(d->cmdCancel->isEnabled());
        EXPECT_TRUE(d->cmdDefault->isEnabled());
        EXPECT_TRUE(d->updating());
        EXPECT_EQ(d->txtRate->text(), c.rowsShown ? QStringLiteral("2") : QString());
        EXPECT_EQ(d->txtQuality[0]->text(), c.rowsShown ? QStringLiteral("50") : QString());
        EXPECT_EQ(d->txtQuality[1]->text(), QString());
        d->cmdCancel->click();
        EXPECT_FALSE(isOpen());
        // The values kept for Cancel are incomplete after a failed opening, so not even the rate
        // and register 14 that were read may be written back.
        EXPECT_EQ(pictureRequests(), c.requests) << "Cancel writes nothing";
        TearDown();
        SetUp();
    }
}

}  // namespace
}  // namespace apptest

// The frame-rate dialog against a simulated camera: the rate shown for
// every rate code the camera may report, the code each choice sends, what
// Cancel and the close box write back, and the password check's paths,
// checked against the simulator's decoded request log.

#include "settings_fixture.h"

#include "app/settings/frmSet_CaptSpeed.h"

#include <QComboBox>
#include <QPushButton>

namespace apptest {
namespace {

using app::core::session;
using app::settings::frmSet_CaptSpeed;

// A camera's frame-rate code and the rate in frames per second it means.
struct RateCode {
    std::uint16_t code;
    int rate;
};
const RateCode kRateCodes[] = {{0, 30}, {1, 15}, {2, 10}, {3, 8}, {4, 7}, {5, 6},
                               {6, 5},  {8, 4},  {9, 3},  {14, 2}, {29, 1}};

std::uint16_t codeOf(int rate)
{
    for (const RateCode& r : kRateCodes)
        if (r.rate == rate)
            return r.code;
    ADD_FAILURE() << "no code for " << rate;
    return 0;
}

class CaptSpeed : public SettingsTest {
protected:
    // The camera of `type` running at rate code `code`, the dialog opened
    // as its menu does, the log cleared before the opening.
    frmSet_CaptSpeed* openAt(int type, std::uint16_t code)
    {
        if (!sim)
            connectCamera(type, {});
        sim->updateState([&](camsim::CameraState& st) { st.frameRateCode = code; });
        sim->clearLog();
        auto* dialog = app::core::forms::get<frmSet_CaptSpeed>(QStringLiteral("frmSet_CaptSpeed"));
        if (dialog && isOpen())
            dialog->show();
        return dialog;
    }

    static bool isOpen() { return app::core::forms::loaded(QStringLiteral("frmSet_CaptSpeed")) != nullptr; }

    static void choose(frmSet_CaptSpeed& d, const char* rate)
    {
        const int index = d.cmbCaptSpeed->findText(QLatin1String(rate));
        ASSERT_GE(index, 0) << rate;
        d.cmbCaptSpeed->setCurrentIndex(index);
    }

    // "speed?" a read of the rate, "speed:=C" a rate code sent.
    std::vector<std::string> rateRequests() const
    {
        std::vector<std::string> decoded;
        for (const camsim::LogEntry& entry : sim->log()) {
            if (entry.command == camsim::code::kGetCaptSpeed)
                decoded.push_back("speed?");
            else if (entry.command == camsim::code::kSetJpegMode)
                decoded.push_back("speed:=" + std::to_string(camsim::WireReader(entry.bytes).u16(14)));
        }
        return decoded;
    }
};

TEST_F(CaptSpeed, EveryCodeShowsItsRateTheOpeningSendsTheSelectedRateOnceAndEveryChoiceSendsItsCode)
{
    for (int type : {11, 20}) {
        SCOPED_TRACE("type " + std::to_string(type));
        const QStringList list = frmSet_CaptSpeed::ratesOfType(type);
        EXPECT_EQ(list.size(), type == 11 ? 11 : 8);
        for (const RateCode& reported : kRateCodes) {
            SCOPED_TRACE("camera at " + std::to_string(reported.rate));
            frmSet_CaptSpeed* d = openAt(type, reported.code);
            ASSERT_NE(d, nullptr);
            const bool listed = list.contains(QString::number(reported.rate));
            EXPECT_EQ(d->cmbCaptSpeed->currentText(), listed ? QString::number(reported.rate) : QStringLiteral("30"));
            EXPECT_EQ(d->cmbCaptSpeed->count(), list.size());
            const int selected = listed ? reported.rate : 30;
            EXPECT_EQ(rateRequests(), (std::vector<std::string>{"speed?", "speed:=" + std::to_string(codeOf(selected))}))
                << "the opening sends the selected rate once";
            EXPECT_FALSE(d->cmdOk->isEnabled());
            d->cmdOk_Click();
            EXPECT_FALSE(isOpen());
        }
        // Every entry chosen in turn, each sent as its code.
        frmSet_CaptSpeed* d = openAt(type, 0);
        ASSERT_NE(d, nullptr);
        std::vector<std::string> expected{"speed?", "speed:=0"};
        for (int i = 1; i < list.size(); ++i) {
            d->cmbCaptSpeed->setCurrentIndex(i);
            expected.push_back("speed:=" + std::to_string(codeOf(list[i].toInt())));
        }
        d->cmbCaptSpeed->setCurrentIndex(0);
        expected.push_back("speed:=0");
        EXPECT_EQ(rateRequests(), expected);
        EXPECT_TRUE(d->cmdOk->isEnabled());
        d->cmdOk_Click();
        TearDown();
        SetUp();
    }
}

TEST_F(CaptSpeed, CancelAndTheCloseBoxWriteBackTheRateTheOpeningRead)
{
    struct Case {
        const char* what;
        int type;
        std::uint16_t code;
        bool readFails;
        const char* choice;  // nullptr: none
        bool closeBox;
        std::vector<std::string> requests;
        std::uint16_t codeAfter;
    };
    const Case cases[] = {
        {"type 11 at 8, nothing chosen: the opening's write only", 11, 3, false, nullptr, false,
         {"speed?", "speed:=3"}, 3},
        {"type 11 at 8, 5 then Cancel: 8 back", 11, 3, false, "5", false,
         {"speed?", "speed:=3", "speed:=6", "speed:=3"}, 3},
        {"type 11 at 8, 5 then the close box: 8 back", 11, 3, false, "5", true,
         {"speed?", "speed:=3", "speed:=6", "speed:=3"}, 3},
        {"type 20 at 2, 5 then Cancel: 2 back", 20, 14, false, "5", false,
         {"speed?", "speed:=14", "speed:=6", "speed:=14"}, 14},
        // The list has no 8 for type 20: the opening sends 30; the control
        // refuses 8, so the rate read cannot go back.
        {"type 20 reporting 8, nothing chosen: 30 sent", 20, 3, false, nullptr, false, {"speed?", "speed:=0"}, 0},
        {"type 20 reporting 8, 5 then Cancel", 20, 3, false, "5", false, {"speed?", "speed:=0", "speed:=6"}, 6},
        // A failed read counts as 0: 30 sent at opening, and Cancel's 0 is
        // refused by the control.
        {"the read fails, 5 then Cancel: 0 refused", 11, 3, true, "5", false, {"speed?", "speed:=0", "speed:=6"}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        connectCamera(c.type, {});
        if (c.readFails)
            sim->dropReplies(camsim::kAlways, camsim::code::kGetCaptSpeed);
        frmSet_CaptSpeed* d = openAt(c.type, c.code);
        ASSERT_NE(d, nullptr);
        if (c.readFails) {
            EXPECT_EQ(d->cmbCaptSpeed->currentText(), QStringLiteral("30"));
        }
        if (c.choice)
            choose(*d, c.choice);
        if (c.closeBox)
            d->close();
        else
            d->cmdCancel->click();
        EXPECT_FALSE(isOpen());
        std::vector<std::string> requests = rateRequests();
        // A read that got no answer may have been sent more than once.
        requests.erase(std::unique(requests.begin(), requests.end()), requests.end());
        EXPECT_EQ(requests, c.requests);
        EXPECT_EQ(sim->state().frameRateCode, c.codeAfter);
        if (c.readFails) {
            EXPECT_EQ(session().Result, 101) << "Cancel sent the rate 0, which the control refuses";
        }
        TearDown();
        SetUp();
    }
}

TEST_F(CaptSpeed, APasswordGivenUpOrAFailedCheckShows215AndCancelSendsNothing)
{
    struct Case {
        const char* what;
        std::function<void(camsim::Simulator&)> script;
        std::vector<int> messages;
        bool listEnabled;
        bool okEnabled;
    };
    const Case cases[] = {
        {"refused and the prompt given up: 215 then 312",
         [](camsim::Simulator& c) { c.setPassword(camsim::kAdministratorLevel, "secret"); }, {207, 215, 312}, false,
         false},
        {"no answer to the check: 215, an empty list",
         [](camsim::Simulator& c) { c.dropReplies(camsim::kAlways, camsim::code::kCheckPasswd); }, {215}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        connectCamera(11, {});
        c.script(*sim);
        frmSet_CaptSpeed* d = openAt(11, 3);
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(isOpen());
        EXPECT_EQ(messages(), c.messages);
        EXPECT_EQ(d->cmbCaptSpeed->count(), 0);
        EXPECT_EQ(d->cmbCaptSpeed->isEnabled(), c.listEnabled);
        EXPECT_EQ(d->cmdOk->isEnabled(), c.okEnabled);
        EXPECT_TRUE(d->cmdCancel->isEnabled());
        d->cmdCancel->click();
        EXPECT_FALSE(isOpen());
        EXPECT_TRUE(rateRequests().empty());
        TearDown();
        SetUp();
    }
}

}  // namespace
}  // namespace apptest

// The keys and clicks of the picture dialogs' number boxes and buttons, with
// real key and mouse events on a shown, active dialog against a simulated
// camera: Tab leaves a box (which applies its value) instead of being
// dropped as a character, a click into a box selects its text as getting
// the focus does, Esc in a CMOS dialog's box is Cancel, and Enter on a
// focused Cancel or Default button of a CMOS dialog presses that button.
// Checked on the simulator's decoded request log.

#include "app/core/session_state.h"
#include "app/settings/cmos_dialog.h"
#include "settings_fixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <algorithm>

namespace apptest {
namespace {

using app::core::session;
using app::settings::CmosDialog;
using app::settings::PictureDialog;

// A CMOS camera's picture: saturation 64 (25 %), brightness manual.
const std::map<int, std::int16_t> kKeysCmosPicture = {{0, 0},   {1, 1},   {2, 0},   {5, 1},   {12, 30}, {13, 100},
                                                      {14, 64}, {15, 200}, {16, 70}, {18, 55}, {19, 128}};

class NumberBoxKeys : public SettingsTest {
public:
    // The dialog `form` of a CMOS camera of type 1, shown and active.
    CmosDialog* openCmos(const char* form)
    {
        connectCamera(1, kKeysCmosPicture);
        app::core::Lumo1()->put("CameraPort", std::int32_t(sim->port()));
        session().FirmwareVersion = std::string(form) == "frmQuality" ? 39 : 40;
        auto* dialog = app::core::forms::get<CmosDialog>(QLatin1String(form));
        return dialog && activate(dialog) ? dialog : nullptr;
    }

    PictureDialog* openPicture()
    {
        connectCamera(11, with(kType11, {{8, 0}}));
        PictureDialog* dialog = openDialog(11);
        return dialog && activate(dialog) ? dialog : nullptr;
    }

    static bool activate(QWidget* dialog)
    {
        dialog->show();
        dialog->activateWindow();
        return QTest::qWaitForWindowActive(dialog);
    }

    // The register writes since the log was cleared.
    std::vector<std::string> writes() const
    {
        std::vector<std::string> all = pictureRequests();
        all.erase(std::remove_if(all.begin(), all.end(), [](const std::string& r) { return r.back() == '?'; }),
                  all.end());
        return all;
    }

    static void focusAndType(QLineEdit* box, const char* keys)
    {
        box->setFocus(Qt::OtherFocusReason);
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, QLatin1String(keys));
    }
};

TEST_F(NumberBoxKeys, TabLeavesTheBoxAndAppliesItsValue)
{
    for (const char* form : {"frmQuality", "frmQualityNew"}) {
        SCOPED_TRACE(form);
        CmosDialog* d = openCmos(form);
        ASSERT_NE(d, nullptr);
        QLineEdit* box = d->txtColorV[2];
        focusAndType(box, "60");
        ASSERT_TRUE(box->hasFocus());
        sim->clearLog();
        QTest::keyClick(box, Qt::Key_Tab);
        EXPECT_FALSE(box->hasFocus()) << "the focus moved on";
        EXPECT_EQ(box->text(), "60") << "no tab character in the box";
        EXPECT_EQ(d->Slider1[2]->value(), 60);
        EXPECT_EQ(writes(), std::vector<std::string>{"14:=153"});
        app::core::forms::unload(QLatin1String(form));
        TearDown();
        SetUp();
    }

    PictureDialog* d = openPicture();
    ASSERT_NE(d, nullptr);
    sim->clearLog();
    focusAndType(d->txtQuality[2], "45");
    QTest::keyClick(d->txtQuality[2], Qt::Key_Tab);
    EXPECT_FALSE(d->txtQuality[2]->hasFocus());
    EXPECT_EQ(d->txtQuality[2]->text(), "45");
    EXPECT_EQ(writes().back(), "23:=45");
}

TEST_F(NumberBoxKeys, AClickIntoABoxSelectsItsText)
{
    struct Case {
        const char* what;
        std::function<QLineEdit*(NumberBoxKeys&)> open;
        const char* text;
    };
    const Case cases[] = {
        {"CMOS level box: the whole text",
         [](NumberBoxKeys& t) {
             CmosDialog* d = t.openCmos("frmQuality");
             return d ? d->txtColorV[2] : nullptr;
         },
         "25"},
        {"type-11 level box: its first three characters",
         [](NumberBoxKeys& t) {
             PictureDialog* d = t.openPicture();
             return d ? d->txtQuality[3] : nullptr;
         },
         "24"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QLineEdit* box = c.open(*this);
        ASSERT_NE(box, nullptr);
        ASSERT_EQ(box->text(), c.text);
        const QPoint nearTheEnd(box->width() - 3, box->height() / 2);
        QTest::mouseClick(box, Qt::LeftButton, {}, nearTheEnd);
        EXPECT_TRUE(box->hasFocus());
        EXPECT_EQ(box->selectedText(), c.text);
        // A second click places the caret as usual.
        QTest::mouseClick(box, Qt::LeftButton, {}, nearTheEnd);
        EXPECT_EQ(box->selectedText(), "");
        app::core::forms::unload(box->window()->objectName());
        TearDown();
        SetUp();
    }
}

TEST_F(NumberBoxKeys, EscInACmosBoxCancelsAndEnterPressesTheFocusedButton)
{
    // Cancel of the newer dialog writes back what it read.
    const std::vector<std::string> cancelWrites = {"2:=0", "13:=100", "5:=1", "rate:=36"};
    struct Case {
        const char* what;
        std::function<void(CmosDialog&)> act;
        std::vector<std::string> writes;
        bool closed;
    };
    const Case cases[] = {
        {"Esc in a box: Cancel", [](CmosDialog& d) { QTest::keyClick(d.txtColorV[2], Qt::Key_Escape); }, cancelWrites,
         true},
        {"Enter on the focused Cancel: Cancel",
         [](CmosDialog& d) {
             d.cmdCancel->setFocus(Qt::TabFocusReason);
             QTest::keyClick(d.cmdCancel, Qt::Key_Return);
         },
         cancelWrites, true},
        {"Enter on the focused Default: Default, the dialog stays",
         [](CmosDialog& d) {
             d.cmdDefault->setFocus(Qt::TabFocusReason);
             QTest::keyClick(d.cmdDefault, Qt::Key_Return);
         },
         {"14:=128"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CmosDialog* d = openCmos("frmQualityNew");
        ASSERT_NE(d, nullptr);
        d->txtColorV[2]->setFocus(Qt::TabFocusReason);
        sim->clearLog();
        c.act(*d);
        const std::vector<std::string> written = writes();
        if (c.closed) {
            EXPECT_EQ(written, c.writes);
        } else {
            ASSERT_FALSE(written.empty());
            EXPECT_EQ(written.front(), c.writes.front()) << "Default's writes begin";
        }
        kdtest::pumpEvents(std::chrono::milliseconds(0));
        EXPECT_EQ(app::core::forms::loaded(QStringLiteral("frmQualityNew")) == nullptr, c.closed);
        app::core::forms::unload(QStringLiteral("frmQualityNew"));
        TearDown();
        SetUp();
    }
}

}  // namespace
}  // namespace apptest

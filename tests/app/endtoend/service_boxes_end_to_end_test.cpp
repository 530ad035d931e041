// End to end on a real X server: the camera property box opened from the
// picture's popup menu with the pointer, and the factory default box run by
// its own timer against a type-11 camera, its Japanese lines drawn with a
// Japanese font. The screens are kept as pictures in the build tree.

#include "app/liveview/frmCamW_P8.h"
#include "app/workforms/frmProp.h"
#include "app/workforms/frm_Default.h"
#include "factory_camera.h"
#include "x_session.h"

#include <QFontDatabase>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRawFont>

namespace apptest {
namespace {

using app::core::session;
namespace forms = app::core::forms;

using ServiceBoxesEndToEnd = XSessionTest;

constexpr unsigned kRightButton = 3;

TEST_F(ServiceBoxesEndToEnd, ThePropertyBoxOpensFromThePicturesMenu)
{
    ASSERT_TRUE(xInputAvailable()) << "the X test extension is needed for pointer input";
    startCamera(13);
    writeCameraFile(1, "Gate");
    showMainWindow();
    choose(0);
    ASSERT_TRUE(session().Connected);
    auto* window = forms::loaded<app::liveview::frmCamW_P8>();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(kdtest::waitFor([&] { return window->isVisible(); }, 5000ms));
    window->raise();
    kdtest::pumpEvents(300ms);

    QWidget* picture = window->Lumo1->widget();
    ASSERT_NE(picture, nullptr);
    ASSERT_TRUE(xClickButton(picture->mapToGlobal(picture->rect().center()), kRightButton));
    ASSERT_TRUE(kdtest::waitFor([&] { return window->rightclick->isVisible(); }, 5000ms))
        << "the right button pops the picture's menu up";
    const QRect item = window->rightclick->actionGeometry(window->menu_prop);
    ASSERT_TRUE(xClick(window->rightclick->mapToGlobal(item.center())));
    app::workforms::frmProp* box = nullptr;
    ASSERT_TRUE(kdtest::waitFor(
        [&] {
            box = forms::loaded<app::workforms::frmProp>("frmProp");
            return box && box->isVisible();
        },
        5000ms))
        << "the menu item shows the property box";
    EXPECT_EQ(box->windowTitle(), QStringLiteral("camsim"));
    EXPECT_EQ(box->Label1->text(), QStringLiteral("02.00.5E.10.00.01"));
    EXPECT_EQ(box->Label2->text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(box->Label3->text(), uiText("PROP_A", "10"));
    EXPECT_EQ(box->Label4->text(), QStringLiteral("Ver.11.0"));
    kdtest::pumpEvents(300ms);
    screen("property_box.png");

    press(box->cmd_Ok);
    EXPECT_TRUE(kdtest::waitFor([] { return forms::loaded("frmProp") == nullptr; }, 5000ms)) << "OK unloads it";
}

TEST_F(ServiceBoxesEndToEnd, TheFactoryBoxRunsFromItsTimerAndShowsItsLinesInAJapaneseFont)
{
    ASSERT_TRUE(xInputAvailable()) << "the X test extension is needed for pointer input";
    startCamera(11, factoryRegisters);
    writeCameraFile(1, "Gate");
    showMainWindow();
    choose(0);
    ASSERT_TRUE(session().Connected);
    ASSERT_EQ(session().CameraType, 11);

    // The manufacture-mode button shows it modally; shown modeless here, so
    // that the test goes on while its timer runs the steps.
    auto* box = forms::get<app::workforms::frm_Default>("frm_Default");
    ASSERT_NE(box, nullptr);
    box->show();
    box->raise();
    ASSERT_TRUE(kdtest::waitFor([&] { return box->lst_D->count() == 19 && box->cmdOK_D->isEnabled(); }, 30000ms))
        << "five set lines, eleven register lines, the read-back line and the two frame-rate lines";
    EXPECT_EQ(box->lst_D->item(18)->text().toStdString(), kNormalEnd);
    EXPECT_TRUE(prompts.empty()) << "no failure box";
    kdtest::pumpEvents(300ms);
    screen("factory_default.png");

    const QRawFont font = QRawFont::fromFont(box->lst_D->font(), QFontDatabase::Japanese);
    EXPECT_TRUE(font.supportsCharacter(QChar(0x5de5))) << "a Japanese font draws the lines (fonts-ipafont-gothic)";

    press(box->cmdOK_D);
    EXPECT_TRUE(kdtest::waitFor([] { return forms::loaded("frm_Default") == nullptr; }, 5000ms)) << "OK unloads it";
}

}  // namespace
}  // namespace apptest

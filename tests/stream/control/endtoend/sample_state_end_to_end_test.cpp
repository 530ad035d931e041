// The sample-state window from the panel on a real X server: the control
// made in this process, shown in a window of its own, gets a real
// Shift-double-click on its view-state strip through the XTest extension.

#include "platform/automation/class_factory.h"
#include "platform/paths/paths.h"
#include "stream/control/panel_layout.h"
#include "stream/control/quimbrel_ctrl.h"
#include "stream/control/quimbrel_module.h"
#include "test_support.h"
#include "x_input.h"

#include <QGuiApplication>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace viewertest {
namespace {

using namespace std::chrono_literals;
using stream::control::CQuimbrelCtrl;

TEST(SampleStateOnTheXServer, AShiftDoubleClickOnTheStripOpensItOnce)
{
    if (QGuiApplication::platformName() != "xcb" || !apptest::xInputAvailable())
        KD_MISSING_TOOL() << "needs an X server with the XTest extension";
    kdtest::TempDir home;
    ::setenv("KDM5U_HOME", home.path().c_str(), 1);
    ::setenv("KDM5U_REGISTRY_USER", (home.path() / "registry.ini").c_str(), 1);
    platform::paths::resetForTests();
    ASSERT_FALSE(stream::control::moduleClasses().empty());

    std::unique_ptr<CQuimbrelCtrl> control;
    {
        auto object = platform::automation::ClassFactoryTable::instance().create(stream::control::kQuimbrelProgId);
        control.reset(dynamic_cast<CQuimbrelCtrl*>(object.release()));
    }
    ASSERT_NE(control, nullptr);
    control->SetAutoPlay(0);  // nothing to watch: the panel alone
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(control->widget());
    window.show();
    ASSERT_TRUE(kdtest::waitFor([&] { return window.isVisible() && control->created(); }, 10s));
    kdtest::pumpEvents(300ms);  // mapped and painted

    const QPoint strip = control->widget()->mapToGlobal(stream::control::panel::kViewStateStrip.center());
    ASSERT_TRUE(apptest::xDoubleClick(strip, false));
    kdtest::pumpEvents(500ms);
    EXPECT_EQ(control->sampleStateDialog(), nullptr) << "without Shift nothing opens";

    ASSERT_TRUE(apptest::xDoubleClick(strip, true));
    ASSERT_TRUE(kdtest::waitFor([&] { return control->sampleStateDialog() != nullptr; }, 5s));
    auto* opened = control->sampleStateDialog();
    EXPECT_TRUE(kdtest::waitFor([&] { return opened->isVisible(); }, 5s));

    // A second Shift-double-click leaves the one window open.
    window.activateWindow();
    ASSERT_TRUE(apptest::xDoubleClick(strip, true));
    kdtest::pumpEvents(500ms);
    EXPECT_EQ(control->sampleStateDialog(), opened);

    control.reset();
    ::unsetenv("KDM5U_REGISTRY_USER");
    ::unsetenv("KDM5U_HOME");
    platform::paths::resetForTests();
}

}  // namespace
}  // namespace viewertest

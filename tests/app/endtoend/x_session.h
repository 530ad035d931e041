#pragma once
// The session fixture on a real X server: skips itself without one, presses
// controls with the pointer through the server and keeps the screen as a
// picture in the build tree.

#include "session_fixture.h"
#include "test_support.h"
#include "x_input.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>

namespace apptest {

class XSessionTest : public SessionTest {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            KD_MISSING_TOOL() << "no X server (Xvfb is not installed)";
        SessionTest::SetUp();
    }

    // Presses `control` with the pointer, through the X server.
    static void press(QWidget* control)
    {
        if (!xClick(control->mapToGlobal(control->rect().center())))
            ADD_FAILURE() << "no XTest on the X server";
    }

    // The whole screen, also saved as test-artefacts/<name>.
    static QImage screen(const char* name)
    {
        const fs::path artefacts = fs::path(KD_BINARY_DIR) / "test-artefacts";
        fs::create_directories(artefacts);
        const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        EXPECT_FALSE(shot.isNull());
        EXPECT_TRUE(shot.save(QString::fromStdString((artefacts / name).string()), "PNG"));
        return shot;
    }
};

}  // namespace apptest

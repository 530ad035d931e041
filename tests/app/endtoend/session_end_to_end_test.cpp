// End to end on a real X server: a camera window closed by the operator
// does not keep the next connect from recording (the record buttons are
// pressed with the pointer, the recording read back frame by frame), and
// the password dialog shows its whole prompt on the screen. The screens are
// kept as pictures in the build tree.

#include "app/liveview/frmCamW_P8.h"
#include "app/workforms/frmWork_Password.h"
#include "recording_readback.h"
#include "x_session.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPointer>

namespace apptest {
namespace {

using app::core::session;

using SessionEndToEnd = XSessionTest;

TEST_F(SessionEndToEnd, AfterTheCameraWindowIsClosedTheNextConnectRecordsAndTheRecordingWalksBack)
{
    ASSERT_TRUE(xInputAvailable()) << "the X test extension is needed for pointer input";
    startCamera(3);
    writeCameraFile(1, "Gate");
    showMainWindow();
    choose(0);
    ASSERT_TRUE(session().Connected);
    QPointer<app::liveview::frmCamW_P8> window = app::core::forms::loaded<app::liveview::frmCamW_P8>();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(kdtest::waitFor([&] { return window->isVisible(); }, 5000ms));

    // The operator closes the camera window (what its close box sends).
    window->close();
    ASSERT_TRUE(kdtest::waitFor(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return window.isNull();
        },
        10000ms));
    EXPECT_FALSE(session().Connected);

    // Connect again and record two seconds with the pointer.
    choose(0);
    ASSERT_TRUE(session().Connected);
    const fs::path folder = home / "rec";
    fs::create_directories(folder);
    session().RecFolder = QString::fromStdString(folder.string());
    main->move(0, 0);
    main->raise();
    kdtest::pumpEvents(300ms);
    press(main->imgButton_RecStart);
    ASSERT_TRUE(kdtest::waitFor([] { return session().Recording; }, 5000ms)) << "the record button records";
    kdtest::pumpEvents(2000ms);
    screen("recording_after_reconnect.png");
    press(main->imgButton_RecStop);
    ASSERT_TRUE(kdtest::waitFor([] { return !session().Recording; }, 5000ms));

    const std::vector<fs::path> files = recordingsIn(folder);
    ASSERT_EQ(files.size(), 1u);
    const RecordingWalk walk = walkRecording(files[0]);
    EXPECT_TRUE(walk.finished);
    EXPECT_GE(walk.frames, 2u) << "two seconds of pictures";
    EXPECT_TRUE(walk.countMatches);
    EXPECT_TRUE(walk.reachesEnd) << "the frames lie back to back up to the file's end";
}

TEST_F(SessionEndToEnd, ThePasswordDialogShowsItsWholePromptOnTheScreen)
{
    auto* dialog = app::core::forms::get<app::workforms::frmWork_Password_Cport>("frmWork_Password_Cport");
    ASSERT_NE(dialog, nullptr);
    dialog->move(20, 20);
    dialog->show();
    ASSERT_TRUE(kdtest::waitFor([&] { return dialog->isVisible(); }, 5000ms));
    kdtest::pumpEvents(500ms);
    const QImage shot = screen("password_dialog.png");

    QLabel* prompt = dialog->lblLabel[0];
    const QString text = uiText("WORK_PASSWORD_CPORT_A", "2");
    ASSERT_EQ(prompt->text(), text);
    const QFontMetrics metrics(prompt->font());
    const QRect room(prompt->mapToGlobal(QPoint(0, 0)), prompt->size());
    const QRect needed = metrics.boundingRect(QRect(0, 0, room.width(), 1 << 20), Qt::TextWordWrap, text);
    EXPECT_LE(needed.height(), room.height()) << "the prompt's lines fit its label";
    EXPECT_LE(needed.width(), room.width());
    // Ink on the screen in every line the prompt takes: its last words are
    // shown, not cut off below the label.
    const QColor background = shot.pixelColor(room.right() - 1, room.bottom() - 1);
    const int lines = needed.height() / metrics.lineSpacing();
    ASSERT_GE(lines, 1);
    for (int line = 0; line < lines; ++line) {
        SCOPED_TRACE(line);
        int ink = 0;
        for (int y = room.top() + line * metrics.lineSpacing(); y < room.top() + (line + 1) * metrics.lineSpacing(); ++y)
            for (int x = room.left(); x < room.left() + room.width(); ++x)
                ink += shot.pixelColor(x, y) != background ? 1 : 0;
        EXPECT_GT(ink, 10) << "line " << line << " of the prompt is on the screen";
    }
    dialog->hide();
}

}  // namespace
}  // namespace apptest

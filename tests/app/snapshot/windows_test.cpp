// The snapshot windows in process, against the camera simulator on
// loopback: a JPEG still saved and read back by djpeg and rdjpgcom, a
// bitmap still of the MPEG-4 picture read back by ImageMagick, the caption
// time, the overwrite question, sixteen windows at their cascaded places and
// the seventeenth, and windows that close themselves while loading.

#include "app/core/numbered_messages.h"
#include "app/liveview/frm_snapshot.h"
#include "app/liveview/snapshot_files.h"
#include "app/liveview/snapshot_taking.h"
#include "app/liveview/snapshot_time.h"
#include "session_fixture.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>

#include <sys/stat.h>

namespace apptest {
namespace {

using app::core::session;
using app::liveview::frmSnap;

struct ToolRun {
    int exitCode = -1;
    QString output;
};

// Runs a Debian tool with an argument vector and a time bound.
ToolRun runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program, arguments);
    ToolRun run;
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished(2000);
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = QString::fromLatin1(process.readAllStandardOutput());
    return run;
}

// The viewer shows the whole still fitted into its area, not a corner of it:
// points across it have the colours of the still scaled to the viewer.
void expectShowsWholeStill(QWidget* viewer, const QImage& still)
{
    ASSERT_FALSE(still.isNull());
    const QImage shown = viewer->grab().toImage();
    const QImage fitted = still.scaled(shown.size());
    for (const QPoint at : {QPoint(shown.width() / 10, shown.height() / 4), QPoint(shown.width() / 2, shown.height() / 4),
                            QPoint(shown.width() * 9 / 10, shown.height() / 4)}) {
        const QColor a = shown.pixelColor(at);
        const QColor b = fitted.pixelColor(at);
        EXPECT_LT(std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()), 90)
            << "at " << at.x() << "," << at.y();
    }
}

class SnapshotWindows : public SessionTest {
protected:
    void TearDown() override
    {
        app::liveview::deleteSnapshotTempFiles();
        SessionTest::TearDown();
    }

    // A camera of `type` connected and showing its picture.
    void connectCamera(int type, std::function<void(camsim::CameraState&)> change = {})
    {
        startCamera(type, std::move(change));
        writeCameraFile(1, "Gate");
        showMainWindow();
        choose(0);
        ASSERT_TRUE(session().Connected);
    }

    frmSnap* window(int slot)
    {
        return app::core::forms::loaded<frmSnap>(QStringLiteral("frmSnap%1").arg(slot));
    }

    fs::path tempFile(int slot) const { return app::liveview::snapshotTempFile(slot); }

    // The time text at the end of a window's caption.
    static QString captionTime(const QWidget* w)
    {
        return w->windowTitle().section(QStringLiteral("  "), -1);
    }

    // Saves window `slot` through its menu as `path`, answering the
    // overwrite question (when one comes) with `replace`.
    void saveAs(int slot, const fs::path& path, std::optional<Button> replace = std::nullopt)
    {
        answers.push_back(Answer{Button::Ok, QString::fromStdString(path.string())});
        if (replace)
            answers.push_back(Answer{*replace, {}});
        prompts.clear();
        window(slot)->Mn_SaveEnd->trigger();
        kdtest::pumpEvents(0ms);
    }

    int overwriteQuestions() const
    {
        int n = 0;
        for (const Prompt& p : prompts)
            n += p.kind == platform::presenter::PromptKind::Question
                && p.caption == uiText("MAIN_CONTROL_B_A", "1") && p.text == uiText("MSG_EXCLAMATION", "201");
        return n;
    }
};

TEST_F(SnapshotWindows, AJpegStillIsSavedWithItsCommentAndReadByTheJpegTools)
{
    connectCamera(3);
    const QString before = app::liveview::snapshotTimeText(app::liveview::localClockNow()).left(8);
    ASSERT_EQ(app::liveview::TakeSnapshot(), 1);
    const QString after = app::liveview::snapshotTimeText(app::liveview::localClockNow()).left(8);

    frmSnap* w = window(1);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->Lumo1->widget()->isVisible());
    EXPECT_FALSE(w->picCrt->isVisible());
    const QString name = session().SnapFileNames[1];
    EXPECT_EQ(name, QStringLiteral("KD%1%2").arg(main->winId()).arg(1));
    EXPECT_EQ(session().SnapSlotUsed[1], -1);
    EXPECT_EQ(session().SnapOrder[1], 1);
    // Caption: the text, the slot, two blanks, hh:mm:ss:cc of the clock.
    EXPECT_TRUE(w->windowTitle().startsWith(uiText("SNAP_SHOT", "1") + QStringLiteral("1  ")));
    const QString time = captionTime(w);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d:\\d\\d$")).match(time).hasMatch()) << qPrintable(time);
    EXPECT_TRUE(before <= time.left(8) && time.left(8) <= after) << qPrintable(time);
    EXPECT_EQ(w->Mn_Save->title(), uiText("SNAP_SHOT", "2"));
    EXPECT_EQ(w->Mn_SaveEnd->text(), uiText("SNAP_SHOT", "3"));
    EXPECT_EQ(w->Mn_NoSaveEnd->text(), uiText("SNAP_SHOT", "4"));

    // The temporary file: in the program folder, private.
    const fs::path temp = tempFile(1);
    EXPECT_EQ(temp, home / (name.toStdString() + ".$$$"));
    struct stat info {};
    ASSERT_EQ(::stat(temp.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    const std::string still = kdtest::readFile(temp);
    expectShowsWholeStill(w->Lumo1->widget(), QImage::fromData(QByteArray::fromStdString(still), "JPEG"));

    fs::create_directories(dir / "out");
    const fs::path saved = dir / "out" / "gate.jpg";
    saveAs(1, saved);
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].kind, platform::presenter::PromptKind::SaveFile);
    EXPECT_EQ(prompts[0].filter, QStringLiteral("JPEG(*.jpg)"));
    EXPECT_EQ(prompts[0].text, QString::fromStdString(home.string())) << "the dialog starts in the program folder";
    EXPECT_EQ(kdtest::readFile(saved), still) << "the still, moved unchanged";
    EXPECT_FALSE(fs::exists(temp));
    EXPECT_EQ(window(1), nullptr) << "saving closes the window";
    EXPECT_EQ(session().SnapSlotUsed[1], 0);
    EXPECT_TRUE(session().SnapFileNames[1].isEmpty());
    EXPECT_EQ(session().SnapOrder[1], 0);
    EXPECT_EQ(fs::current_path(), home) << "the program folder stays the current folder";

    const ToolRun comment = runTool(QStringLiteral("rdjpgcom"), {QString::fromStdString(saved.string())});
    EXPECT_EQ(comment.exitCode, 0);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("timestamp = \\d{17};")).match(comment.output).hasMatch())
        << qPrintable(comment.output);
    const ToolRun decoded =
        runTool(QStringLiteral("djpeg"), {QStringLiteral("-pnm"), QString::fromStdString(saved.string())});
    EXPECT_EQ(decoded.exitCode, 0);
    EXPECT_TRUE(decoded.output.startsWith(QStringLiteral("P6\n320 240\n255\n"))) << "a whole 320 x 240 picture";
}

TEST_F(SnapshotWindows, AType20CaptionCarriesTheTimeStampOfTheStill)
{
    startCamera(20);
    sim->repeatFrames(1);  // every frame is the first one: its stamp grows old
    writeCameraFile(1, "Gate");
    showMainWindow();
    choose(0);
    ASSERT_TRUE(session().Connected);
    kdtest::pumpEvents(400ms);
    ASSERT_EQ(app::liveview::TakeSnapshot(), 1);
    const std::string still = kdtest::readFile(tempFile(1));
    const auto stamp = app::liveview::jpegCommentTime(
        std::span(reinterpret_cast<const std::uint8_t*>(still.data()), still.size()));
    ASSERT_TRUE(stamp.has_value());
    EXPECT_EQ(captionTime(window(1)), app::liveview::snapshotTimeText(*stamp));
    EXPECT_NE(captionTime(window(1)), app::liveview::snapshotTimeText(app::liveview::localClockNow()));
}

TEST_F(SnapshotWindows, SavingOverAnExistingFileAsksFirst)
{
    connectCamera(3);
    const fs::path target = dir / "kept.jpg";
    kdtest::writeFile(target, "an earlier picture");
    ASSERT_EQ(app::liveview::TakeSnapshot(), 1);
    const std::string still = kdtest::readFile(tempFile(1));

    saveAs(1, target, Button::Cancel);
    EXPECT_EQ(overwriteQuestions(), 1);
    ASSERT_NE(window(1), nullptr) << "answered Cancel: the window stays with its still";
    EXPECT_EQ(kdtest::readFile(tempFile(1)), still);
    EXPECT_EQ(kdtest::readFile(target), "an earlier picture");

    saveAs(1, dir / "no-such-folder" / "x.jpg");
    EXPECT_EQ(messages(), std::vector<int>{302}) << "a failed move is reported";
    ASSERT_NE(window(1), nullptr) << "and the window keeps its still";
    EXPECT_EQ(kdtest::readFile(tempFile(1)), still);

    saveAs(1, target, Button::Ok);
    EXPECT_EQ(overwriteQuestions(), 1);
    EXPECT_EQ(window(1), nullptr) << "answered OK: replaced and closed";
    EXPECT_EQ(kdtest::readFile(target), still);

    // Cancelling the dialog changes nothing; closing without saving drops
    // the still.
    ASSERT_EQ(app::liveview::TakeSnapshot(), 1);
    const fs::path temp = tempFile(1);
    answers.push_back(Answer{Button::Cancel, {}});
    window(1)->Mn_SaveEnd->trigger();
    ASSERT_NE(window(1), nullptr);
    EXPECT_TRUE(fs::exists(temp));
    window(1)->Mn_NoSaveEnd->trigger();
    kdtest::pumpEvents(0ms);
    EXPECT_EQ(window(1), nullptr);
    EXPECT_FALSE(fs::exists(temp));
    EXPECT_EQ(session().SnapSlotUsed[1], 0);
}

TEST_F(SnapshotWindows, SixteenWindowsCascadeAndTheSeventeenthIsRefused)
{
    connectCamera(3);
    QWidget* camera = app::core::forms::loaded("frmCamW_P8");
    ASSERT_NE(camera, nullptr);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Low and just left of the centre, so that the cascade meets the
    // bottom edge first and the right edge later.
    camera->move(screen.width() / 2 - 170, screen.height() - 200);
    kdtest::pumpEvents(0ms);
    const QRect c = camera->frameGeometry();
    ASSERT_LT(c.x() + c.width() / 2, screen.width() / 2) << "the camera window is in the left half";

    std::vector<QPoint> expected;
    bool heldAtBottom = false;
    bool heldAtRight = false;
    for (int slot = 1; slot <= 16; ++slot) {
        SCOPED_TRACE(slot);
        prompts.clear();
        ASSERT_EQ(app::liveview::TakeSnapshot(), slot);
        const QRect w = window(slot)->frameGeometry();
        // In pixels: the first beside the camera window, then eight pixels
        // down and right, held inside the screen's right and bottom edges.
        QPoint place = slot == 1 ? QPoint(c.x() + c.width(), c.y()) : expected.back() + QPoint(8, 8);
        place.setX(std::min(place.x(), screen.width() - w.width()));
        place.setY(slot == 1 ? place.y() : std::min(place.y(), screen.height() - w.height()));
        expected.push_back(place);
        EXPECT_EQ(w.topLeft(), place);
        heldAtBottom = heldAtBottom || place.y() < expected.front().y() + 8 * (slot - 1);
        heldAtRight = heldAtRight || place.x() < expected.front().x() + 8 * (slot - 1);
        EXPECT_EQ(messages(), slot == 16 ? std::vector<int>{205} : std::vector<int>{})
            << "the snapshot that takes the last slot says so";
    }
    EXPECT_TRUE(heldAtBottom && heldAtRight) << "both limits took part";
    for (int position = 1; position <= 16; ++position)
        EXPECT_EQ(session().SnapOrder[static_cast<std::size_t>(position)], position);
    EXPECT_EQ(session().SnapOrder[17], 0);
    EXPECT_FALSE(app::liveview::snapshotSlotFree());

    prompts.clear();
    EXPECT_EQ(app::liveview::TakeSnapshot(), 0) << "the seventeenth takes no picture";
    EXPECT_TRUE(prompts.empty());
    for (int slot = 1; slot <= 16; ++slot)
        EXPECT_NE(window(slot), nullptr);

    // Closing window 3 frees its slot and moves nobody; the next snapshot
    // takes slot 3 and cascades from the last window of the list.
    const QPoint sixteenth = window(16)->frameGeometry().topLeft();
    main->imgButton_Snap->setEnabled(false);
    window(3)->close();
    kdtest::pumpEvents(0ms);
    EXPECT_EQ(window(3), nullptr);
    EXPECT_TRUE(main->imgButton_Snap->isEnabled()) << "every close enables the snapshot button";
    EXPECT_EQ(session().SnapOrder[3], 4);
    EXPECT_EQ(session().SnapOrder[16], 0);
    for (int slot : {1, 2, 4, 16})
        EXPECT_EQ(window(slot)->frameGeometry().topLeft(), expected[static_cast<std::size_t>(slot - 1)]);
    ASSERT_EQ(app::liveview::TakeSnapshot(), 3);
    EXPECT_TRUE(session().SnapFileNames[3].endsWith(QLatin1Char('3')));
    EXPECT_EQ(session().SnapOrder[16], 3);
    const QRect third = window(3)->frameGeometry();
    EXPECT_EQ(third.topLeft(), QPoint(std::min(sixteenth.x() + 8, screen.width() - third.width()),
                                      std::min(sixteenth.y() + 8, screen.height() - third.height())));
}

TEST_F(SnapshotWindows, AWindowThatCannotShowItsStillLeavesItsSlotFree)
{
    connectCamera(3);
    const fs::path firstTemp = home / ("KD" + std::to_string(main->winId()) + "1.$$$");
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::vector<int> messages;
    };
    const Case cases[] = {
        {"the camera control cannot write the still",
         [&] { fs::create_directories(firstTemp / "in-the-way"); }, {226}},
        {"the bitmap still cannot be loaded",
         [&] {
             // The streaming control has shown no picture: it writes nothing.
             session().CameraType = 11;
             session().MpegMode = 1;
         },
         {204}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompts.clear();
        c.arrange();
        EXPECT_EQ(app::liveview::TakeSnapshot(), 0);
        kdtest::pumpEvents(0ms);
        EXPECT_EQ(messages(), c.messages);
        EXPECT_EQ(window(1), nullptr);
        EXPECT_EQ(session().SnapSlotUsed[1], 0);
        EXPECT_TRUE(session().SnapFileNames[1].isEmpty());
        EXPECT_EQ(session().SnapOrder[1], 0);
        EXPECT_FALSE(fs::is_regular_file(firstTemp)) << "its temporary file is gone";
        std::error_code ignored;
        fs::remove_all(firstTemp, ignored);
        session().CameraType = 3;
        session().MpegMode = 0;
    }
    ASSERT_EQ(app::liveview::TakeSnapshot(), 1) << "the slot serves the next snapshot";
}

TEST_F(SnapshotWindows, ABitmapStillOfTheMpegPictureIsSavedAndReadByImageMagick)
{
    startCamera(11, [](camsim::CameraState& st) { st.imageMode = 1; });
    startRtsp();
    writeCameraFile(1, "Yard");
    showMainWindow();
    choose(0);
    ASSERT_TRUE(session().Connected);
    ASSERT_EQ(session().MpegMode, 1);
    const fs::path probe = dir / "probe.bmp";
    ASSERT_TRUE(kdtest::waitFor(
        [&] { return app::core::Quimbrel1()->call("SaveImage", {probe.string()}) == 0; }, 10s))
        << "the MPEG-4 picture is on show";

    ASSERT_EQ(app::liveview::TakeSnapshot(), 1);
    frmSnap* w = window(1);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(session().SnapFileNames[1].startsWith(QStringLiteral("BKD")));
    EXPECT_TRUE(w->picCrt->isVisible());
    EXPECT_FALSE(w->Lumo1->widget()->isVisible());
    ASSERT_FALSE(w->picCrt->pixmap().isNull());
    expectShowsWholeStill(w->picCrt, QImage(QString::fromStdString(tempFile(1).string()), "BMP"));

    // A name without an extension keeps exactly that name.
    const fs::path saved = dir / "yard-still";
    saveAs(1, saved);
    ASSERT_FALSE(prompts.empty());
    EXPECT_EQ(prompts[0].filter, QStringLiteral("BITMAP(*.bmp)"));
    ASSERT_TRUE(fs::exists(saved));
    const camsim::StreamFormat format = camsim::streamFormatOf(sim->state());
    const ToolRun id = runTool(QStringLiteral("identify"),
                               {QStringLiteral("-format"), QStringLiteral("%m %w %h %z %[channels]"),
                                QString::fromStdString(saved.string())});
    EXPECT_EQ(id.exitCode, 0);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^BMP3? %1 %2 8 srgb$").arg(format.width).arg(format.height))
                    .match(id.output.trimmed())
                    .hasMatch())
        << qPrintable(id.output);
    const std::string bytes = kdtest::readFile(saved);
    ASSERT_GE(bytes.size(), 54u);
    EXPECT_EQ(static_cast<unsigned char>(bytes[28]), 24u) << "24 bits per pixel";
}

}  // namespace
}  // namespace apptest

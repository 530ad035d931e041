// Local recording: start and stop through the camera control, and the
// recorded-file pair moves (also between two file systems).

#include "app/core/recorded_file_move.h"
#include "app/core/recording_session.h"
#include "session_fixture.h"

#include <QLabel>

#include <sys/stat.h>

namespace apptest {
namespace {

using app::core::session;

// Drives recording and the hand-over of recorded files through the session's shared state and real
// files, then checks the flags, the prompts and what lies on disk. The recording test needs a
// connected camera, so it builds one up step by step before the first start. The pair tests need
// none: they write small files and pass the paths to CheckRecordedFilePair. Because session fields
// and `prompts` outlast a table row, the rows clear what they check before they act.
class Recording : public SessionTest {};

TEST_F(Recording, StartAndStopThroughTheCameraControl)
{
    // The order matters: the camera window takes the simulator's port as it loads, and the main
    // window lists the camera files as it is loaded. So the simulator and the file must both exist
    // before the window shows and entry 0 is chosen.
    startCamera(3);
    writeCameraFile(1, "Gate");
    showMainWindow();
    choose(0);
    ASSERT_TRUE(session().Connected);

    struct Case {
        const char* what;
        QString folder;
        bool started;
        int message;  // 0: none
    };
    const Case cases[] = {
        {"into the camera's folder", QString::fromStdString((home / "rec").string()), true, 0},
        {"into a folder that cannot be used", "/proc/no-such-folder", false, 320},
    };
    fs::create_directories(home / "rec");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompts.clear();
        // The first row ends after a full start and stop, so these fields are set again here.
        // Otherwise the failing row's expected false and 0 could not be told from leftovers.
        session().RecFolder = c.folder;
        session().Recording = false;
        session().LocalRecState = 0;
        // The result is 0 for the unusable folder too, so it says nothing about success. Only the
        // two session fields and the prompts tell the rows apart.
        EXPECT_EQ(app::core::StartRecording(), 0);
        EXPECT_EQ(session().Recording, c.started);
        EXPECT_EQ(session().LocalRecState, c.started ? 1 : 0) << "set only for a recording that really runs";
        if (c.started) {
            EXPECT_EQ(main->lblCamStatus->text(), uiText("PLAYSTATUS_A", "2"));
            EXPECT_EQ(main->tmrRecLamp.interval(), 500);
            EXPECT_TRUE(prompts.empty());
            // Events have to run between start and stop so that pictures can arrive and be
            // written; the size check below needs at least one file with content.
            kdtest::pumpEvents(800ms);
            EXPECT_EQ(app::core::StopRecording(), -1);
            EXPECT_FALSE(session().Recording);
            EXPECT_EQ(main->tmrRecLamp.interval(), 0);
            bool recorded = false;
            // The search goes into subfolders and accepts any non-empty regular file, so the test
            // does not depend on how the recording is named or where under the folder it is put.
            for (const auto& entry : fs::recursive_directory_iterator(home / "rec"))
                recorded = recorded || (entry.is_regular_file() && entry.file_size() > 0);
            EXPECT_TRUE(recorded) << "a recorded file was written";
        } else {
            ASSERT_EQ(prompts.size(), 1u);
            EXPECT_TRUE(prompts[0].text.endsWith(uiText("MSG_CRITICAL", std::to_string(c.message).c_str())));
        }
    }
}

class RecordedFilePair : public SessionTest {
protected:
    // A folder on another file system than the test's folder, when there is
    // one (/dev/shm is a tmpfs on most systems).
    std::optional<fs::path> otherFileSystem()
    {
        struct stat here {}, there {};
        // Device numbers decide, not paths: equal st_dev values mean a move between the two would
        // stay on one file system. A failed stat counts as having no second one.
        if (::stat(home.c_str(), &here) != 0 || ::stat("/dev/shm", &there) != 0 || here.st_dev == there.st_dev)
            return std::nullopt;
        return fs::path("/dev/shm");
    }
};

TEST_F(RecordedFilePair, MovesThePairMainFileFirstAndNeverSplitsIt)
{
    struct Case {
        const char* what;
        const char* source;
        const char* destination;
        bool writeCompanion;
        bool blockCompanion;      // something already stands at the companion's destination
        bool otherFs;
        bool moved;
        std::vector<int> messages;
    };
    // The two rows with 302 block only the companion's destination. The main file could move on
    // its own, so they show that it goes back when its companion cannot follow.
    const Case cases[] = {
        {"a JPEG recording with its companion", "a.mjp", "out/a.mjp", true, false, false, true, {}},
        {"an MPEG-4 recording with its companion", "b.mpg", "out/b.mpg", true, false, false, true, {}},
        {"a file without a companion", "c.rec", "out/c.rec", false, false, false, true, {}},
        {"a recording whose companion cannot follow", "d.mjp", "out/d.mjp", true, true, false, false, {302}},
        {"to another file system", "e.mjp", "e.mjp", true, false, true, true, {}},
        {"to another file system, companion blocked", "f.mpg", "f.mpg", true, true, true, false, {302}},
    };
    const std::optional<fs::path> other = otherFileSystem();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A machine without a second file system fails the row instead of passing it unseen, and
        // the remaining rows still run.
        if (c.otherFs && !other) {
            ADD_FAILURE() << "no second file system to move to";
            continue;
        }
        prompts.clear();
        kdtest::TempDir otherDir;  // on the test's file system
        fs::path target;
        std::optional<kdtest::TempDir> shm;
        if (c.otherFs) {
            // /dev/shm is shared by all processes, so the process id keeps parallel runs apart:
            // process 4711 moving e.mjp uses kd-m5u-test-4711-e.mjp.
            target = *other / ("kd-m5u-test-" + std::to_string(::getpid()) + "-" + c.destination);
        } else {
            fs::create_directories(dir / "out");
            target = dir / c.destination;
        }
        const fs::path source = dir / c.source;
        kdtest::writeFile(source, "frames");
        const auto companion = app::core::companionOf(source);
        if (c.writeCompanion && companion)
            kdtest::writeFile(*companion, "index");
        // The companion's destination is the target's name with the companion's own extension.
        // Without a companion this stays equal to `target`, and the second removal below then
        // finds nothing to do.
        fs::path targetCompanion = target;
        if (companion)
            targetCompanion.replace_extension(companion->extension());
        if (c.blockCompanion)
            kdtest::writeFile(targetCompanion, "already here");

        app::core::CheckRecordedFilePair(QString::fromStdString(source.string()), QString::fromStdString(target.string()));
        EXPECT_EQ(messages(), c.messages);
        // Together the two checks demand that exactly one of source and target exists: a copy left
        // behind fails as surely as a lost file.
        EXPECT_EQ(fs::exists(target), c.moved);
        EXPECT_EQ(fs::exists(source), !c.moved) << "the main file is back where it was";
        if (c.writeCompanion && companion) {
            EXPECT_EQ(fs::exists(*companion), !c.moved);
            if (c.moved)
                EXPECT_EQ(kdtest::readFile(targetCompanion), "index");
        }
        if (c.moved)
            EXPECT_EQ(kdtest::readFile(target), "frames");
        if (c.blockCompanion)
            EXPECT_EQ(kdtest::readFile(targetCompanion), "already here") << "nothing is overwritten";
        // Files in /dev/shm lie outside the test's own folder and must be removed here. The
        // error_code overload keeps a failed removal from throwing and ending the remaining rows.
        std::error_code ignored;
        fs::remove(target, ignored);
        fs::remove(targetCompanion, ignored);
        fs::remove(source, ignored);
        if (companion)
            fs::remove(*companion, ignored);
    }
}

TEST_F(RecordedFilePair, EmptyOrMissingFilesAndNamelessHandOvers)
{
    // A file of zero bytes is reported like a missing one, with 306, while an empty source name
    // passes without any message.
    kdtest::writeFile(dir / "empty.mjp", "");
    struct Case {
        QString source;
        std::vector<int> messages;
    };
    const Case cases[] = {
        {QString::fromStdString((dir / "empty.mjp").string()), {306}},
        {QString::fromStdString((dir / "missing.mjp").string()), {306}},
        {QString(), {}},
    };
    for (const Case& c : cases) {
        prompts.clear();
        app::core::CheckRecordedFilePair(c.source, QString::fromStdString((dir / "x.mjp").string()));
        EXPECT_EQ(messages(), c.messages) << c.source.toStdString();
        EXPECT_FALSE(fs::exists(dir / "x.mjp"));
    }
}

TEST_F(RecordedFilePair, AMoveToAnotherFileSystemShowsTheMovingNotice)
{
    // The optional is dereferenced below, so the test has to stop here when there is no second
    // file system.
    ASSERT_TRUE(otherFileSystem());
    kdtest::writeFile(dir / "g.rec", "frames");
    const fs::path target = *otherFileSystem() / ("kd-m5u-test-notice-" + std::to_string(::getpid()) + ".rec");
    bool shownDuringMove = false;
    QObject probe;
    // The notice is shown before the move and gone after it.
    app::core::forms::setLoader("frmWork_FileMoveMsg", [&] {
        // The flag records that the form was loaded, which happens only when something asks for it
        // by name.
        shownDuringMove = true;
        auto* notice = new QWidget;
        notice->setObjectName("frmWork_FileMoveMsg");
        return notice;
    });
    app::core::CheckRecordedFilePair(QString::fromStdString((dir / "g.rec").string()),
                                     QString::fromStdString(target.string()));
    EXPECT_TRUE(shownDuringMove);
    EXPECT_EQ(app::core::forms::loaded("frmWork_FileMoveMsg"), nullptr);
    EXPECT_TRUE(fs::exists(target));
    fs::remove(target);

    // On the same file system: no notice.
    shownDuringMove = false;
    // The first notice is already unloaded, so showing another would have to run the loader again
    // and set the flag.
    kdtest::writeFile(dir / "h.rec", "frames");
    app::core::CheckRecordedFilePair(QString::fromStdString((dir / "h.rec").string()),
                                     QString::fromStdString((dir / "i.rec").string()));
    EXPECT_FALSE(shownDuringMove);
    EXPECT_TRUE(fs::exists(dir / "i.rec"));
}

}  // namespace
}  // namespace apptest

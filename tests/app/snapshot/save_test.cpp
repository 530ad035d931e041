// Saving a still: the move to the chosen name on one file system and across
// two, the question before an existing file is replaced (answered either
// way), and failures that leave both the still and the existing file whole.
// Also the private temporary files and their removal at the program's end.

#include "app/liveview/snapshot_files.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using app::liveview::SaveResult;

// A folder on another file system than the test's temp folder, when there
// is one (/dev/shm is a tmpfs on most systems); removed afterwards.
class OtherFileSystemDir {
public:
    explicit OtherFileSystemDir(const fs::path& near)
    {
        struct stat here {}, there {};
        if (::stat(near.c_str(), &here) != 0 || ::stat("/dev/shm", &there) != 0 || here.st_dev == there.st_dev)
            return;
        std::string pattern = "/dev/shm/kd-snapshot-XXXXXX";
        if (::mkdtemp(pattern.data()))
            path_ = pattern;
    }
    ~OtherFileSystemDir()
    {
        std::error_code ignored;
        if (path_)
            fs::remove_all(*path_, ignored);
    }
    const std::optional<fs::path>& path() const { return path_; }

private:
    std::optional<fs::path> path_;
};

int entriesIn(const fs::path& folder)
{
    int n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder))
        ++n;
    return n;
}

TEST(SnapshotSave, MovesTheStillAndNeverLosesAFile)
{
    enum class Target { Absent, File, Folder, TheStill, MissingFolder };
    enum class Answer { NotAsked, Yes, No };
    struct Case {
        const char* what;
        bool otherFs;
        Target target;
        Answer answer;
        bool failingWrite;
        SaveResult result;
    };
    const Case cases[] = {
        {"a new name", false, Target::Absent, Answer::NotAsked, false, SaveResult::Saved},
        {"an existing file, replacing confirmed", false, Target::File, Answer::Yes, false, SaveResult::Saved},
        {"an existing file, replacing declined", false, Target::File, Answer::No, false, SaveResult::Declined},
        {"a folder of that name", false, Target::Folder, Answer::NotAsked, false, SaveResult::Failed},
        {"the still's own file", false, Target::TheStill, Answer::NotAsked, false, SaveResult::Failed},
        {"a folder that does not exist", false, Target::MissingFolder, Answer::NotAsked, false, SaveResult::Failed},
        {"a new name on another file system", true, Target::Absent, Answer::NotAsked, false, SaveResult::Saved},
        {"another file system, replacing confirmed", true, Target::File, Answer::Yes, false, SaveResult::Saved},
        {"another file system, replacing declined", true, Target::File, Answer::No, false, SaveResult::Declined},
        {"another file system, the write fails", true, Target::Absent, Answer::NotAsked, true, SaveResult::Failed},
        {"another file system, the write fails while replacing", true, Target::File, Answer::Yes, true,
         SaveResult::Failed},
    };
    const std::string still(200 * 1024, 'S');
    const std::string old = "the file that was there";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kdtest::TempDir dir;
        OtherFileSystemDir other(dir.path());
        if (c.otherFs && !other.path()) {
            ADD_FAILURE() << "no second file system to save to";
            continue;
        }
        const fs::path folder = c.otherFs ? *other.path() : dir / "saved";
        fs::create_directories(folder);
        const fs::path from = dir / "KD12343.$$$";
        kdtest::writeFile(from, still);
        fs::path to = folder / "gate.jpg";
        switch (c.target) {
        case Target::Absent: break;
        case Target::File: kdtest::writeFile(to, old); break;
        case Target::Folder: fs::create_directories(to / "inside"); break;
        case Target::TheStill: to = from; break;
        case Target::MissingFolder: to = folder / "missing" / "gate.jpg"; break;
        }
        const int entriesBefore = entriesIn(folder);

        int asked = 0;
        SaveResult result;
        {
            std::optional<kdtest::FileSizeLimit> limit;
            if (c.failingWrite)
                limit.emplace(4096);
            result = app::liveview::saveSnapshotFile(from, to, [&] {
                ++asked;
                return c.answer == Answer::Yes;
            });
        }
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(asked, c.answer == Answer::NotAsked ? 0 : 1);
        if (result == SaveResult::Saved) {
            EXPECT_EQ(kdtest::readFile(to), still) << "the still, unchanged";
            EXPECT_FALSE(fs::exists(from)) << "moved, not copied";
            EXPECT_EQ(entriesIn(folder), c.target == Target::File ? entriesBefore : entriesBefore + 1)
                << "no working file left beside it";
        } else {
            EXPECT_EQ(kdtest::readFile(from), still) << "the still stays in its file";
            EXPECT_EQ(entriesIn(folder), entriesBefore) << "nothing left behind in the target's folder";
            if (c.target == Target::File)
                EXPECT_EQ(kdtest::readFile(to), old) << "the existing file stays whole";
        }
    }
}

TEST(SnapshotTempFiles, ArePrivateNeverFollowALinkAndGoByTheirFullPathsAtTheEnd)
{
    kdtest::TempDir dir;
    const fs::path victim = dir / "victim.txt";
    kdtest::writeFile(victim, "keep me");
    const fs::path stale = dir / "KD11.$$$";
    const fs::path linked = dir / "KD12.$$$";
    const fs::path fresh = dir / "KD13.$$$";
    const fs::path notOurs = dir / "KD99.$$$";
    kdtest::writeFile(stale, "an earlier run's still");
    fs::permissions(stale, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read
                               | fs::perms::others_read);
    fs::create_symlink(victim, linked);
    kdtest::writeFile(notOurs, "someone else's");

    struct Case {
        const char* what;
        fs::path file;
    };
    const Case cases[] = {
        {"over a stale file readable by others", stale},
        {"over a link to another file", linked},
        {"a new file", fresh},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(app::liveview::createPrivateSnapshotFile(c.file));
        struct stat info {};
        ASSERT_EQ(::lstat(c.file.c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_mode & 07777, 0600u);
        EXPECT_EQ(info.st_size, 0);
    }
    EXPECT_EQ(kdtest::readFile(victim), "keep me") << "the link was replaced, not followed";

    // A window's close removes its own file at once.
    app::liveview::removeSnapshotTempFile(fresh);
    EXPECT_FALSE(fs::exists(fresh));
    kdtest::writeFile(fresh, "made again by someone else");

    app::liveview::deleteSnapshotTempFiles();
    EXPECT_FALSE(fs::exists(fs::symlink_status(stale)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(linked)));
    EXPECT_TRUE(fs::exists(fresh)) << "forgotten once its window removed it";
    EXPECT_TRUE(fs::exists(notOurs)) << "only the files this run made";
    EXPECT_EQ(kdtest::readFile(victim), "keep me");
}

}  // namespace

/*
 * Checks how the program folder is chosen and what is built on it: lookup of files ignoring case,
 * cleaning of file names, private temp files and folders, and free space. The choice goes from
 * KDM5U_HOME to an install folder that is writable and holds the settings file, then to the data
 * home. It is cached, so a test sets up its variables and files before the first call and calls
 * resetForTests() to have it made again. The fixture points the sources at a temp folder, and
 * ScopedEnv puts the environment back.
 */
#include "platform/paths/paths.h"
#include "platform/paths/paths_testing.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace paths = platform::paths;
namespace fs = std::filesystem;

namespace {

// Gives the permission bits without the file type, or 0 if the file cannot be examined, so a
// missing file fails a comparison with 0700 or 0600.
unsigned fileMode(const fs::path& file)
{
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

// Sets an environment variable for the life of the object, then restores it.
class ScopedEnv {
public:
    // An empty optional means that the variable must be absent during the object's life, which
    // differs from being set to an empty string.
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name)
    {
        // The old value is copied into a string before the change, as setenv and unsetenv may
        // invalidate the pointer getenv returned.
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        // A variable that was absent before is removed again, not left behind empty.
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    // A copy would restore the variable a second time, at whatever moment it happened to be
    // destroyed.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the pointer is kept, so the name has to outlive the object; the string literals used
    // here do.
    const char* name_;
    std::optional<std::string> old_;
};

// Every test gets a fake install folder and a fake data home inside a temp
// folder, so that the real ~/.local/share is never touched, and the current
// directory and the cached program folder are restored afterwards.
class Paths : public ::testing::Test {
protected:
    // Members are initialised in the order written, and the order matters: install and dataHome
    // are built from dir, and data reads dataHome.
    kdtest::TempDir dir;
    fs::path install = dir / "install";
    fs::path dataHome = dir / "data";
    // A KDM5U_HOME from the shell running the tests would win over the folders prepared here, so
    // it is removed.
    ScopedEnv noHome{"KDM5U_HOME", std::nullopt};
    ScopedEnv data{"XDG_DATA_HOME", dataHome.string()};
    fs::path savedCwd = fs::current_path();

    void SetUp() override
    {
        fs::create_directories(install / "defaults");
        paths::testing::setInstallFolder(install);
        // Needed besides the new install folder, because a folder chosen earlier in the same
        // process would otherwise be returned from the cache.
        paths::resetForTests();
    }
    void TearDown() override
    {
        // Leaves the temp folder in case a test made it the current directory. This runs before
        // dir is destroyed, as members outlive TearDown.
        fs::current_path(savedCwd);
        // An empty path lifts the override, so installFolder() goes back to the folder of the
        // executable.
        paths::testing::setInstallFolder({});
        paths::resetForTests();
    }
};

TEST_F(Paths, HomeVariableWinsAndIsCreatedPrivate)
{
    // Two missing levels, so that the parent created on the way is also shown to get mode 0700,
    // not just the last folder.
    const fs::path home = dir / "home" / "nested";
    kdtest::writeFile(install / "LUMO.INI", "");  // would qualify the install folder
    ScopedEnv env("KDM5U_HOME", home.string());
    EXPECT_EQ(paths::programFolder(), home);
    EXPECT_TRUE(fs::is_directory(home));
    EXPECT_EQ(fileMode(home), 0700u);
    EXPECT_EQ(fileMode(dir / "home"), 0700u);
}

TEST_F(Paths, ProgramFolderIsChosenOnceUntilReset)
{
    ScopedEnv env("KDM5U_HOME", (dir / "first").string());
    EXPECT_EQ(paths::programFolder(), dir / "first");
    ::setenv("KDM5U_HOME", (dir / "second").c_str(), 1);
    // The variable has changed but the cached choice stands; only the reset below makes the new
    // value count.
    EXPECT_EQ(paths::programFolder(), dir / "first");
    paths::resetForTests();
    EXPECT_EQ(paths::programFolder(), dir / "second");
}

TEST_F(Paths, InstallFolderHoldingTheSettingsFileIsTheProgramFolder)
{
    kdtest::writeFile(install / "LUMO.INI", "; settings\r\n");
    EXPECT_EQ(paths::programFolder(), install);
    // Choosing the install folder must not leave an unused data home behind as a side effect.
    EXPECT_FALSE(fs::exists(dataHome));
}

TEST_F(Paths, InstallFolderWithoutSettingsFileFallsBackToTheDataHome)
{
    fs::create_directory(install / "LUMO.INI");  // a folder of that name is not the file
    EXPECT_EQ(paths::programFolder(), dataHome / "kd-m5u");
}

// The program folder chosen by a child process that sees `folder` mounted
// read-only in a mount namespace of its own (a bind mount over itself): the
// way to deny root the right to write. The bind mount never reaches the rest
// of the system. On failure the text says what failed.
std::string programFolderWithReadOnly(const fs::path& folder)
{
    // The pipe carries the child's answer back, since nothing the child stores in memory is
    // visible to the parent.
    int out[2];
    if (::pipe(out) != 0)
        return "pipe failed";
    const pid_t child = ::fork();
    if (child < 0)
        return "fork failed";
    // The child leaves through _exit, so it neither runs the parent's exit handlers nor goes on
    // with the remaining tests.
    if (child == 0) {
        ::close(out[0]);
        std::string answer;
        // The order of the steps counts. The new namespace comes first, then its mounts are made
        // private, because with shared propagation the bind mount would show up outside as well.
        // The read-only flag takes a second mount call, as Linux ignores it when the bind mount is
        // first made.
        if (::unshare(CLONE_NEWNS) != 0)
            answer = std::string("unshare failed: ") + std::strerror(errno);
        else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            answer = std::string("making the mounts private failed: ") + std::strerror(errno);
        else if (::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0
                 || ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            answer = std::string("the read-only bind mount failed: ") + std::strerror(errno);
        else
            answer = paths::programFolder().string();
        const ssize_t written = ::write(out[1], answer.data(), answer.size());
        ::_exit(written == static_cast<ssize_t>(answer.size()) ? 0 : 1);
    }
    ::close(out[1]);
    // The parent's copy of the write end is closed by now. Were it still open, read() would never
    // report the end of the data and the loop below would not finish.
    std::string answer;
    char buffer[512];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    // Waiting comes after the reading, so the child cannot be stuck on a full pipe while the
    // parent waits for it to exit.
    int status = 0;
    ::waitpid(child, &status, 0);
    // Catches a crash or a short write. A failed unshare or mount still exits with 0, but its
    // message then stands where the path should be and fails the comparison in the test.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "the child failed: " + answer;
    return answer;
}

TEST_F(Paths, ReadOnlyInstallFolderFallsBackToTheDataHome)
{
    kdtest::writeFile(install / "LUMO.INI", "");
    if (::geteuid() == 0) {
        // Root writes to any folder whatever its mode; only a read-only
        // mount stops it.
        EXPECT_EQ(programFolderWithReadOnly(install), (dataHome / "kd-m5u").string());
        // The child made its choice in its own copy of memory, so nothing is cached here and the
        // parent still chooses for itself.
        EXPECT_EQ(paths::programFolder(), install) << "writable again outside the child's mount namespace";
        return;
    }
    fs::permissions(install, fs::perms::owner_read | fs::perms::owner_exec);
    // The result is kept and checked only after the rights are back, so the folder is writable
    // again whether or not the check passes.
    const fs::path chosen = paths::programFolder();
    fs::permissions(install, fs::perms::owner_all);
    EXPECT_EQ(chosen, dataHome / "kd-m5u");
}

TEST_F(Paths, DataHomeFolderIsCreatedPrivateAndSeededWithoutOverwriting)
{
    kdtest::writeFile(install / "defaults" / "Lumo.ini", "; default settings\r\n");
    kdtest::writeFile(install / "defaults" / "recordplay.ini", "default recording settings");
    // Only plain files are seeded; this folder must not turn up in the target.
    fs::create_directory(install / "defaults" / "subfolder");
    const fs::path target = dataHome / "kd-m5u";
    fs::create_directories(target);
    // Same name as a default file but in other case. Seeding has to treat it as present, or the
    // user would end up with two files differing only in spelling.
    kdtest::writeFile(target / "RECORDPLAY.INI", "mine");
    ::chmod(target.c_str(), 0755);

    EXPECT_EQ(paths::programFolder(), target);
    EXPECT_EQ(kdtest::readFile(target / "Lumo.ini"), "; default settings\r\n");
    // Seeded settings are readable by the owner alone, whatever the mode of the default they were
    // copied from.
    EXPECT_EQ(fileMode(target / "Lumo.ini"), 0600u);
    EXPECT_EQ(kdtest::readFile(target / "RECORDPLAY.INI"), "mine");
    EXPECT_FALSE(fs::exists(target / "recordplay.ini"));
    EXPECT_FALSE(fs::exists(target / "subfolder"));

    // Second round, with the data home gone: now both levels are created by the call itself and
    // their modes can be checked. Without the reset the cached path would simply be returned.
    fs::remove_all(dataHome);
    paths::resetForTests();
    EXPECT_EQ(paths::programFolder(), target);
    EXPECT_EQ(fileMode(dataHome), 0700u);
    EXPECT_EQ(fileMode(target), 0700u);
    EXPECT_EQ(kdtest::readFile(target / "Lumo.ini"), "; default settings\r\n");
}

TEST_F(Paths, DataHomeDefaultsToHomeLocalShare)
{
    const fs::path home = dir / "user";
    ScopedEnv envHome("HOME", home.string());
    // Both an empty and a relative XDG_DATA_HOME count as not set, as the XDG base directory rules
    // demand. The inner ScopedEnv hides the fixture's value for one pass.
    for (const char* xdg : {"", "relative/ignored"}) {
        ScopedEnv envData("XDG_DATA_HOME", std::string(xdg));
        // Without this the second pass would get the first one's cached answer and prove nothing.
        paths::resetForTests();
        EXPECT_EQ(paths::programFolder(), home / ".local" / "share" / "kd-m5u") << xdg;
    }
    // Removed so that configHome() has to fall back to HOME as well.
    ScopedEnv envConfig("XDG_CONFIG_HOME", std::nullopt);
    EXPECT_EQ(paths::configHome(), home / ".config");
}

TEST_F(Paths, FilesAreFoundIgnoringCaseAndTheExistingSpellingWins)
{
    ScopedEnv env("KDM5U_HOME", (dir / "prog").string());
    const fs::path prog = paths::programFolder();
    kdtest::writeFile(prog / "LUMO.INI", "upper");
    fs::create_directories(prog / "Localize");
    kdtest::writeFile(prog / "Localize" / "EN.TXT", "");

    // What comes back is the spelling on disk, not the one asked for.
    EXPECT_EQ(paths::findIgnoringCase(prog, "Lumo.ini"), prog / "LUMO.INI");
    EXPECT_EQ(paths::programFile("lumo.ini"), prog / "LUMO.INI");
    EXPECT_EQ(paths::programFile("localize/en.txt"), prog / "Localize" / "EN.TXT");
    // programFile gives a path even when nothing matches, so a new file can be created there,
    // while findIgnoringCase gives nothing. In the next line the existing folder's spelling is
    // used and only the last part is taken as written.
    EXPECT_EQ(paths::programFile("New.ini"), prog / "New.ini");
    EXPECT_EQ(paths::programFile("localize/New.txt"), prog / "Localize" / "New.txt");
    EXPECT_EQ(paths::findIgnoringCase(prog, "missing.ini"), std::nullopt);
    // Such names must not lead out of the folder: joining a path with "/etc" by operator/ would
    // discard the folder altogether.
    EXPECT_EQ(paths::findIgnoringCase(prog, ".."), std::nullopt);
    EXPECT_EQ(paths::findIgnoringCase(prog, "/etc"), std::nullopt);
    EXPECT_EQ(paths::findIgnoringCase(dir / "no-such-folder", "x"), std::nullopt);

    // With LUMO.INI also present, the exact spelling is preferred over any other match.
    kdtest::writeFile(prog / "Lumo.ini", "exact");
    EXPECT_EQ(paths::findIgnoringCase(prog, "Lumo.ini"), prog / "Lumo.ini");
    kdtest::writeFile(prog / "lumo.INI", "other");
    // Three files match and none exactly. In byte order capitals come before small letters, so
    // LUMO.INI precedes Lumo.ini and lumo.INI, and the answer does not hang on the order in which
    // the folder is listed.
    EXPECT_EQ(paths::findIgnoringCase(prog, "lUMO.ini"), prog / "LUMO.INI");  // first in order
}

TEST_F(Paths, EnterProgramFolderMakesItTheCurrentDirectory)
{
    ScopedEnv env("KDM5U_HOME", (dir / "prog").string());
    ASSERT_TRUE(paths::enterProgramFolder());
    // The system reports the current directory with symbolic links resolved, so the expected path
    // is resolved too.
    EXPECT_EQ(fs::current_path(), fs::canonical(dir / "prog"));
}

TEST(PathsPlainFileName, NamesFromOutsideBecomeOneSafeName)
{
    // Separators, control characters and NUL become "_", while dots stay unless the whole name is
    // "." or "..". The limit is 255 bytes, not characters: in the last case 254 letters are
    // followed by a two-byte character, and a cut at 255 would split it, so 254 remain. The NUL
    // case passes its length, as the string would otherwise end after "a".
    struct Case {
        std::string name;
        std::string expected;
    } cases[] = {
        {"snapshot.jpg", "snapshot.jpg"},
        {"../../etc/passwd", ".._.._etc_passwd"},
        {"a/b", "a_b"},
        {"x\\y", "x_y"},
        {"..", "_"},
        {".", "_"},
        {"", "_"},
        {"...", "..."},
        {std::string("a\0b", 3), "a_b"},
        {"tab\there\nnew\x7f", "tab_here_new_"},
        {"Kamera \xC3\xA4", "Kamera \xC3\xA4"},
        {std::string(300, 'n'), std::string(255, 'n')},
        {std::string(254, 'n') + "\xC3\xA4" + "z", std::string(254, 'n')},
    };
    for (const Case& c : cases)
        EXPECT_EQ(paths::plainFileName(c.name), c.expected) << c.name;
}

TEST_F(Paths, TempFilesArePrivateUniqueAndInThePrivateFolder)
{
    ScopedEnv env("KDM5U_HOME", (dir / "prog").string());
    const fs::path tmp = paths::privateTempFolder();
    EXPECT_EQ(tmp, dir / "prog" / "tmp");
    EXPECT_EQ(fileMode(tmp), 0700u);

    std::set<fs::path> seen;
    for (int i = 0; i < 40; ++i) {
        std::optional<paths::TempFile> file = paths::makeTempFile("snap", ".jpg");
        ASSERT_TRUE(file);
        // The file arrives already open for writing, and closing the descriptor is up to the
        // caller.
        EXPECT_EQ(::write(file->fd, "x", 1), 1);
        ::close(file->fd);
        EXPECT_EQ(file->path.parent_path(), tmp);
        const std::string name = file->path.filename().string();
        EXPECT_EQ(name.rfind("snap", 0), 0u) << name;
        EXPECT_EQ(name.substr(name.size() - 4), ".jpg");
        EXPECT_EQ(fileMode(file->path), 0600u);
        // insert() reports false for a path seen before, so a repeated name fails here even though
        // the earlier files still exist.
        EXPECT_TRUE(seen.insert(file->path).second) << name;
    }

    // Prefix and suffix are cleaned like any outside name, "../up/" becoming ".._up_". The long
    // prefix is what gets shortened, so the suffix survives at the end.
    std::optional<paths::TempFile> odd = paths::makeTempFile("../up/" + std::string(400, 'p'), "/x");
    ASSERT_TRUE(odd);
    ::close(odd->fd);
    EXPECT_EQ(odd->path.parent_path(), tmp);
    EXPECT_LE(odd->path.filename().string().size(), 255u);
    EXPECT_EQ(odd->path.filename().string().substr(0, 6), ".._up_");
    EXPECT_EQ(odd->path.filename().string().substr(odd->path.filename().string().size() - 2), "_x");

    // An existing temp folder with wider rights is narrowed again.
    ::chmod(tmp.c_str(), 0755);
    EXPECT_EQ(paths::privateTempFolder(), tmp);
    EXPECT_EQ(fileMode(tmp), 0700u);
}

// Folders for one job each: new, empty, private, inside the private
// folder whatever the prefix; none when the private folder is taken by a file.
TEST_F(Paths, TempFoldersAreNewPrivateAndInThePrivateFolder)
{
    ScopedEnv env("KDM5U_HOME", (dir / "prog").string());
    const fs::path tmp = paths::privateTempFolder();
    std::set<fs::path> seen;
    // "card" appears twice to show that one prefix gives two different folders; the other two try
    // to leave the private folder and to exceed the name length.
    for (const std::string& prefix : std::vector<std::string>{"card", "card", "../up/x", std::string(400, 'p')}) {
        const std::optional<fs::path> folder = paths::makeTempFolder(prefix);
        ASSERT_TRUE(folder) << prefix;
        EXPECT_EQ(folder->parent_path(), tmp);
        EXPECT_TRUE(fs::is_empty(*folder));
        EXPECT_EQ(fileMode(*folder), 0700u);
        EXPECT_LE(folder->filename().string().size(), 106u);
        EXPECT_TRUE(seen.insert(*folder).second) << *folder;
    }
    // With a file in the folder's place, the call has to give nothing and leave that file as it
    // was.
    fs::remove_all(tmp);
    kdtest::writeFile(tmp, "a file where the folder belongs");
    EXPECT_FALSE(paths::makeTempFolder("card"));
    EXPECT_EQ(kdtest::readFile(tmp), "a file where the folder belongs");
}

TEST_F(Paths, FreeBytesReportsSpaceAndZeroOnError)
{
    const fs::path cwd = fs::current_path();
    EXPECT_GT(paths::freeBytes("/tmp"), 0u);
    // Zero stands for a failed query as well as for a full disk, so callers cannot tell the two
    // apart.
    EXPECT_EQ(paths::freeBytes(dir / "no-such-folder"), 0u);
    EXPECT_EQ(fs::current_path(), cwd);
}

TEST_F(Paths, InstallFolderIsTheExecutablesFolder)
{
    // Lifts the fixture's override, so the real lookup is tested; /proc/self/exe is the link to
    // the running test program.
    paths::testing::setInstallFolder({});
    EXPECT_EQ(paths::installFolder(), fs::canonical("/proc/self/exe").parent_path());
}

}  // namespace

/*
 * Decides which folder holds the program's files and resolves names inside it. programFolder()
 * keeps the first choice stored in g_programFolder, and programFile() and enterProgramFolder()
 * build on that answer. The choice looks at the environment, then the install folder, then the
 * user's data folder, which is seeded from the defaults. Because of the cache, a changed install
 * override affects programFolder() only after resetForTests().
 */
#include "platform/paths/paths.h"
#include "platform/paths/paths_testing.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <optional>

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

namespace platform::paths {

namespace {

namespace fs = std::filesystem;

// Not recursive: installFolder() locks it too, so it must not be called with the lock held.
std::mutex g_mutex;
std::optional<fs::path> g_programFolder;  // guarded by g_mutex
fs::path g_installOverride;               // guarded by g_mutex

// An absolute path from the environment; empty when unset, empty or relative
// (the XDG rules say relative values are to be ignored).
fs::path absoluteFromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || !*value)
        return {};
    fs::path path(value);
    return path.is_absolute() ? path : fs::path();
}

fs::path homeFolder()
{
    fs::path home = absoluteFromEnvironment("HOME");
    if (!home.empty())
        return home;
    struct passwd entry {};
    struct passwd* result = nullptr;
    char buffer[4096];
    // getpwuid_r() also returns 0 when the user has no entry; only a null result shows that.
    if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &result) == 0 && result
        && result->pw_dir)
        return result->pw_dir;
    return "/";
}

// Copies from to a new file to (0600); never replaces an existing file.
bool copyToNewFile(const fs::path& from, const fs::path& to)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    // O_EXCL makes the open fail when the name exists, even as a link. That path returns before
    // the unlink() below, so the existing file stays.
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    char buffer[16384];
    for (;;) {
        ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // 0 is the end of the file; a negative value is a read error and fails the copy.
            ok = n == 0;
            break;
        }
        for (ssize_t done = 0; ok && done < n;) {
            // write() may take less than offered: if 10000 of 16384 bytes go out, the next round
            // writes the remaining 6384.
            const ssize_t w = ::write(out, buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            ok = w > 0;
            done += w > 0 ? w : 0;
        }
        if (!ok)
            break;
    }
    ::close(in);
    // close() comes first in the expression so that it runs even after a failure; it can also
    // report a delayed write error.
    ok = ::close(out) == 0 && ok;
    // A partial copy left behind would count as an existing file at the next seeding and never be
    // completed.
    if (!ok)
        ::unlink(to.c_str());
    return ok;
}

void seedFromDefaults(const fs::path& folder)
{
    std::error_code ec;
    for (fs::directory_iterator it(installFolder() / "defaults", ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError))
            continue;
        const std::string name = it->path().filename().string();
        // Ignoring case here keeps a default "Lumo.ini" from being added beside a user's
        // "lumo.ini".
        if (!findIgnoringCase(folder, name))
            copyToNewFile(it->path(), folder / name);
    }
}

fs::path chooseProgramFolder()
{
    if (const char* home = std::getenv("KDM5U_HOME"); home && *home) {
        std::error_code ec;
        // Made absolute so that the cached path keeps its meaning after enterProgramFolder()
        // changes the current directory.
        fs::path folder = fs::absolute(home, ec);
        if (ec)
            folder = home;
        createPrivateFolders(folder);
        return folder;
    }

    const fs::path install = installFolder();
    if (::access(install.c_str(), W_OK) == 0) {
        if (auto settings = findIgnoringCase(install, kSettingsFileName)) {
            std::error_code ec;
            if (fs::is_regular_file(*settings, ec))
                return install;
        }
    }

    const fs::path folder = dataHome() / "kd-m5u";
    if (createPrivateFolders(folder))
        seedFromDefaults(folder);
    return folder;
}

}  // namespace

fs::path configHome()
{
    fs::path config = absoluteFromEnvironment("XDG_CONFIG_HOME");
    return config.empty() ? homeFolder() / ".config" : config;
}

fs::path dataHome()
{
    fs::path data = absoluteFromEnvironment("XDG_DATA_HOME");
    return data.empty() ? homeFolder() / ".local" / "share" : data;
}

fs::path installFolder()
{
    {
        std::lock_guard lock(g_mutex);
        if (!g_installOverride.empty())
            return g_installOverride;
    }
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // Without a readable link, the current directory stands in for the executable's folder.
    if (ec)
        return fs::current_path(ec);
    return exe.parent_path();
}

fs::path programFolder()
{
    {
        std::lock_guard lock(g_mutex);
        if (g_programFolder)
            return *g_programFolder;
    }
    // Chosen outside the lock (it calls installFolder()); two first callers
    // choose the same folder, and the first one stored is kept.
    fs::path chosen = chooseProgramFolder();
    std::lock_guard lock(g_mutex);
    if (!g_programFolder)
        g_programFolder = std::move(chosen);
    return *g_programFolder;
}

void resetForTests()
{
    std::lock_guard lock(g_mutex);
    // Only the cached choice is dropped; an install override stays in force.
    g_programFolder.reset();
}

fs::path programFile(std::string_view name)
{
    const fs::path given(name);
    if (given.is_absolute())
        return given;
    fs::path path = programFolder();
    for (const fs::path& part : given) {
        // Each part is searched in the folder found so far. A part without a match is added as
        // written, and so are the parts below a missing folder, so a path for a new file still
        // results.
        if (auto found = findIgnoringCase(path, part.string()))
            path = std::move(*found);
        else
            path /= part;
    }
    return path;
}

bool enterProgramFolder()
{
    return ::chdir(programFolder().c_str()) == 0;
}

namespace testing {

void setInstallFolder(const fs::path& folder)
{
    std::lock_guard lock(g_mutex);
    g_installOverride = folder;
}

}  // namespace testing

}  // namespace platform::paths

// What the program removes and puts back when it ends.

#include "app/core/session_state.h"
#include "app/core/shutdown.h"
#include "app_core_fixture.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using apptest::iniValue;

class Shutdown : public apptest::AppCoreTest {};

TEST_F(Shutdown, RemovesExactlyTheProgramsOwnFiles)
{
    app::core::SessionState& s = app::core::session();
    s.SnapFileNames[1] = QStringLiteral("snap01");
    s.SnapFileNames[16] = QStringLiteral("snap16");
    // A snapshot name that holds a path must not lead the deletion out of the program's folder.
    s.SnapFileNames[2] = QStringLiteral("../outside");
    const fs::path work = dir / "work";
    fs::create_directories(work);
    for (const char* name : {"inf.$$$", "snap01.bmp", "snap01.$$$", "snap16.$$$", "notes.$$$", "lumo1.dat",
                             "Lumo.ini"})
        kdtest::writeFile(home / name, "x");
    kdtest::writeFile(dir / "outside.bmp", "x");
    kdtest::writeFile(work / "other.$$$", "x");
    // The current folder holds a temporary file of its own, which would vanish if the deletion
    // worked there and not in the folder it is given.
    fs::current_path(work);

    app::core::deleteProgramTempFiles(home);

    for (const char* gone : {"inf.$$$", "snap01.bmp", "snap01.$$$", "snap16.$$$"})
        EXPECT_FALSE(fs::exists(home / gone)) << gone;
    // notes.$$$ shares the extension of the deleted files, so deletion must go by known names and
    // not by a pattern.
    for (const char* kept : {"notes.$$$", "lumo1.dat", "Lumo.ini"})
        EXPECT_TRUE(fs::exists(home / kept)) << kept;
    EXPECT_TRUE(fs::exists(dir / "outside.bmp"));
    EXPECT_TRUE(fs::exists(work / "other.$$$"));
}

TEST_F(Shutdown, LowersTheRunningCountNotBelowZero)
{
    const fs::path ini = home / "Lumo.ini";
    // A count of 3 becomes 2. Zero, negative, unreadable and missing counts all end as a written
    // 0.
    for (const auto& [before, after] : std::vector<std::pair<const char*, const char*>>{
             {"3", "2"}, {"1", "0"}, {"0", "0"}, {"-4", "0"}, {"x", "0"}, {nullptr, "0"}}) {
        // Removed before each case so that the last one, without a value, really starts with no
        // file.
        fs::remove(ini);
        if (before)
            kdtest::writeFile(ini, std::string("[MultiBoot]\r\nCurrent=") + before + "\r\n");
        app::core::lowerRunningCount(ini);
        EXPECT_EQ(iniValue(ini, "MultiBoot", "Current"), after) << (before ? before : "missing");
    }
}

}  // namespace

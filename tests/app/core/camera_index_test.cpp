// The camera index: which files of the folder it takes, in which order,
// what each entry holds, and how it follows the folder when files are
// added, removed and renamed outside the program.

#include "app/core/camera_index.h"
#include "app/core/session_state.h"
#include "app_core_fixture.h"
#include "platform/profile/profile_file.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

namespace fs = std::filesystem;
namespace ci = app::core::camera_index;
using apptest::iniValue;

using apptest::kCameraFileComment;

// Writes a file that passes as a camera file by default, because its first line is the same marker
// text that rebuild() hands to the index. A test makes a reject by passing another first line or
// an empty name. typeLine is the whole line, not just its value, so "TYPE=" can stand for a type
// that is present but empty.
void writeCamera(const fs::path& file, const std::string& name, const std::string& typeLine = "TYPE=11",
                 const std::string& first = kCameraFileComment.toStdString())
{
    kdtest::writeFile(file, first + "\r\n[camera]\r\nNAME=" + name + "\r\nIPAd=127.0.0.1\r\n" + typeLine + "\r\n");
}

class CameraIndex : public apptest::AppCoreTest {
protected:
    // The index lies in the same folder that is scanned, under a name that does not end in .dat.
    fs::path index() const { return home / "inf.$$$"; }
    QStringList rebuild() { return ci::rebuild(home, index(), kCameraFileComment); }
    // Reads the keys straight from the profile file instead of through ci::read, which stops at
    // the first empty key and so could miss entries left behind further down.
    std::vector<std::string> indexKeys() const { return platform::profile::keys(index(), ci::kSection); }
};

TEST_F(CameraIndex, TakesOnlyMarkedNamedFilesSortedByTheirNumber)
{
    // The files are written out of order, and the numbers are chosen so that text order gives a
    // different result: as text lumo10 comes before lumo2, by number the order is 1, 2, 10.
    writeCamera(home / "lumo10.dat", "Ten");
    writeCamera(home / "lumo2.dat", "Two", "TYPE=03");
    writeCamera(home / "lumo1.dat", "One", "TYPE=");
    // This one is accepted although its ending is in capitals, and since its stem has no number it
    // comes after the numbered files.
    writeCamera(home / "yard.DAT", "Yard", "TYPE=20");
    // From here on each entry fails in one respect: another first line, an empty name, a comma in
    // the name, another ending, no content, and a directory with a fitting name. The comma matters
    // because the index separates its fields with commas.
    writeCamera(home / "lumo5.dat", "Case", "TYPE=11", "; CAMERA CONNECTION FILE");
    writeCamera(home / "lumo6.dat", "", "TYPE=11");
    writeCamera(home / "lumo7.dat", "North,Gate");
    writeCamera(home / "lumo8.txt", "Text");
    kdtest::writeFile(home / "lumo9.dat", "");
    fs::create_directory(home / "lumo11.dat");

    EXPECT_EQ(rebuild(), (QStringList{"One", "Two", "Ten", "Yard"}));
    // An entry is name, file and type, each closed by a comma. The empty TYPE= of lumo1.dat is
    // stored as 99, while the 03 below keeps its leading zero because types are handled as text.
    EXPECT_EQ(iniValue(index(), "filename", "1"), "One,lumo1.dat,99,");
    EXPECT_EQ(iniValue(index(), "filename", "2"), "Two,lumo2.dat,03,");
    EXPECT_EQ(iniValue(index(), "filename", "3"), "Ten,lumo10.dat,11,");
    EXPECT_EQ(iniValue(index(), "filename", "4"), "Yard,yard.DAT,20,");
    const app::core::SessionState& s = app::core::session();
    EXPECT_EQ(s.CameraFileCount, 4);
    // The session tables count from 0 and the index keys from 1, so key 3 (lumo10.dat) is
    // CameraFiles[2] and key 2 is CameraTypes[1].
    EXPECT_EQ(s.CameraFiles[2], "lumo10.dat");
    EXPECT_EQ(s.CameraTypes[1], "03");
}

TEST_F(CameraIndex, FollowsFilesAddedRemovedAndRenamedOutsideTheProgram)
{
    writeCamera(home / "lumo1.dat", "One");
    writeCamera(home / "lumo2.dat", "Two");
    writeCamera(home / "lumo3.dat", "Three");
    ASSERT_EQ(rebuild(), (QStringList{"One", "Two", "Three"}));

    struct Step {
        const char* what;
        std::function<void()> change;
        QStringList names;
        std::vector<std::string> keys;
    };
    // The steps build on one another, so their order matters. After the removal lumo1 and lumo3
    // are left; renaming lumo1 to lumo7 puts Three (3) before One (7); renaming lumo3 to gate
    // takes its number away, so Three moves behind One.
    const std::vector<Step> steps = {
        {"added", [&] { writeCamera(home / "lumo4.dat", "Four"); }, {"One", "Two", "Three", "Four"},
         {"1", "2", "3", "4"}},
        {"removed", [&] { fs::remove(home / "lumo2.dat"); fs::remove(home / "lumo4.dat"); }, {"One", "Three"},
         {"1", "2"}},
        {"renamed", [&] { fs::rename(home / "lumo1.dat", home / "lumo7.dat"); }, {"Three", "One"}, {"1", "2"}},
        {"renamed to another stem", [&] { fs::rename(home / "lumo3.dat", home / "gate.dat"); }, {"One", "Three"},
         {"1", "2"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        EXPECT_EQ(rebuild(), step.names);
        // Comparing the whole key list shows that a shorter list also shrinks the index: going
        // from four files to two has to drop keys 3 and 4, not just rewrite 1 and 2.
        EXPECT_EQ(indexKeys(), step.keys) << "no ghost of a file that is gone";
    }
    EXPECT_EQ(iniValue(index(), "filename", "1"), "One,lumo7.dat,11,");
    // Slot 2 held lumo3.dat after the first rebuild, while the final list fills slots 0 and 1.
    EXPECT_EQ(app::core::session().CameraFiles[2], "") << "table entries past the list are cleared";
}

TEST_F(CameraIndex, AnEmptyFolderGivesAnEmptyListAndKeepsTheCount)
{
    // The count starts at a value other than 0, so that a count left alone can be told from one
    // set to the size of the empty list.
    app::core::session().CameraFileCount = 3;
    // A leftover entry is planted so that the test proves the index is emptied even when there is
    // nothing to write in its place.
    kdtest::writeFile(index(), "[filename]\r\n1=Ghost,lumo1.dat,11,\r\n");
    EXPECT_TRUE(rebuild().isEmpty());
    EXPECT_TRUE(indexKeys().empty());
    EXPECT_EQ(app::core::session().CameraFileCount, 3);
}

TEST_F(CameraIndex, MoreThan256FilesAreCutAtTheTableSize)
{
    // With 300 files the order decides which ones survive the cut: by number the first 256 are
    // Cam1 to Cam256, so the last name shows that sorting comes before cutting.
    for (int n = 1; n <= 300; ++n)
        writeCamera(home / ("lumo" + std::to_string(n) + ".dat"), "Cam" + std::to_string(n));
    const QStringList names = rebuild();
    ASSERT_EQ(names.size(), app::core::kMaxCameraFiles);
    EXPECT_EQ(names.back(), "Cam256");
    EXPECT_EQ(app::core::session().CameraFileCount, 256);
    EXPECT_EQ(indexKeys().size(), 256u);
    // Index 256 is one past the last filled slot, so the table must have room for it and leave it
    // empty.
    EXPECT_EQ(app::core::session().CameraFiles[256], "");
}

TEST_F(CameraIndex, AFileNameTheIndexCannotHoldIsLeftOutNeverSplit)
{
    // Each file is a well-formed camera file; only its name is in question.
    // A comma would end the file field early (the entry would name another
    // file), a line break cannot be written as a key, and a value longer
    // than the readers' buffer would be cut inside the file field.
    struct Case {
        const char* what;
        std::string file;
        bool listed;
    };
    // The two length cases lie on either side of the limit. The stored value is "Gate," plus the
    // file name plus ",11,": with 245 + 4 characters that makes 5 + 249 + 4 = 258, with 236 + 4 it
    // makes 249. Both names stay under the 255 bytes that common file systems allow, so the files
    // themselves can be created.
    const std::vector<Case> cases = {
        {"a comma", "Gate,north.dat", false},
        {"a trailing comma", "Gate,.dat", false},
        {"a line feed", "two\nlines.dat", false},
        {"a carriage return", "cr\rname.dat", false},
        {"bytes that are no valid text", "gate\xff.dat", false},
        {"longer than the readers' buffer", std::string(245, 'x') + ".dat", false},
        {"blanks, semicolon and equals are held", "yard; east=a.dat", true},
        {"just within the readers' buffer", std::string(236, 'y') + ".dat", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case keeps the odd file of one case out of the list of the next.
        kdtest::TempDir folder;
        const fs::path indexFile = folder / "inf.$$$";
        writeCamera(folder / "lumo1.dat", "One");
        writeCamera(folder / c.file, "Gate");
        writeCamera(folder / "lumo3.dat", "Three");
        // The decoy an entry split at the comma would point at.
        writeCamera(folder / "Gate", "Decoy");

        const QStringList names = ci::rebuild(folder.path(), indexFile, kCameraFileComment);
        // The accepted odd names have no number in their stem, so Gate comes last, which is also
        // why entries.back() below is the file in question.
        const QStringList expected = c.listed ? QStringList{"One", "Three", "Gate"} : QStringList{"One", "Three"};
        EXPECT_EQ(names, expected);
        const std::vector<ci::Entry> entries = ci::read(indexFile);
        // The sizes must agree before back() is used, since back() on an empty vector is
        // undefined.
        ASSERT_EQ(entries.size(), static_cast<std::size_t>(expected.size()));
        for (const ci::Entry& entry : entries)
            EXPECT_TRUE(fs::is_regular_file(folder / entry.file.toStdString())) << entry.file.toStdString();
        if (c.listed)
            EXPECT_EQ(entries.back().file.toStdString(), c.file);
        // A rejected file leaves no gap: lumo3.dat takes slot 1 right behind lumo1.dat whether or
        // not the odd file is listed.
        EXPECT_EQ(app::core::session().CameraFiles[1], "lumo3.dat");
    }
}

TEST_F(CameraIndex, ReadingStopsAtTheFirstEmptyKeyAndSplitsTheFields)
{
    // The section is written in capitals here and in lower case elsewhere, so the lookup must
    // ignore case. Key 3 is empty, which ends the reading at two entries although key 4 holds a
    // complete one.
    kdtest::writeFile(index(), "[FILENAME]\r\n1=A,lumo1.dat,11,\r\n2=B,lumo2.dat,99,\r\n3=\r\n4=D,lumo4.dat,11,\r\n");
    const std::vector<ci::Entry> entries = ci::read(index());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].name, "B");
    EXPECT_EQ(entries[1].file, "lumo2.dat");
    EXPECT_EQ(entries[1].type, "99");
}

}  // namespace

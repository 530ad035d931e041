/*
 * Exercises the profile functions against real files in a temporary folder and compares the exact
 * bytes left behind, not just the values read back. The fixture only names a path, so each test
 * decides whether the file exists before the first call. Reads are checked for defaults, number
 * rules and length limits, writes and deletes for touching nothing but their target. The last test
 * runs writers and a reader at once on a single file, then loads it to see that every key arrived.
 */
#include "platform/profile/profile_file.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace profile = platform::profile;
namespace fs = std::filesystem;

namespace {

// Masks off the file type bits, so the result compares directly with an octal mode such as 0640. A
// failed stat gives 0, which cannot match the nonzero modes expected here. stat follows symbolic
// links, so a link reports its target's mode.
unsigned fileMode(const fs::path& file)
{
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

// The order of directory_iterator is unspecified, so callers must sort the names or look only at
// their count.
std::vector<std::string> folderEntries(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

class ProfileFile : public ::testing::Test {
protected:
    // Must stay declared before file, whose initialiser uses it; members are initialised in
    // declaration order.
    kdtest::TempDir dir;
    fs::path file = dir / "settings.ini";
};

TEST_F(ProfileFile, MissingFileSectionOrKeyReadsAsTheDefault)
{
    EXPECT_EQ(profile::readString(file, "s", "k", "dflt"), "dflt");
    EXPECT_EQ(profile::readInt(file, "s", "k", 42), 42);
    EXPECT_TRUE(profile::sections(file).empty());
    kdtest::writeFile(file, "[s]\r\nk=v\r\nempty=\r\n");
    EXPECT_EQ(profile::readString(file, "other", "k", "dflt"), "dflt");
    EXPECT_EQ(profile::readString(file, "s", "other", "dflt"), "dflt");
    // Section and key match without regard to case: S and K find [s] and k.
    EXPECT_EQ(profile::readString(file, "S", "K", "dflt"), "v");
    // A key that is present but empty yields the empty string here, while readInt turns the same
    // situation into the default.
    EXPECT_EQ(profile::readString(file, "s", "empty", "dflt"), "");
    EXPECT_EQ(profile::readInt(file, "s", "other", -3), -3);
    EXPECT_FALSE(fs::exists(dir / "other.ini"));
}

TEST_F(ProfileFile, ReadIntFollowsTheClassicRules)
{
    // The default passed below is 99, so a result of 0 for "abc" shows that unreadable text counts
    // as zero and not as a missing key. Values outside the int range clamp: 99999999999 becomes
    // INT_MAX. A pair of quotes is dropped before the number is read.
    kdtest::writeFile(file,
                      "[n]\nplain=12\nneg= -7\nhex=0x1F\ntext=abc\nbig=99999999999\n"
                      "small=-99999999999\nempty=\nquoted=\"15\"\n");
    struct Case {
        const char* key;
        int expected;
    } cases[] = {
        {"plain", 12}, {"neg", -7},          {"hex", 31},         {"text", 0},
        {"big", INT_MAX}, {"small", INT_MIN}, {"quoted", 15},
        {"empty", 99},  // present but empty reads as the default, like a missing key
        {"missing", 99},
    };
    for (const Case& c : cases)
        EXPECT_EQ(profile::readInt(file, "N", c.key, 99), c.expected) << c.key;
}

TEST_F(ProfileFile, ReadStringCutsAtTheClassicLengthOnACharacterBoundary)
{
    const std::string ascii(300, 'a');
    const std::string euro = "\xE2\x82\xAC";   // 3 bytes
    std::string euros;
    for (int i = 0; i < 100; ++i)
        euros += euro;                          // 300 bytes; 255 would split the 86th
    // The NUL is added through a counted string, because a plain literal would end at it and lose
    // "cd".
    kdtest::writeFile(file, "[s]\nascii=" + ascii + "\neuros=" + euros + "\nnul=ab" +
                                std::string(1, '\0') + "cd\n");

    EXPECT_EQ(profile::readString(file, "s", "ascii"), std::string(255, 'a'));
    // 85 characters of 3 bytes make exactly 255, so the default limit lands on a boundary. The
    // limit of 7 in the next check lands inside the third character and falls back to 6 bytes.
    EXPECT_EQ(profile::readString(file, "s", "euros"), euros.substr(0, 85 * 3));
    EXPECT_EQ(profile::readString(file, "s", "euros", {}, 7), euros.substr(0, 6));
    EXPECT_EQ(profile::readString(file, "s", "ascii", {}, 1000), ascii);
    EXPECT_EQ(profile::readString(file, "s", "nul"), "ab");
    // The limit applies to the default as well: 4 bytes leave room for one 3-byte character.
    EXPECT_EQ(profile::readString(file, "s", "missing", euros, 4), euro);
}

TEST_F(ProfileFile, WriteCreatesAPrivateCrlfFile)
{
    ASSERT_TRUE(profile::writeString(file, "Camera", "IPAd", "192.168.0.10"));
    EXPECT_EQ(kdtest::readFile(file), "[Camera]\r\nIPAd=192.168.0.10\r\n");
    EXPECT_EQ(fileMode(file), 0600u);
    EXPECT_EQ(profile::readString(file, "CAMERA", "ipad"), "192.168.0.10");
}

TEST_F(ProfileFile, WriteChangesOnlyTheOneLine)
{
    const std::string original =
        "; kd-m5u settings\r\n"
        "orphan=before any section\r\n"
        "[Main]\r\n"
        "  Width = 640 \r\n"
        ";Width=old\r\n"
        "stray text\r\n"
        "\r\n"
        "[Second]\r\n"
        "X=1\r\n";
    kdtest::writeFile(file, original);
    ASSERT_TRUE(profile::writeString(file, "main", "WIDTH", "800"));
    std::string expected = original;
    // The four characters replaced include the blank after 640, so a write drops blanks behind the
    // old value but keeps the indentation, the spelling of the key and the blanks around the
    // equals sign.
    expected.replace(expected.find("640 "), 4, "800");
    EXPECT_EQ(kdtest::readFile(file), expected);

    ASSERT_TRUE(profile::writeString(file, "MAIN", "Height", "480"));
    ASSERT_TRUE(profile::writeString(file, "Third", "Y", ""));
    // Height lands after Width, the last key line of [Main], and so before the commented-out line
    // and the stray text. The missing section [Third] goes to the end of the file.
    expected.insert(expected.find(";Width=old"), "Height=480\r\n");
    expected += "[Third]\r\nY=\r\n";
    EXPECT_EQ(kdtest::readFile(file), expected);
    EXPECT_EQ(profile::readString(file, "third", "y", "dflt"), "");
}

TEST_F(ProfileFile, WriteKeepsTheLineEndingStyleOfTheFile)
{
    struct Case {
        const char* before;
        const char* after;
    } cases[] = {
        {"[s]\na=1\n", "[s]\na=1\nk=v\n"},
        {"[s]\r\na=1\r\n", "[s]\r\na=1\r\nk=v\r\n"},
        {"; lf kind\n", "; lf kind\n[s]\nk=v\n"},
    };
    // Every pass overwrites the file, so the cases don't build on each other. In the third one the
    // style has to come from a comment line, as there is no section yet.
    for (const Case& c : cases) {
        kdtest::writeFile(file, c.before);
        ASSERT_TRUE(profile::writeString(file, "s", "k", "v"));
        EXPECT_EQ(kdtest::readFile(file), c.after);
    }
}

TEST_F(ProfileFile, WriteKeepsPermissionsFollowsLinksAndLeavesNoTempFiles)
{
    kdtest::writeFile(file, "[s]\nk=1\n");
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    const fs::path link = dir / "link.ini";
    fs::create_symlink(file, link);

    // Writing goes through the link on purpose: replacing the path as given would turn the link
    // into a regular file and leave the target with the old value.
    ASSERT_TRUE(profile::writeString(link, "s", "k", "2"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(kdtest::readFile(file), "[s]\nk=2\n");
    EXPECT_EQ(fileMode(file), 0640u);
    auto entries = folderEntries(dir.path());
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"link.ini", "settings.ini"}));
}

TEST_F(ProfileFile, WriteFailsWithoutTouchingWhatItCannotReplace)
{
    // A missing parent folder is not created; the write just fails.
    EXPECT_FALSE(profile::writeString(dir / "no-such-folder" / "x.ini", "s", "k", "v"));
    fs::create_directory(dir / "folder.ini");
    EXPECT_FALSE(profile::writeString(dir / "folder.ini", "s", "k", "v"));
    EXPECT_TRUE(fs::is_directory(dir / "folder.ini"));

    kdtest::writeFile(file, "[s]\nk=1\n");
    // A line break in the value would start a second line in the file, and a ']' in the section
    // name would end the header early. Both are refused before the file changes.
    EXPECT_FALSE(profile::writeString(file, "s", "k", "line\nbreak"));
    EXPECT_FALSE(profile::writeString(file, "s]", "k", "v"));
    EXPECT_EQ(kdtest::readFile(file), "[s]\nk=1\n");
}

TEST_F(ProfileFile, DeleteKeyAndSection)
{
    kdtest::writeFile(file, "; kind\n[a]\nx=1\ny=2\n[b]\nz=3\n\n[c]\nw=4\n");
    EXPECT_TRUE(profile::deleteKey(file, "A", "X"));
    EXPECT_EQ(kdtest::readFile(file), "; kind\n[a]\ny=2\n[b]\nz=3\n\n[c]\nw=4\n");
    // A section reaches up to the next header, so the blank line after z=3 goes with it.
    EXPECT_TRUE(profile::deleteSection(file, "B"));
    EXPECT_EQ(kdtest::readFile(file), "; kind\n[a]\ny=2\n[c]\nw=4\n");
    EXPECT_EQ(profile::sections(file), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(profile::keys(file, "C"), (std::vector<std::string>{"w"}));

    // Deleting what is not there succeeds and changes nothing.
    EXPECT_TRUE(profile::deleteKey(file, "a", "missing"));
    EXPECT_TRUE(profile::deleteSection(file, "missing"));
    EXPECT_EQ(kdtest::readFile(file), "; kind\n[a]\ny=2\n[c]\nw=4\n");
    // An absent file counts as nothing to delete, and the call must not create it as a side
    // effect.
    EXPECT_TRUE(profile::deleteKey(dir / "absent.ini", "a", "x"));
    EXPECT_FALSE(fs::exists(dir / "absent.ini"));
}

// Writers on many threads must not lose each other's keys (the
// read-modify-write is serialised), and a reader must always find a key that
// no one changes (the file is replaced atomically, never seen half-written).
TEST_F(ProfileFile, ConcurrentWritersLoseNothingAndReadersSeeWholeFiles)
{
    // Has to be in place before the reader starts, or its first reads would return the empty
    // default and count as bad.
    ASSERT_TRUE(profile::writeString(file, "fixed", "key", "stays"));
    constexpr int kWriters = 6;
    constexpr int kKeysEach = 20;
    std::atomic<bool> done{false};
    std::atomic<int> badReads{0};
    std::thread reader([&] {
        while (!done.load()) {
            if (profile::readString(file, "fixed", "key") != "stays")
                badReads.fetch_add(1);
        }
    });
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        // The writer number is captured by value because the loop changes w while the threads run;
        // everything else captured outlives them, since they are joined below.
        writers.emplace_back([&, w] {
            for (int k = 0; k < kKeysEach; ++k)
                profile::writeString(file, "w" + std::to_string(w), "k" + std::to_string(k),
                                     std::to_string(w * 100 + k));
        });
    }
    // The writers are joined before done is set, so the reader keeps reading for as long as anyone
    // writes.
    for (auto& t : writers)
        t.join();
    done.store(true);
    reader.join();

    EXPECT_EQ(badReads.load(), 0);
    const platform::ProfileText text = profile::load(file);
    // Each value is unique because k stays below 100: writer 3 with key 7 stores 307. A lost or
    // mixed-up write therefore shows as a wrong or absent value, which also covers the results the
    // writer threads ignore.
    for (int w = 0; w < kWriters; ++w)
        for (int k = 0; k < kKeysEach; ++k)
            EXPECT_EQ(text.value("w" + std::to_string(w), "k" + std::to_string(k)),
                      std::to_string(w * 100 + k));
    // Only the settings file may remain, so temporary files left by any of the 120 writes would
    // show up here.
    EXPECT_EQ(folderEntries(dir.path()).size(), 1u);
}

}  // namespace

/*
 * Tests a registry-like store of keys and typed values that is kept in profile files, one per
 * hive. The fixture points both hives at a temporary folder through environment variables, so
 * every call in a test works on files of its own. Values are written and read through the registry
 * functions, and several tests also compare or prepare the file's text to fix the stored format.
 * The user hive can be changed, while the machine hive can only be read.
 */
#include "platform/registry/registry.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace registry = platform::registry;
namespace fs = std::filesystem;
using platform::RegistryHive;

namespace {

constexpr auto kUser = RegistryHive::CurrentUser;
constexpr auto kMachine = RegistryHive::LocalMachine;
using Names = std::vector<std::string>;

// Returns the permission bits without the file type, or 0 if the path cannot be examined, which no
// check below expects.
unsigned fileMode(const fs::path& file)
{
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

// Sets or clears an environment variable for its own lifetime and then puts the earlier state
// back. Guards on the same variable may be nested, because destruction in reverse order unwinds
// them one by one. The environment belongs to the whole process, so tests using this must not run
// in parallel threads.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name)
    {
        // The old value is copied into a string because the pointer from getenv may become invalid
        // once the variable is changed.
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        // A variable that was not set before is removed again, since an empty value is not the
        // same as an absent one.
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    // A copy would restore the variable a second time, possibly after someone else had changed it.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the guard; string literals do.
    const char* name_;
    std::optional<std::string> old_;
};

// Both hives live in a temp folder; the user store's folder does not exist
// yet, so the first write has to create it.
class Registry : public ::testing::Test {
protected:
    // The order of these members matters: the paths need dir, and the guards need the paths. On
    // the way out the variables are restored first and the folder object goes last.
    kdtest::TempDir dir;
    fs::path userStore = dir / "user" / "registry.ini";
    fs::path machineStore = dir / "machine.ini";
    ScopedEnv user{"KDM5U_REGISTRY_USER", userStore.string()};
    ScopedEnv machine{"KDM5U_REGISTRY_MACHINE", machineStore.string()};
};

constexpr const char* kKey = "Software\\Maker\\Product\\Settings";

TEST_F(Registry, StringsReadBackExactlyUnderAnySpellingOfTheirNames)
{
    // Includes texts that look like the store's own syntax, such as "n:1234" and "x:not escaped",
    // which have to come back as plain strings. The one with a NUL is given its length of 10, or
    // it would stop after "nul".
    const std::string values[] = {"", "plain", " padded ", "\"quoted\"", "100%", "x:not escaped",
                                  "two\nlines\r\n", std::string("nul\0inside", 10),
                                  "Kamera \xC3\xA4", "n:1234"};
    for (const std::string& value : values) {
        ASSERT_TRUE(registry::writeString(kUser, kKey, "Title", value));
        EXPECT_EQ(registry::readString(kUser, "SOFTWARE\\maker\\PRODUCT\\settings", "tITLE"), value);
    }
    // The empty name and "@" must remain two different values, even though the store writes the
    // empty name as @. The others contain characters that would otherwise be read as a comment, a
    // header, a separator or an escape.
    const std::string names[] = {"", "@", "a=b", ";semi", "[br", " lead", "trail ", "%41",
                                 "tab\tin", "@home"};
    for (const std::string& name : names)
        ASSERT_TRUE(registry::writeString(kUser, kKey, name, "v:" + name)) << name;
    for (const std::string& name : names)
        EXPECT_EQ(registry::readString(kUser, kKey, name), "v:" + name) << name;
    // Names are listed in the order they were first written. Title was written ten times above but
    // appears once.
    Names expected{"Title"};
    expected.insert(expected.end(), std::begin(names), std::end(names));
    EXPECT_EQ(registry::valueNames(kUser, kKey), expected);
}

TEST_F(Registry, NumbersAndTypes)
{
    // 4294967295 is the largest value 32 bits can hold, so this covers both ends of the range.
    for (std::uint32_t n : {0u, 1234u, 4294967295u}) {
        ASSERT_TRUE(registry::writeNumber(kUser, kKey, "Port", n));
        EXPECT_EQ(registry::readNumber(kUser, kKey, "port"), n);
    }
    EXPECT_EQ(registry::readString(kUser, kKey, "Port"), std::nullopt);  // wrong type
    // Writing under an existing name replaces the type along with the data. The text "8000" is not
    // converted when it is read as a number.
    ASSERT_TRUE(registry::writeString(kUser, kKey, "Port", "8000"));
    EXPECT_EQ(registry::readNumber(kUser, kKey, "Port"), std::nullopt);
    EXPECT_EQ(registry::readString(kUser, kKey, "Port"), "8000");
    EXPECT_EQ(registry::readNumber(kUser, kKey, "Missing"), std::nullopt);
    EXPECT_EQ(registry::readString(kUser, "Software\\Other", "Port"), std::nullopt);
}

TEST_F(Registry, StoreIsAPrivateProfileFileWithOneSectionPerKey)
{
    ASSERT_TRUE(registry::writeString(kUser, "Software\\Maker\\Product", "", "default"));
    // The lower-case path must find the section created by the line before and add to it, without
    // changing its spelling or starting another.
    ASSERT_TRUE(registry::writeNumber(kUser, "software\\maker\\product", "Port", 8000));
    // One leading and one trailing backslash are dropped from a path, so the stored section name
    // has neither.
    ASSERT_TRUE(registry::writeString(kUser, "\\Software\\Maker\\Product\\Cams\\", "Name", "Front"));
    EXPECT_EQ(kdtest::readFile(userStore),
              "[Software\\Maker\\Product]\r\n"
              "@=s:default\r\n"
              "Port=n:8000\r\n"
              "[Software\\Maker\\Product\\Cams]\r\n"
              "Name=s:Front\r\n");
    EXPECT_EQ(registry::storeFile(kUser), userStore);
    EXPECT_EQ(fileMode(userStore), 0600u);
    // The folder did not exist before the first write, so its mode comes from the store and not
    // from the test.
    EXPECT_EQ(fileMode(userStore.parent_path()), 0700u);
}

// Text without a type prefix is read as a string. A value marked n: that isn't a valid number is
// neither number nor string, and 4294967296 fails because it is one more than 32 bits allow. In an
// x: value, %0a becomes a line break, but %zz is not a valid escape and stays as it is. Names are
// unescaped too, with lower-case digits accepted.
TEST_F(Registry, HandWrittenStoreReadsLeniently)
{
    fs::create_directories(userStore.parent_path());
    kdtest::writeFile(userStore,
                      "; edited by hand\n"
                      "[Software\\Maker]\n"
                      "Plain = typed text\n"
                      "BadNumber=n:12x\n"
                      "Big=n:4294967296\n"
                      "Escaped=x:a%0ab%zz\n"
                      "a%3db=s:lower-case escape\n");
    EXPECT_EQ(registry::readString(kUser, "software\\maker", "plain"), "typed text");
    EXPECT_EQ(registry::readNumber(kUser, "software\\maker", "BadNumber"), std::nullopt);
    EXPECT_EQ(registry::readString(kUser, "software\\maker", "BadNumber"), std::nullopt);
    EXPECT_EQ(registry::readNumber(kUser, "software\\maker", "Big"), std::nullopt);
    EXPECT_EQ(registry::readString(kUser, "software\\maker", "Escaped"), "a\nb%zz");
    EXPECT_EQ(registry::readString(kUser, "software\\maker", "a=b"), "lower-case escape");
    EXPECT_EQ(registry::valueNames(kUser, "Software\\Maker"),
              (Names{"Plain", "BadNumber", "Big", "Escaped", "a=b"}));
}

TEST_F(Registry, KeysSubkeysAndImpliedParents)
{
    ASSERT_TRUE(registry::createKey(kUser, "Software\\Maker\\Empty"));
    ASSERT_TRUE(registry::createKey(kUser, "SOFTWARE\\MAKER\\EMPTY"));  // exists: no second one
    ASSERT_TRUE(registry::writeNumber(kUser, "Software\\Maker\\Product\\A", "x", 1));
    ASSERT_TRUE(registry::writeNumber(kUser, "Software\\Maker\\Product\\B\\Deep", "x", 2));
    // Spells the parent as "a" although it was created as "A". Both must count as one subkey,
    // listed below in the spelling seen first.
    ASSERT_TRUE(registry::writeNumber(kUser, "software\\maker\\product\\a\\Sub", "x", 3));
    ASSERT_TRUE(registry::writeNumber(kUser, "Software\\Maker\\ProductX", "x", 4));

    EXPECT_TRUE(registry::keyExists(kUser, "software\\maker\\empty"));
    EXPECT_TRUE(registry::valueNames(kUser, "Software\\Maker\\Empty").empty());
    EXPECT_TRUE(registry::keyExists(kUser, "Software\\Maker\\Product\\B"));  // only below it
    // No section is named just Software; the key exists because others lie below it.
    EXPECT_TRUE(registry::keyExists(kUser, "Software"));
    EXPECT_TRUE(registry::keyExists(kUser, ""));
    // Paths are compared by whole parts, so "Make" must not match as the beginning of "Maker".
    EXPECT_FALSE(registry::keyExists(kUser, "Software\\Make"));
    EXPECT_FALSE(registry::keyExists(kUser, "Software\\Maker\\Product\\C"));

    EXPECT_EQ(registry::subkeys(kUser, "software\\MAKER"), (Names{"Empty", "Product", "ProductX"}));
    EXPECT_EQ(registry::subkeys(kUser, "Software\\Maker\\Product"), (Names{"A", "B"}));
    EXPECT_EQ(registry::subkeys(kUser, "Software\\Maker\\Product\\A"), (Names{"Sub"}));
    EXPECT_TRUE(registry::subkeys(kUser, "Software\\Maker\\Empty").empty());
    EXPECT_EQ(registry::subkeys(kUser, ""), (Names{"Software"}));
    const std::string store = kdtest::readFile(userStore);
    // The same position from both ends means that the header occurs no more than once, so creating
    // the key again added nothing.
    EXPECT_EQ(store.find("[Software\\Maker\\Empty]"), store.rfind("[Software\\Maker\\Empty]"));
    EXPECT_EQ(store.find("[SOFTWARE"), std::string::npos);
}

TEST_F(Registry, DeletingValuesAndKeyTrees)
{
    ASSERT_TRUE(registry::writeNumber(kUser, "Soft\\App", "v", 1));
    ASSERT_TRUE(registry::writeNumber(kUser, "Soft\\App\\Sub", "v", 2));
    ASSERT_TRUE(registry::writeNumber(kUser, "Soft\\App\\Sub\\Deeper", "v", 3));
    ASSERT_TRUE(registry::writeNumber(kUser, "Soft\\Apple", "v", 4));  // shares a prefix only

    EXPECT_TRUE(registry::deleteValue(kUser, "soft\\app", "V"));
    // A second delete returns false, unlike profile::deleteKey, which succeeds when there is
    // nothing to remove.
    EXPECT_FALSE(registry::deleteValue(kUser, "soft\\app", "V"));
    EXPECT_FALSE(registry::deleteValue(kUser, "soft\\nothing", "V"));
    EXPECT_EQ(registry::readNumber(kUser, "Soft\\App", "v"), std::nullopt);
    EXPECT_TRUE(registry::keyExists(kUser, "Soft\\App"));  // the key outlives its values

    // Takes the key and everything below it, but not Soft\Apple, which only starts with the same
    // letters.
    EXPECT_TRUE(registry::deleteKeyTree(kUser, "SOFT\\APP"));
    EXPECT_FALSE(registry::keyExists(kUser, "Soft\\App"));
    EXPECT_FALSE(registry::keyExists(kUser, "Soft\\App\\Sub\\Deeper"));
    EXPECT_EQ(registry::readNumber(kUser, "Soft\\Apple", "v"), 4u);
    EXPECT_FALSE(registry::deleteKeyTree(kUser, "Soft\\App"));

    // A parent that existed only through the deleted key stays, as an empty key.
    ASSERT_TRUE(registry::writeNumber(kUser, "Top\\Middle\\Leaf", "v", 5));
    // Without the leaf nothing in the store would imply Top\Middle any more, so the delete has to
    // keep the parent as a key of its own.
    EXPECT_TRUE(registry::deleteKeyTree(kUser, "top\\middle\\leaf"));
    EXPECT_TRUE(registry::keyExists(kUser, "Top\\Middle"));
    EXPECT_EQ(registry::subkeys(kUser, "Top"), (Names{"Middle"}));
    EXPECT_TRUE(registry::subkeys(kUser, "Top\\Middle").empty());
    EXPECT_FALSE(registry::deleteKeyTree(kUser, ""));  // never the whole hive
}

TEST_F(Registry, LocalMachineIsReadOnly)
{
    const std::string content =
        "[Software\\Maker\\Product]\r\n@=s:machine default\r\nSeats=n:4\r\n";
    // The content is put in place directly, because the registry functions refuse to write to this
    // hive.
    kdtest::writeFile(machineStore, content);
    EXPECT_EQ(registry::readString(kMachine, "software\\maker\\product", ""), "machine default");
    EXPECT_EQ(registry::readNumber(kMachine, "software\\maker\\product", "seats"), 4u);
    EXPECT_TRUE(registry::keyExists(kMachine, "Software\\Maker"));
    EXPECT_EQ(registry::subkeys(kMachine, "Software"), (Names{"Maker"}));
    EXPECT_EQ(registry::valueNames(kMachine, "Software\\Maker\\Product"), (Names{"", "Seats"}));

    EXPECT_FALSE(registry::writeString(kMachine, "Software\\Maker\\Product", "", "x"));
    EXPECT_FALSE(registry::writeNumber(kMachine, "Software\\Maker\\Product", "Seats", 5));
    EXPECT_FALSE(registry::createKey(kMachine, "Software\\New"));
    EXPECT_FALSE(registry::deleteValue(kMachine, "Software\\Maker\\Product", "Seats"));
    EXPECT_FALSE(registry::deleteKeyTree(kMachine, "Software"));
    EXPECT_EQ(kdtest::readFile(machineStore), content);
    // Refused writes must not be redirected to the user hive, and the next check shows that a user
    // read does not fall back to the machine's values.
    EXPECT_FALSE(fs::exists(userStore));
    EXPECT_EQ(registry::readNumber(kUser, "software\\maker\\product", "seats"), std::nullopt);
}

// An empty part inside a path, a ']' or a line break cannot be stored as one section header, and
// outer blanks would not read back. Reading functions refuse these paths as well, reporting them
// as absent.
TEST_F(Registry, MalformedKeyPathsAreRefused)
{
    const char* bad[] = {"a\\\\b", "a]b", "a\nb", "a\rb", " lead", "trail "};
    for (const char* path : bad) {
        EXPECT_FALSE(registry::writeString(kUser, path, "v", "x")) << path;
        EXPECT_FALSE(registry::writeNumber(kUser, path, "v", 1)) << path;
        EXPECT_FALSE(registry::createKey(kUser, path)) << path;
        EXPECT_FALSE(registry::keyExists(kUser, path)) << path;
        EXPECT_EQ(registry::readString(kUser, path, "v"), std::nullopt) << path;
    }
    EXPECT_FALSE(registry::writeString(kUser, "", "v", "x"));  // the root holds no values
    // A refused write must fail before it creates the store or its folder.
    EXPECT_FALSE(fs::exists(userStore));
}

TEST_F(Registry, DefaultStoreLocations)
{
    // Hides the variables set by the fixture, which would otherwise override the default
    // locations. These guards end before the fixture's do, so its values return first.
    ScopedEnv noUser("KDM5U_REGISTRY_USER", std::nullopt);
    ScopedEnv noMachine("KDM5U_REGISTRY_MACHINE", std::nullopt);
    ScopedEnv config("XDG_CONFIG_HOME", (dir / "config").string());
    EXPECT_EQ(registry::storeFile(kMachine), fs::path("/etc/kd-m5u/registry.ini"));
    EXPECT_EQ(registry::storeFile(kUser), dir / "config" / "kd-m5u" / "registry.ini");
    ASSERT_TRUE(registry::writeNumber(kUser, "Software\\Maker", "v", 1));
    // Neither folder existed, so each level created on the way to the store must be private, not
    // just the innermost.
    EXPECT_EQ(fileMode(dir / "config"), 0700u);
    EXPECT_EQ(fileMode(dir / "config" / "kd-m5u"), 0700u);
    EXPECT_EQ(fileMode(dir / "config" / "kd-m5u" / "registry.ini"), 0600u);

    ScopedEnv home("HOME", (dir / "home").string());
    // Nested inside the earlier guard on the same variable. With it unset, the location falls back
    // to .config below HOME; on leaving, the test's folder is restored first and then the original
    // value.
    ScopedEnv noConfig("XDG_CONFIG_HOME", std::nullopt);
    EXPECT_EQ(registry::storeFile(kUser), dir / "home" / ".config" / "kd-m5u" / "registry.ini");
}

}  // namespace

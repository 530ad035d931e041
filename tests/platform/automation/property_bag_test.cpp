/*
 * Checks that a control's settings survive the trip through a PropertyBag, its text form and a
 * file, and what happens when the text is incomplete or damaged. Settings plays the control: its
 * one exchange() writes to the bag in Save mode and reads from it in Load mode, so the order of
 * its calls decides both the order in the file and which properties are reached before a failure.
 * loaded() runs the path from text to struct, and custom() supplies values that differ from the
 * defaults, so an untouched property can be told from a reset one.
 */
#include "platform/automation/property_bag.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace platform::automation {
namespace {

// The persisted state of a typical control and its exchange function, in the
// order the control exchanges its properties.
struct Settings {
    std::uint32_t version = 0;
    bool visible = true;
    bool stretch = false;
    std::int32_t timeout = 500;
    std::int16_t channel = 3;
    double ratio = 0.75;
    std::string address;
    std::int32_t port = 4000;

    // 65536 in decimal, which is how it appears in the stored _Version line.
    static constexpr std::uint32_t kVersion = 0x00010000;

    // The defaults passed here must equal the member initialisers above, because a load from a bag
    // without these names is compared with a default-constructed Settings.
    void exchange(PropertyExchange& px)
    {
        px.exchangeVersion(version, kVersion);
        px.exchange("Visible", visible, true);
        px.exchange("Stretch", stretch, false);
        px.exchange("Timeout", timeout, 500);
        px.exchange("Channel", channel, std::int16_t{3});
        px.exchange("Ratio", ratio, 0.75);
        px.exchange("RemoteIPAddress", address, "");
        px.exchange("CameraPort", port, 4000);
    }
    // Compares the version and the exact double too, so a round trip may not lose a digit.
    bool operator==(const Settings&) const = default;
};

Settings custom()
{
    Settings s;
    s.visible = false;
    s.stretch = true;
    s.timeout = 1500;
    s.channel = -7;
    // 0.1 has no exact binary form, so the text needs enough digits to give back the same double.
    s.ratio = 0.1;
    // Quotes, a backslash, a tab, a line break and UTF-8 bytes in one value: written raw, the line
    // break would split the entry in a line-based format.
    s.address = "10.1.2.3 \"cam\"\\ \xc3\xa4\t\n end";
    s.port = 65000;
    return s;
}

// Takes the start values by copy and returns what the load made of them. The count from fromText()
// is ignored, because an unreadable line shows up as a failed exchange once its property is asked
// for.
Settings loaded(const std::string& text, Settings start, bool* failed = nullptr, std::string* failedName = nullptr)
{
    PropertyBag bag;
    bag.fromText(text);
    PropertyExchange px(bag, PropertyExchange::Mode::Load);
    start.exchange(px);
    if (failed)
        *failed = px.failed();
    if (failedName)
        *failedName = px.failedName();
    return start;
}

TEST(PropertyBag, SaveAndLoadRoundTripThroughAFile)
{
    kdtest::TempDir dir;
    Settings saved = custom();
    PropertyBag bag;
    PropertyExchange out(bag, PropertyExchange::Mode::Save);
    saved.exchange(out);
    ASSERT_FALSE(out.failed());
    // Saving also updates the struct, from 0 to the current version.
    EXPECT_EQ(saved.version, Settings::kVersion);
    EXPECT_EQ(bag.names(), (std::vector<std::string>{"_Version", "Visible", "Stretch", "Timeout", "Channel", "Ratio",
                                                     "RemoteIPAddress", "CameraPort"}));

    const auto file = dir / "ctl.props";
    std::string error;
    ASSERT_TRUE(bag.saveToFile(file, &error)) << error;
    struct stat st{};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // The mask strips the file type bits; what remains is read and write for the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    PropertyBag back;
    // Starts at -1 so that the 0 below must have been written by the load.
    int bad = -1;
    ASSERT_TRUE(back.loadFromFile(file, &bad, &error)) << error;
    EXPECT_EQ(bad, 0);
    Settings restored;
    restored.version = 0;
    PropertyExchange in(back, PropertyExchange::Mode::Load);
    restored.exchange(in);
    EXPECT_FALSE(in.failed());
    EXPECT_EQ(restored, saved);

    // The text is line based and readable.
    const std::string text = kdtest::readFile(file);
    EXPECT_NE(text.find("Timeout:I4=1500\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Visible:Bool=false\n"), std::string::npos) << text;
    EXPECT_NE(text.find("_Version:I4=65536\n"), std::string::npos) << text;
    // The version and seven properties make eight. An unescaped line break in the address would
    // make nine.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 8) << "one line per property: " << text;
}

TEST(PropertyBag, MissingNamesGiveDefaults)
{
    // Starts from non-default values, so the load must actively assign the defaults and not merely
    // leave missing properties alone.
    Settings start = custom();
    bool failed = true;
    const Settings s = loaded("# nothing stored but the version\n_Version:I4=65536\n", start, &failed);
    EXPECT_FALSE(failed);
    Settings defaults;
    defaults.version = Settings::kVersion;
    EXPECT_EQ(s, defaults);

    // A bag without a version loads as the current version.
    start.version = 42;
    EXPECT_EQ(loaded("", start).version, Settings::kVersion);
    // 131072 is 0x00020000, above the current version, and is taken as stored.
    EXPECT_EQ(loaded("_Version:I4=131072\n", start).version, 0x00020000u);
}

TEST(PropertyBag, UnreadableValueStopsTheExchange)
{
    const Settings start = custom();
    // In exchange order, so that a position in this list tells which properties were handled
    // before the bad one.
    const std::vector<std::pair<std::string, std::string>> good = {
        {"Visible", "Visible:Bool=true"},  {"Stretch", "Stretch:Bool=false"}, {"Timeout", "Timeout:I4=900"},
        {"Channel", "Channel:I2=9"},       {"Ratio", "Ratio:R8=2"},          {"RemoteIPAddress", "RemoteIPAddress:String=\"x\""},
        {"CameraPort", "CameraPort:I4=1"},
    };
    struct Case {
        const char* what;
        const char* property;  // whose line is replaced
        const char* line;
    };
    // The two range cases differ: I2=40000 is invalid for its own stored type even though the
    // property is an I4, while I4=40000 is a valid entry that does not fit the I2 property.
    const Case cases[] = {
        {"not a number", "Timeout", "Timeout:I4=5x0"},
        {"out of range for its own type", "Timeout", "Timeout:I2=40000"},
        {"unknown type", "Timeout", "Timeout:I8=5"},
        {"no type", "Timeout", "Timeout=500"},
        {"unterminated string", "Timeout", "Timeout:String=\"500"},
        {"bad escape", "Timeout", "Timeout:String=\"5\\q\""},
        {"odd hex", "Timeout", "Timeout:Bytes=abc"},
        {"string that is not a number", "Timeout", "Timeout:String=\"soon\""},
        {"buffer for a number", "Timeout", "Timeout:Bytes=00"},
        {"text for a bool", "Stretch", "Stretch:String=\"maybe\""},
        {"too big for an I2 property", "Channel", "Channel:I4=40000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text;
        for (const auto& [name, line] : good)
            text += (name == c.property ? std::string(c.line) : line) + "\n";
        bool failed = false;
        std::string failedName;
        const Settings s = loaded(text, start, &failed, &failedName);
        EXPECT_TRUE(failed);
        EXPECT_EQ(failedName, c.property);

        // Properties before the bad one were loaded from the bag; the bad one
        // and every later one keep the values they had.
        std::size_t bad = 0;
        while (good[bad].first != c.property)
            ++bad;
        Settings expected = start;
        // The text has no version line, so the current version is expected, and it is exchanged
        // before anything can fail.
        expected.version = Settings::kVersion;
        expected.visible = true;
        // Stretch is at index 1 and Timeout at index 2. A bad Timeout therefore leaves Stretch
        // loaded, and a bad Channel at index 3 leaves both loaded.
        if (bad > 1)
            expected.stretch = false;
        if (bad > 2)
            expected.timeout = 900;
        EXPECT_EQ(s, expected);
    }
}

TEST(PropertyBag, ConvertibleStoredTypesLoad)
{
    bool failed = true;
    // Visible stands last here but is exchanged first: lookup goes by name, so the order of the
    // lines does not matter.
    const Settings s = loaded("Timeout:I2=700\nChannel:String=\"12\"\nRatio:I4=2\nVisible:I2=0\n", custom(), &failed);
    EXPECT_FALSE(failed);
    EXPECT_EQ(s.timeout, 700);
    EXPECT_EQ(s.channel, 12);
    EXPECT_EQ(s.ratio, 2.0);
    EXPECT_FALSE(s.visible);
}

TEST(PropertyBag, TextFormEdgeCases)
{
    PropertyBag bag;
    // The three bad lines are the two without a name and "garbage". Blank lines, the indented
    // comment and the CR LF endings are not counted.
    EXPECT_EQ(bag.fromText("\r\n  # comment\r\nA:I4=1\r\n\nb:String=\"x=y:z # not a comment\"\n:I4=5\n=\ngarbage\n"),
              3);
    // "garbage" still has a usable name and is kept, whereas the two nameless lines leave no
    // entry.
    EXPECT_EQ(bag.names(), (std::vector<std::string>{"A", "b", "garbage"}));
    Variant v;
    // Lookup ignores case, while names() keeps the spelling that was read.
    EXPECT_EQ(bag.lookup("a", v), PropertyBag::Lookup::Found);
    EXPECT_EQ(v, Variant(std::int32_t{1}));
    EXPECT_EQ(bag.lookup("B", v), PropertyBag::Lookup::Found);
    EXPECT_EQ(v, Variant("x=y:z # not a comment"));
    EXPECT_EQ(bag.lookup("garbage", v), PropertyBag::Lookup::Unreadable);
    EXPECT_EQ(bag.lookup("nothing", v), PropertyBag::Lookup::Missing);

    // An unreadable line is written back as it was read, so saving a bag
    // loses nothing that could not be understood.
    EXPECT_NE(bag.toText().find("garbage\n"), std::string::npos);

    // Names the text form cannot hold are refused.
    for (const char* name : {"", "a:b", "a=b", "#a", " a", "a\nb"})
        EXPECT_FALSE(bag.set(name, Variant(true))) << name;

    // Every type survives the text form, control bytes in strings included.
    PropertyBag all;
    all.set("E", Variant());
    all.set("B", Variant(true));
    all.set("S", Variant(std::int16_t{-32768}));
    all.set("L", Variant(std::int32_t{2147483647}));
    all.set("F", Variant(3.25f));
    all.set("D", Variant(-1e-300));
    // The literal has 11 bytes, so the length of 12 takes in its terminating zero and puts a NUL
    // inside the stored string.
    all.set("T", Variant(std::string("\x01\x7f\"\\\r\n\t \xe2\x82\xac", 12)));
    all.set("X", Variant(Variant::Bytes{0, 1, 254, 255}));
    PropertyBag back;
    EXPECT_EQ(back.fromText(all.toText()), 0) << all.toText();
    for (const std::string& name : all.names()) {
        Variant a, b;
        ASSERT_EQ(all.lookup(name, a), PropertyBag::Lookup::Found);
        ASSERT_EQ(back.lookup(name, b), PropertyBag::Lookup::Found) << name;
        EXPECT_EQ(a, b) << name;
    }
}

TEST(PropertyBag, LoadingAMissingFileFails)
{
    kdtest::TempDir dir;
    PropertyBag bag;
    // Gives the bag something to lose: a failed load leaves it empty and does not keep the old
    // entries.
    bag.set("A", Variant(true));
    std::string error;
    EXPECT_FALSE(bag.loadFromFile(dir / "none.props", nullptr, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(bag.size(), 0u);
    // The folder "no" does not exist, and saving does not create it.
    EXPECT_FALSE(bag.saveToFile(dir / "no" / "folder.props", &error));
}

}  // namespace
}  // namespace platform::automation

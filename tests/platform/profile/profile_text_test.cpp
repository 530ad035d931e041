/*
 * Tests the in-memory settings text without touching the disk: text is parsed, queried or edited,
 * then serialized and compared byte for byte. Lookups run through both the parsed object and the
 * direct lookup(), which have to agree. The editing tests fix where new lines go, which of several
 * duplicates counts and what is refused. The number parser and the UTF-8 cut are checked on their
 * own at the end.
 */
#include "platform/profile/profile_text.h"
#include "platform/profile/utf8_cut.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>

using platform::ProfileText;

namespace {

// A settings file in the shape the program writes: a first comment line that
// marks the file kind, CRLF line ends, odd spacing and a comment per section.
const std::string kCameraFile =
    "; kd-m5u camera file\r\n"
    "\r\n"
    "[Camera]\r\n"
    "IPAd = 192.168.0.10\r\n"
    "; the port below is the control port\r\n"
    "Port=8000\r\n"
    "Name=\"  Front door  \"\r\n"
    "junk line without equals\r\n"
    "\r\n"
    "[Window]\r\n"
    "Left=120\r\n";

// text is a bare pointer, so it must refer to a literal or to static storage such as kCameraFile,
// and it cannot carry a NUL byte. An expected std::nullopt means the key was not found, which is
// different from an empty value.
struct LookupCase {
    const char* text;
    const char* section;
    const char* key;
    std::optional<std::string> expected;
};

// GoogleTest finds this overload through the argument's namespace and uses it to describe the
// parameter in failure messages; otherwise it would print the raw bytes of the struct.
void PrintTo(const LookupCase& c, std::ostream* os)
{
    *os << "[" << c.section << "]/" << c.key << " in \"" << c.text << "\"";
}

class ProfileLookup : public ::testing::TestWithParam<LookupCase> {};

// parse().value() and the allocation-free lookup() must agree on every case.
TEST_P(ProfileLookup, ValueAndLookupAgree)
{
    const LookupCase& c = GetParam();
    EXPECT_EQ(ProfileText::parse(c.text).value(c.section, c.key), c.expected);
    EXPECT_EQ(ProfileText::lookup(c.text, c.section, c.key), c.expected);
}

// The table fixes the reading rules one at a time. Blanks around section names, keys and values
// are trimmed, and a value is split off at the first equals sign, so k=a=b gives "a=b". Quotes go
// only when they enclose the whole value, which is why "a" b keeps them. With duplicates the first
// section is the only one searched: j exists just in the second [S] and is not found.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileLookup,
    ::testing::Values(
        LookupCase{kCameraFile.c_str(), "camera", "IPAD", "192.168.0.10"},
        LookupCase{kCameraFile.c_str(), "CAMERA", "ipad", "192.168.0.10"},
        LookupCase{kCameraFile.c_str(), "Camera", "port", "8000"},
        LookupCase{kCameraFile.c_str(), "Camera", "Name", "  Front door  "},
        LookupCase{kCameraFile.c_str(), "window", "LEFT", "120"},
        LookupCase{kCameraFile.c_str(), "Camera", "Left", std::nullopt},       // other section
        LookupCase{kCameraFile.c_str(), "Nothing", "Port", std::nullopt},
        LookupCase{kCameraFile.c_str(), "Camera", "junk line without equals", std::nullopt},
        LookupCase{kCameraFile.c_str(), "Camera", "; the port below is the control port",
                   std::nullopt},
        LookupCase{"top=1\n[s]\nk=2\n", "s", "top", std::nullopt},            // before any section
        LookupCase{"[s]\n;k=1\nk=2\n", "s", "k", "2"},                         // commented out
        LookupCase{"[s]\n  ; k=1\n", "s", "k", std::nullopt},
        LookupCase{"[ s ]\n\t k \t=\t v w \t\n", "s", "k", "v w"},              // blanks trimmed
        LookupCase{"[s]\nk=\n", "s", "k", ""},
        LookupCase{"[s]\nk=\"\"\n", "s", "k", ""},
        LookupCase{"[s]\nk=\"\n", "s", "k", "\""},                              // lone quote kept
        LookupCase{"[s]\nk=\"a\" b\n", "s", "k", "\"a\" b"},                   // not a pair
        LookupCase{"[s]\nk=a=b\n", "s", "k", "a=b"},
        LookupCase{"[s]\nk=1\nK=2\n", "s", "k", "1"},                          // first key wins
        LookupCase{"[s]\nk=1\n[S]\nk=2\nj=3\n", "s", "k", "1"},                // first section wins
        LookupCase{"[s]\nk=1\n[S]\nk=2\nj=3\n", "s", "j", std::nullopt},
        LookupCase{"[s]\r\nk=v\r\n", "s", "k", "v"},
        LookupCase{"[s]\nk=v", "s", "k", "v"},                                 // no final newline
        LookupCase{"[s", "s", "k", std::nullopt},
        LookupCase{"[s\nk=v\n", "s", "k", "v"},                                // header without ']'
        LookupCase{"\xEF\xBB\xBF[s]\nk=v\n", "s", "k", "v"},                   // byte order mark
        LookupCase{"[Kamera \xC3\xA4]\nSch\xC3\xBC=\xC3\xA9t\xC3\xA9\n", "KAMERA \xC3\xA4",
                   "sCH\xC3\xBC", "\xC3\xA9t\xC3\xA9"},                        // UTF-8 bytes kept
        LookupCase{"[s]\nk=v\n", "", "k", std::nullopt},
        LookupCase{"", "s", "k", std::nullopt}),
    [](const ::testing::TestParamInfo<LookupCase>& info) {
        // Test names may hold only letters, digits and underscores and must be unique, so the
        // index is used instead of the case's text.
        return "case" + std::to_string(info.index);
    });

TEST(ProfileTextRoundTrip, SerializeGivesBackTheInputExactly)
{
    // These inputs include malformed lines and mixed line ends, since parsing must keep what it
    // does not understand and not normalise it.
    const char* inputs[] = {
        "",
        "\n",
        "\r\n\r\n",
        "no newline at all",
        "[s]\nk=v",
        "[s]\r\nk=v\n[t]\rx=y\r\n",   // mixed endings and a lone CR
        "\r",
        "\n\n[s]\n\n\nk=v\n\n",
        "[s]\nk=1\n[S]\nk=2\n",
        "\xEF\xBB\xBF; kind\r\n",
        "   \t  \n;;;\n[[[]]]\n==\n",
    };
    for (const char* input : inputs)
        EXPECT_EQ(ProfileText::parse(input).serialize(), input) << input;
    // The explicit length carries the embedded NUL bytes. It counts 12 written characters plus the
    // literal's own terminator, so the text ends in two NULs after the last line break.
    const std::string withNul("[s]\nk=a\0b\r\n\0", 13);
    EXPECT_EQ(ProfileText::parse(withNul).serialize(), withNul);
}

TEST(ProfileTextSet, ReplacesInPlaceKeepingSpellingAndEveryOtherByte)
{
    ProfileText text = ProfileText::parse(kCameraFile);
    ASSERT_TRUE(text.set("CAMERA", "ipad", "10.0.0.1"));
    std::string expected = kCameraFile;
    // 12 is the length of the old address. Only those bytes may differ, so the key stays spelled
    // IPAd although it was set as ipad.
    expected.replace(expected.find("192.168.0.10"), 12, "10.0.0.1");
    EXPECT_EQ(text.serialize(), expected);
}

TEST(ProfileTextSet, FirstOfDuplicateSectionsAndKeysIsTheOneWritten)
{
    ProfileText text = ProfileText::parse("[s]\nk=1\nk=2\n[S]\nk=3\n");
    // Only the first k line changes; the second one stays as it was, although it is hidden from
    // lookups.
    ASSERT_TRUE(text.set("s", "K", "9"));
    EXPECT_EQ(text.serialize(), "[s]\nk=9\nk=2\n[S]\nk=3\n");
    // S names both sections, and the new key joins the first, after its last key line k=2.
    ASSERT_TRUE(text.set("S", "new", "x"));
    EXPECT_EQ(text.serialize(), "[s]\nk=9\nk=2\nnew=x\n[S]\nk=3\n");
}

TEST(ProfileTextSet, NewKeysGoAfterTheLastKeyLineOfTheirSection)
{
    ProfileText text = ProfileText::parse(kCameraFile);
    ASSERT_TRUE(text.set("camera", "User", "admin"));
    ASSERT_TRUE(text.set("camera", "Zoom", "2"));
    ASSERT_TRUE(text.set("window", "Top", "40"));
    std::string expected = kCameraFile;
    // The junk line has no equals sign and so is not a key line, which makes Name the last one and
    // puts the new keys right before the junk. Zoom follows User because User has become the last
    // key by then.
    expected.insert(expected.find("junk line"), "User=admin\r\nZoom=2\r\n");
    expected += "Top=40\r\n";
    EXPECT_EQ(text.serialize(), expected);
    EXPECT_EQ(text.keys("CAMERA"), (std::vector<std::string>{"IPAd", "Port", "Name", "User", "Zoom"}));
}

// With no key line to follow, the new key goes before the blank line and the comment. Putting it
// at the end of the section would separate that comment from [b], which it describes.
TEST(ProfileTextSet, KeyInASectionWithoutKeysGoesRightAfterTheHeader)
{
    ProfileText text = ProfileText::parse("[a]\n\n; about b\n[b]\nx=1\n");
    ASSERT_TRUE(text.set("a", "k", "v"));
    EXPECT_EQ(text.serialize(), "[a]\nk=v\n\n; about b\n[b]\nx=1\n");
}

TEST(ProfileTextSet, NewSectionsAreAppendedAtTheEndInOrder)
{
    ProfileText text = ProfileText::parse("; kind\n[a]\nx=1\n\n");
    ASSERT_TRUE(text.set("b", "k1", "1"));
    ASSERT_TRUE(text.set("c", "k2", "2"));
    // b is no longer the last section here, so k3 has to be inserted before [c] and not appended
    // to the text.
    ASSERT_TRUE(text.set("b", "k3", "3"));
    EXPECT_EQ(text.serialize(), "; kind\n[a]\nx=1\n\n[b]\nk1=1\nk3=3\n[c]\nk2=2\n");
    EXPECT_EQ(text.sections(), (std::vector<std::string>{"a", "b", "c"}));
}

// New lines copy the line end already in use, and CRLF is taken when the text has none. If the
// last line lacks a line end, a key added after it leaves the text without a final one: "[s]\na=1"
// gains a break after a=1 and ends in k=v. A new section, in contrast, is closed with a line end.
TEST(ProfileTextSet, LineEndingStyleFollowsTheText)
{
    struct Case {
        const char* before;
        const char* after;
    } cases[] = {
        {"", "[s]\r\nk=v\r\n"},                        // new text: CRLF
        {"[s]\r\na=1\r\n", "[s]\r\na=1\r\nk=v\r\n"},
        {"[s]\na=1\n", "[s]\na=1\nk=v\n"},
        {"[s]\na=1", "[s]\na=1\nk=v"},                 // still no final newline
        {"[s]\r\na=1", "[s]\r\na=1\r\nk=v"},
        {"[t]\na=1", "[t]\na=1\n[s]\nk=v\n"},
        {"; only a comment", "; only a comment\r\n[s]\r\nk=v\r\n"},
        {"[s]", "[s]\r\nk=v"},
    };
    for (const Case& c : cases) {
        ProfileText text = ProfileText::parse(c.before);
        ASSERT_TRUE(text.set("s", "k", "v"));
        EXPECT_EQ(text.serialize(), c.after) << c.before;
    }
}

// With the default value form, outer blanks and quotes must survive a write. The form on disk is
// left open here; what counts is that the edited object, a fresh parse and lookup() all return the
// same value.
TEST(ProfileTextSet, ValuesReadBackExactlyAsWritten)
{
    const char* values[] = {"", " lead", "trail\t", "\"quoted\"", "\"", "a = b ; c", "  ",
                            "\xE2\x82\xAC 5"};
    for (const char* v : values) {
        ProfileText text = ProfileText::parse("[s]\nk=old\n");
        ASSERT_TRUE(text.set("s", "k", v));
        EXPECT_EQ(text.value("s", "k"), v);
        EXPECT_EQ(ProfileText::parse(text.serialize()).value("s", "k"), v);
        EXPECT_EQ(ProfileText::lookup(text.serialize(), "s", "k"), v);
    }
    // Emptying a value keeps the blank after the equals sign, as that belongs to the line's layout
    // and not to the value.
    ProfileText text = ProfileText::parse("[s]\nk = old\n");
    ASSERT_TRUE(text.set("s", "k", ""));
    EXPECT_EQ(text.serialize(), "[s]\nk = \n");
    EXPECT_EQ(text.value("s", "k"), "");
}

// The plain form writes the value exactly as given, so reading may return something else: " lead"
// loses its blank and an enclosing pair of quotes is stripped.
TEST(ProfileTextSet, PlainValuesAreWrittenAsTheyAreAndReadAsTheClassicReaderReadsThem)
{
    struct Case {
        const char* value;
        const char* line;
        const char* readBack;
    };
    const Case cases[] = {
        {"", "k=", ""},
        {"plain", "k=plain", "plain"},
        {" lead", "k= lead", "lead"},
        {"trail ", "k=trail ", "trail"},
        {"  ", "k=  ", ""},
        {"\"quoted\"", "k=\"quoted\"", "quoted"},
        {"a \"b\" c", "k=a \"b\" c", "a \"b\" c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // The old value is quoted and ends in a blank, so the test would notice if its quotes were
        // carried over to the new value.
        ProfileText text = ProfileText::parse("[s]\nk=\"old \"\n");
        ASSERT_TRUE(text.set("s", "k", c.value, platform::ValueForm::Plain));
        EXPECT_EQ(text.serialize(), std::string("[s]\n") + c.line + "\n");
        EXPECT_EQ(ProfileText::parse(text.serialize()).value("s", "k"), c.readBack);
        // Adding a key and replacing one are checked separately, and both must produce the same
        // line.
        ProfileText added = ProfileText::parse("[s]\n");
        ASSERT_TRUE(added.set("s", "k", c.value, platform::ValueForm::Plain));
        EXPECT_EQ(added.serialize(), std::string("[s]\n") + c.line + "\n");
    }
    ProfileText text = ProfileText::parse("[s]\n");
    // Even the plain form refuses a line break, since it would split the value over two lines.
    EXPECT_FALSE(text.set("s", "k", "two\nlines", platform::ValueForm::Plain));
}

// Each entry would change meaning when read again: a key "a=b" would split at its equals sign,
// ";k" would become a comment, and outer blanks would be trimmed away. A refused set must leave
// the text as it was.
TEST(ProfileTextSet, RefusesNamesAndValuesThatWouldNotReadBack)
{
    struct Case {
        std::string section, key, value;
    } cases[] = {
        {"s", "k", "two\nlines"},
        {"s", "k", "cr\r"},
        {"s", "k", std::string("nul\0", 4)},
        {"s", "k\n[x]", "v"},
        {"s]", "k", "v"},
        {"s\n", "k", "v"},
        {"", "k", "v"},
        {" s", "k", "v"},
        {"s", "", "v"},
        {"s", "a=b", "v"},
        {"s", ";k", "v"},
        {"s", "[k", "v"},
        {"s", "k ", "v"},
    };
    const std::string before = "[s]\nk=1\n";
    for (const Case& c : cases) {
        ProfileText text = ProfileText::parse(before);
        EXPECT_FALSE(text.set(c.section, c.key, c.value)) << c.section << "/" << c.key;
        EXPECT_EQ(text.serialize(), before);
    }
}

TEST(ProfileTextRemove, KeyRemovesItsLinesOnlyInTheFirstSection)
{
    ProfileText text = ProfileText::parse("[s]\nk=1\nx=2\nK=3\n[S]\nk=4\n");
    // Every matching line in the first section goes, k=1 as well as K=3, where set() changes only
    // the first. If just one were removed, the next duplicate would suddenly become the visible
    // value.
    EXPECT_TRUE(text.removeKey("S", "k"));
    EXPECT_EQ(text.serialize(), "[s]\nx=2\n[S]\nk=4\n");
    EXPECT_EQ(text.value("s", "k"), std::nullopt);
    // The result tells whether something was removed, so repeating the call returns false.
    EXPECT_FALSE(text.removeKey("s", "k"));
    EXPECT_FALSE(text.removeKey("missing", "x"));
    EXPECT_EQ(text.serialize(), "[s]\nx=2\n[S]\nk=4\n");
}

TEST(ProfileTextRemove, SectionRemovesEveryLineUpToTheNextSection)
{
    ProfileText text = ProfileText::parse(
        "; kind\r\n[a]\r\nx=1\r\n[B]\r\ny=2\r\n; note\r\n\r\n[c]\r\nz=3\r\n[b]\r\nw=4\r\n");
    // All sections of that name are removed, [B] and the later [b], along with the comment and
    // blank lines inside them. removeKey, by comparison, stays within the first section.
    EXPECT_TRUE(text.removeSection("b"));
    EXPECT_EQ(text.serialize(), "; kind\r\n[a]\r\nx=1\r\n[c]\r\nz=3\r\n");
    EXPECT_FALSE(text.hasSection("B"));
    EXPECT_FALSE(text.removeSection("b"));
}

// The listings follow the lookup rules: A=3 repeats a, and z sits in a second [ONE], so neither
// appears. The key before the first header belongs to no section and cannot be listed.
TEST(ProfileTextNames, SectionsAndKeysAreListedOnceInFileSpelling)
{
    ProfileText text =
        ProfileText::parse("k0=top\n[One]\na=1\nB=2\nA=3\n;c=4\n[two]\n[ONE]\nz=5\n");
    EXPECT_EQ(text.sections(), (std::vector<std::string>{"One", "two"}));
    EXPECT_EQ(text.keys("one"), (std::vector<std::string>{"a", "B"}));
    EXPECT_TRUE(text.keys("two").empty());
    EXPECT_TRUE(text.keys("three").empty());
}

// Reading stops at the first character that doesn't fit, so "12abc" gives 12 and "- 3" gives 0. A
// leading zero does not mean octal: "010" is 10. Hexadecimal accepts a sign, and numbers of any
// length clamp to the int limits instead of wrapping.
TEST(ProfileParseInt, ClassicNumberRules)
{
    struct Case {
        const char* text;
        int expected;
    } cases[] = {
        {"12", 12},          {" -7", -7},           {"+5", 5},
        {"0x1F", 31},        {"0X1f", 31},          {"-0x10", -16},
        {"abc", 0},          {"12abc", 12},         {"0x", 0},
        {"010", 10},         {"- 3", 0},            {"\t 42 ", 42},
        {"2147483647", INT_MAX},                    {"-2147483648", INT_MIN},
        {"2147483648", INT_MAX},                    {"-2147483649", INT_MIN},
        {"99999999999", INT_MAX},                   {"-99999999999", INT_MIN},
        {"0xFFFFFFFFFFFFFFFFFFFF", INT_MAX},
        {"99999999999999999999999999999999", INT_MAX},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::profile::parseInt(c.text), c.expected) << c.text;
}

// The limit counts bytes, and a character that would cross it is dropped whole: "a" plus a 4-byte
// character cut at 4 leaves only "a". Stray continuation bytes have no start to fall back to, so
// that text is cut at the limit itself.
TEST(ProfileUtf8Cut, NeverSplitsACharacter)
{
    struct Case {
        std::string text;
        std::size_t max;
        std::string expected;
    } cases[] = {
        {"abcdef", 3, "abc"},
        {"ab\xC3\xA9", 3, "ab"},                       // 2-byte char across the limit
        {"ab\xC3\xA9", 4, "ab\xC3\xA9"},
        {"a\xE2\x82\xAC", 3, "a"},                     // 3-byte char
        {"a\xF0\x9F\x98\x80z", 4, "a"},                // 4-byte char
        {"a\xF0\x9F\x98\x80z", 5, "a\xF0\x9F\x98\x80"},
        {"\x80\x80\x80\x80\x80", 2, "\x80\x80"},       // not UTF-8: cut where it falls
        {"abc", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::utf8Cut(c.text, c.max), c.expected) << c.text << " max " << c.max;
}

}  // namespace

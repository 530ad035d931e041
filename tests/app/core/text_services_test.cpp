// UI-text lookup by section and key, and the small text helpers that input
// checks and fixed-length buffers rely on.

#include "app/core/text_helpers.h"
#include "app/core/ui_text.h"
#include "app_core_fixture.h"

#include <QString>

namespace apptest {
namespace {

using app::core::DirectoryOf;
using app::core::GetLangText;
using app::core::IsAllDigits;
using app::core::NameAfterLastSlash;
using app::core::TrimAtNul;

class UiText : public AppCoreTest {};

TEST_F(UiText, LooksTextsUpBySectionAndKeyAndGivesEmptyTextsForWhatIsMissing)
{
    // Longer than the 259 characters a lookup returns, so the cut becomes visible.
    const std::string long300(300, 'x');
    // Writes the file and makes it the one that lookups read. The last entries cover a quoted
    // value, text outside Latin-1 and a key without a value.
    useUiText("[WAIT_A]\r\n0=Please wait\r\n1=Reading\r\n"
              "[MSG_CRITICAL]\r\n324=Already running\r\n"
              "[Odd]\r\nerror=Error\r\nerrors=Errors\r\nlong=" + long300 + "\r\n"
              "padded=\"Snapshot \"\r\nutf8=Kamera \xe2\x80\x93 \xe5\x8f\x96\xe5\xbe\x97\r\nempty=\r\n");

    struct Case {
        const char* section;
        const char* key;
        QString expected;
    };
    const Case cases[] = {
        {"WAIT_A", "1", QStringLiteral("Reading")},
        {"wait_a", "0", QStringLiteral("Please wait")},             // names compare without case
        {"WAIT_A", "99", QString()},                                 // missing key
        {"NO_SUCH_SECTION", "1", QString()},                         // missing section
        {"Odd", "error", QString()},                                 // the lookup's default text
        {"Odd", "errors", QStringLiteral("Errors")},                 // only that exact text
        {"Odd", "long", QString(259, QLatin1Char('x'))},             // cut to 259 characters
        {"Odd", "padded", QStringLiteral("Snapshot ")},              // quotes keep a trailing blank
        {"Odd", "utf8", QString::fromUtf8("Kamera \xe2\x80\x93 \xe5\x8f\x96\xe5\xbe\x97")},
        {"Odd", "empty", QString()},
    };
    // A missing entry, an empty value and the exact text "Error" all give the same empty result,
    // so a caller cannot tell them apart.
    for (const Case& c : cases)
        EXPECT_EQ(GetLangText(QLatin1String(c.section), QLatin1String(c.key)), c.expected)
            << c.section << " " << c.key;
}

TEST_F(UiText, AMissingFileGivesEmptyTextsAndAChangedFileTakesEffectAtTheNextLookup)
{
    // Neither the folder nor the file exists; the lookup must answer with an empty text and not
    // fail.
    app::core::session().LocalizeFile = dir / "nowhere" / "Lumo.ini";
    EXPECT_EQ(GetLangText("TITLE_BROWSER", "1"), QString());

    const fs::path file = useUiText("[TITLE_BROWSER]\n1=Before\n");
    EXPECT_EQ(GetLangText("TITLE_BROWSER", "1"), QStringLiteral("Before"));
    // Rewrites the same path without telling the program. The next lookup returns "After" only if
    // it does not answer from content remembered from the first one.
    kdtest::writeFile(file, "[TITLE_BROWSER]\n1=After\n");
    EXPECT_EQ(GetLangText("TITLE_BROWSER", "1"), QStringLiteral("After"));
}

TEST_F(UiText, TheProgramFoldersOwnTextFileComesBeforeTheDeliveredOne)
{
    const fs::path install = dir / "install";
    fs::create_directories(install / "localize");
    kdtest::writeFile(install / "localize" / "Lumo.ini", "[TITLE_BROWSER]\n1=Delivered\n");
    // The program folder has no text file yet, so the search falls back to the installed one.
    EXPECT_EQ(app::core::findUiTextFile(home, install), install / "localize" / "Lumo.ini");

    // A folder of that name without the file does not count.
    fs::create_directories(home / "LOCALIZE");
    EXPECT_EQ(app::core::findUiTextFile(home, install), install / "localize" / "Lumo.ini");
    // Folder and file are both spelled differently from "localize/Lumo.ini". They must be found
    // without regard to case, and the path returned must carry the spelling on disk, since a
    // case-sensitive file system would not open any other.
    kdtest::writeFile(home / "LOCALIZE" / "lumo.ini", "[TITLE_BROWSER]\n1=Own\n");
    EXPECT_EQ(app::core::findUiTextFile(home, install), home / "LOCALIZE" / "lumo.ini");
}

// Empty text counts as all digits, so a caller that needs a number has to check for emptiness
// separately. Signs, blanks and decimal points are refused, and so are digits of other scripts,
// which a general Unicode digit test would accept.
TEST(TextHelpers, IsAllDigitsAcceptsOnlyTheDigitsZeroToNine)
{
    const std::pair<QString, bool> cases[] = {
        {QString(), true},
        {QStringLiteral("007"), true},
        {QStringLiteral("12a"), false},
        {QStringLiteral("-1"), false},
        {QStringLiteral("1 2"), false},
        {QStringLiteral("1.5"), false},
        {QString::fromUtf8("\xef\xbc\x91"), false},  // a full-width digit one
        {QString::fromUtf8("\xd9\xa3"), false},      // an Arabic-Indic digit three
        {QStringLiteral("9/"), false},               // the neighbours of the digit codes
        {QStringLiteral(":0"), false},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(IsAllDigits(text), expected) << text.toStdString();
}

TEST(TextHelpers, TrimAtNulNameAfterLastSlashAndDirectoryOfCutWhereTheyShould)
{
    // Builds what a fixed-length buffer looks like after a call has filled it: "abc", a NUL and
    // 256 blanks, 260 characters in all. Only the part before the NUL is text; the blanks behind
    // it must not survive.
    QString buffer = QStringLiteral("abc");
    buffer.append(QChar(u'\0'));
    buffer.append(QString(256, QLatin1Char(' ')));
    EXPECT_EQ(TrimAtNul(buffer), QStringLiteral("abc"));
    EXPECT_EQ(TrimAtNul(QStringLiteral("no nul")), QStringLiteral("no nul"));
    // A NUL in first place means an empty text, while the line above shows that text without any
    // NUL comes back whole.
    EXPECT_EQ(TrimAtNul(QString(1, QChar(u'\0'))), QString());

    // Without a slash the whole text is the name; with a slash at the very end the name is empty,
    // so "a/b/" does not give "b".
    const std::pair<QString, QString> names[] = {
        {QStringLiteral("a/b/c"), QStringLiteral("c")},
        {QStringLiteral("abc"), QStringLiteral("abc")},
        {QStringLiteral("a/b/"), QString()},
        {QStringLiteral("/x"), QStringLiteral("x")},
    };
    for (const auto& [text, expected] : names)
        EXPECT_EQ(NameAfterLastSlash(text), expected) << text.toStdString();

    // The result keeps its final slash, so a file name can be appended directly. Text without a
    // slash comes back unchanged: "name.rec" yields "name.rec" and not an empty folder, so a
    // caller must not take for granted that the result ends in a slash.
    const std::pair<QString, QString> folders[] = {
        {QStringLiteral("/home/op/rec/2024.rec"), QStringLiteral("/home/op/rec/")},
        {QStringLiteral("name.rec"), QStringLiteral("name.rec")},
        {QStringLiteral("/"), QStringLiteral("/")},
    };
    for (const auto& [path, expected] : folders)
        EXPECT_EQ(DirectoryOf(path), expected) << path.toStdString();
}

}  // namespace
}  // namespace apptest

// Camera connection files: both writers' files read back key for key, the
// readers on hand-made variants, exclusive creation and the name rules.

#include "app/core/camera_file.h"
#include "app_core_fixture.h"
#include "platform/profile/profile_file.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace cf = app::core::camera_file;

using apptest::kCameraFileComment;

// The starting point most tests here change one field at a time. `id` and `externalControl` stay
// unset, so a case that needs them sets them itself. The type 3 appears in a written file as two
// digits, `TYPE=03`.
cf::NewCamera gate()
{
    cf::NewCamera camera;
    camera.name = QStringLiteral("Gate");
    camera.address = QStringLiteral("127.0.0.5");
    camera.type = 3;
    camera.informationKnown = true;
    camera.version = 23;
    camera.recordingFolder = QStringLiteral("/rec/Gate");
    // The entry that stands for no controller. The controller wizard writes this text when none is
    // chosen, and externalControlName() turns it back into an empty name.
    camera.externalControlFirstEntry = QStringLiteral("(none)");
    return camera;
}

// Splits a file at each CR LF and drops the line ends, so a whole file can be compared with a
// list. An empty file gives an empty list. A bare LF does not split a line; it stays inside it.
std::vector<std::string> lines(const fs::path& file)
{
    std::vector<std::string> result;
    const std::string bytes = kdtest::readFile(file);
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find("\r\n", start);
        // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_NE(end, std::string::npos) << "every line ends with CR LF";
        // The loop has to stop here: npos + 2 wraps round to 1, and the search would begin again
        // near the start of the file without end.
        if (end == std::string::npos)
            break;
        result.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    return result;
}

// The alarm section both writers produce, in file order. The suffix is the outer loop, so the keys
// are grouped by setting and not by alarm: MotionAlarmMsg, Alarm1Msg, Alarm2Msg, then the three
// MsgText lines, and so on. That is 8 × 3 = 24 lines, and the four DAlarm lines make 28.
std::vector<std::string> expectedAlarmLines()
{
    std::vector<std::string> expected;
    for (const auto& [suffix, value] : std::vector<std::pair<std::string, std::string>>{
             {"Msg", "0"}, {"MsgText", "Message"}, {"Rec", "0"}, {"RecType", "0"},
             {"Wave", "0"}, {"WavePath", ""}, {"Exe", "0"}, {"ExePath", ""}})
        for (const char* prefix : {"MotionAlarm", "Alarm1", "Alarm2"})
            expected.push_back(prefix + suffix + "=" + value);
    // These keys stand outside the loops because they exist for the wave and the program only,
    // with no message or recording settings, and follow as one block.
    for (const char* line : {"DAlarmWave=0", "DAlarmWavePath=", "DAlarmExe=0", "DAlarmExePath="})
        expected.push_back(line);
    return expected;
}

// Compares whole files line by line, so a changed order, spelling or extra key fails as well as a
// wrong value, and then reads values back through the readers.
TEST(CameraFile, EachWriterWritesItsOwnFormAndEveryKeyReadsBack)
{
    struct Case {
        const char* what;
        cf::WriterForm form;
        QString id;
        QString externalControl;
        std::vector<std::string> cameraLines;
    };
    // The two forms differ in what they leave out. The plain wizard writes `ID=` even when the ID
    // is empty, but ExternalControl only when one is chosen. The controller wizard drops the ID
    // even when it is given, as in the third case, and writes ExternalControl in both of its
    // cases, with `(none)` for no choice.
    const std::vector<Case> cases = {
        {"plain wizard, empty ID", cf::WriterForm::PlainWizard, QString(), QString(),
         {"NAME=Gate", "IPAd=127.0.0.5", "TYPE=03", "Version=23", "ID=", "FOLDER=/rec/Gate", "REC=0"}},
        {"plain wizard, ID and controller", cf::WriterForm::PlainWizard, QStringLiteral("A1"), QStringLiteral("Pilot"),
         {"NAME=Gate", "IPAd=127.0.0.5", "TYPE=03", "Version=23", "ID=A1", "FOLDER=/rec/Gate", "REC=0",
          "ExternalControl=Pilot"}},
        {"controller wizard, none chosen", cf::WriterForm::ExternalControllerWizard, QStringLiteral("A1"), QString(),
         {"NAME=Gate", "IPAd=127.0.0.5", "TYPE=03", "Version=23", "FOLDER=/rec/Gate", "REC=0",
          "ExternalControl=(none)"}},
        {"controller wizard, one chosen", cf::WriterForm::ExternalControllerWizard, QString(), QStringLiteral("Pilot"),
         {"NAME=Gate", "IPAd=127.0.0.5", "TYPE=03", "Version=23", "FOLDER=/rec/Gate", "REC=0",
          "ExternalControl=Pilot"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so the count of 0 leads to lumo1.dat each time.
        kdtest::TempDir dir;
        cf::NewCamera camera = gate();
        camera.id = c.id;
        camera.externalControl = c.externalControl;
        const cf::CreateResult result = cf::createCameraFile(dir.path(), 0, kCameraFileComment, camera, c.form);
        // Must be fatal: the lines below dereference the optional.
        ASSERT_TRUE(result.created);
        EXPECT_EQ(result.created->path, dir / "lumo1.dat");

        std::vector<std::string> expected = {kCameraFileComment.toStdString(), "[camera]"};
        expected.insert(expected.end(), c.cameraLines.begin(), c.cameraLines.end());
        // The external-controller wizard spells the LAN key as the readers
        // do; the plain wizard in lower case.
        expected.push_back("[connection]");
        expected.push_back(c.form == cf::WriterForm::PlainWizard ? "dialup=0" : "DIALUP=0");
        expected.push_back("[Alarm]");
        const std::vector<std::string> alarms = expectedAlarmLines();
        expected.insert(expected.end(), alarms.begin(), alarms.end());
        expected.push_back("[step]");
        expected.push_back("pantil=10");
        EXPECT_EQ(lines(result.created->path), expected);

        const fs::path file = result.created->path;
        // The file holds `[camera]` and `IPAd`, so asking in upper case shows that section and key
        // names match whatever their case.
        EXPECT_EQ(cf::readValue(file, "CAMERA", "IPAD"), "127.0.0.5");
        EXPECT_EQ(cf::readValue(file, "CONNECTION", "DIALUP"), "0");
        // The controller wizard wrote no ID key, and a missing key reads as an empty string.
        EXPECT_EQ(cf::readValue(file, "camera", "id"), c.form == cf::WriterForm::PlainWizard ? c.id : QString());
        // All four cases come back to the chosen name: a missing key and the stored `(none)` both
        // become empty, which equals the unset `externalControl`.
        EXPECT_EQ(cf::externalControlName(cf::readValue(file, "camera", "ExternalControl"), camera.externalControlFirstEntry),
                  c.externalControl);
        struct stat info {};
        ASSERT_EQ(::stat(file.c_str(), &info), 0);
        // The mask strips the file type bits. Only the owner may read or write a camera file, and
        // nobody may execute it.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
}

// With `informationKnown` off, the Version and ID lines both vanish, although gate() still
// supplies version 23. The type has its own rule: its line stays and holds two blanks.
TEST(CameraFile, ADialupFileHasItsSectionBeforeTheAlarmsAndAnUnknownTypeIsTwoBlanks)
{
    kdtest::TempDir dir;
    cf::NewCamera camera = gate();
    camera.type.reset();
    camera.informationKnown = false;
    camera.dialup = true;
    camera.dialupEntry = QStringLiteral("Office line");
    camera.autoConnect = true;
    const auto result = cf::createCameraFile(dir.path(), 0, kCameraFileComment, camera, cf::WriterForm::PlainWizard);
    ASSERT_TRUE(result.created);
    const std::vector<std::string> text = lines(result.created->path);
    const std::vector<std::string> head(text.begin(), text.begin() + 12);
    // The plain wizard spells the key `DIALUP` in a dial-up file but `dialup` in a LAN file, so
    // the spelling here differs from the test above on purpose.
    EXPECT_EQ(head, (std::vector<std::string>{kCameraFileComment.toStdString(), "[camera]", "NAME=Gate", "IPAd=127.0.0.5",
                                              "TYPE=  ", "FOLDER=/rec/Gate", "REC=0", "[connection]", "DIALUP=1",
                                              "[dialup]", "CONNECT=Office line", "AUTOCONNECT=1"}));
    EXPECT_EQ(text[12], "[Alarm]");
    // The blanks are in the file, but the reader trims an unquoted value, so an unknown type
    // arrives as an empty string and the index shows it as 99.
    EXPECT_EQ(cf::readValue(result.created->path, "CAMERA", "TYPE"), "");
    EXPECT_EQ(cf::indexTypeCode(cf::readValue(result.created->path, "CAMERA", "TYPE")), "99");
}

// Writing puts the value down exactly as given, outer blanks included and without quotes. Reading
// trims an unquoted value, so `HIDCAM01 ` comes back without its last blank, while blanks inside a
// value survive.
TEST(CameraFile, ValuesAreWrittenPlainAndQuotedValuesOfEarlierFilesStillRead)
{
    struct Case {
        const char* what;
        std::string before;  // the key's line in the file before the write; empty: no such key
        const char* key;
        QString written;
        std::string line;  // the key's line after the write
        QString readBack;
    };
    const std::vector<Case> cases = {
        {"camera ID padded to its field", "", "CAMERAID", QStringLiteral("HIDCAM01 "), "CAMERAID=HIDCAM01 ", "HIDCAM01"},
        {"type not learned", "", "TYPE", QStringLiteral("  "), "TYPE=  ", ""},
        {"a quoted value replaced", "CAMERAID=\"HIDCAM01 \"", "CAMERAID", QStringLiteral("HIDCAM02 "),
         "CAMERAID=HIDCAM02 ", "HIDCAM02"},
        {"inner blanks kept", "", "FOLDER", QStringLiteral("/rec/North gate"), "FOLDER=/rec/North gate",
         "/rec/North gate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kdtest::TempDir dir;
        const fs::path file = dir / "lumo1.dat";
        kdtest::writeFile(file, kCameraFileComment.toStdString() + "\r\n[camera]\r\nNAME=Gate\r\n"
                                    + (c.before.empty() ? "" : c.before + "\r\n"));
        ASSERT_TRUE(cf::writeValue(file, cf::kCameraSection, c.key, c.written));
        const std::vector<std::string> text = lines(file);
        // The whole file is compared, so a second CAMERAID line beside the old quoted one, or a
        // lost comment line, would fail here.
        EXPECT_EQ(text, (std::vector<std::string>{kCameraFileComment.toStdString(), "[camera]", "NAME=Gate", c.line}));
        EXPECT_EQ(cf::readValue(file, "CAMERA", c.key), c.readBack);
    }

    // Files of earlier versions of this program hold quoted values.
    kdtest::TempDir dir;
    const fs::path old = dir / "lumo1.dat";
    kdtest::writeFile(old, kCameraFileComment.toStdString()
                               + "\r\n[camera]\r\nNAME=Gate\r\nTYPE=\"  \"\r\nCAMERAID=\"HIDCAM01 \"\r\n");
    // Quotes are removed on reading but protect the blanks between them, so the ninth character
    // survives here, unlike in the unquoted cases above. Code that compares IDs may meet both
    // forms.
    EXPECT_EQ(cf::readValue(old, "camera", "CAMERAID"), "HIDCAM01 ");
    EXPECT_EQ(cf::indexTypeCode(cf::readValue(old, "camera", "TYPE")), "99");

    // A new file holds no quote anywhere.
    cf::NewCamera camera = gate();
    // An unknown type is written as two blanks, the value in these files most likely to be put in
    // quotes, so it is the one worth checking.
    camera.type.reset();
    for (const cf::WriterForm form : {cf::WriterForm::PlainWizard, cf::WriterForm::ExternalControllerWizard}) {
        kdtest::TempDir folder;
        const auto created = cf::createCameraFile(folder.path(), 0, kCameraFileComment, camera, form);
        ASSERT_TRUE(created.created);
        EXPECT_EQ(kdtest::readFile(created.created->path).find('"'), std::string::npos);
    }
}

// The files come with either line end and any spelling of section and key names. What can't be
// found reads as an empty string, so a caller can't tell a missing key or section from an empty
// value.
TEST(CameraFile, ReadersAcceptEveryFormTheFilesComeIn)
{
    struct Case {
        const char* what;
        std::string text;
        const char* section;
        const char* key;
        QString value;
    };
    // Longer than the reader returns: of these 300 characters the first 255 come back.
    const std::string longFolder(300, 'f');
    const std::vector<Case> cases = {
        {"upper-case reader, writer spelling", "x\r\n[camera]\r\nIPAd=127.0.0.9\r\n", "CAMERA", "IPAD", "127.0.0.9"},
        {"lower-case file", "x\r\n[connection]\r\ndialup=1\r\n", "CONNECTION", "DIALUP", "1"},
        {"LF line ends", "x\n[CAMERA]\nNAME=Yard\n", "camera", "NAME", "Yard"},
        {"missing key", "x\r\n[camera]\r\nNAME=Yard\r\n", "camera", "ID", ""},
        {"missing section", "x\r\n[camera]\r\nNAME=Yard\r\n", "step", "pantil", ""},
        {"empty value kept", "x\r\n[Alarm]\r\nMotionAlarmWavePath=\r\n", "Alarm", "MotionAlarmWavePath", ""},
        {"long value cut", "x\r\n[camera]\r\nFOLDER=" + longFolder + "\r\n", "camera", "FOLDER",
         QString::fromStdString(longFolder.substr(0, 255))},
        {"comment line not a key", "NAME=Wrong\r\n[camera]\r\nNAME=Right\r\n", "camera", "NAME", "Right"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kdtest::TempDir dir;
        kdtest::writeFile(dir / "lumo1.dat", c.text);
        EXPECT_EQ(cf::readValue(dir / "lumo1.dat", c.section, c.key), c.value);
    }
    // A file that doesn't exist also reads as empty, without an error.
    EXPECT_EQ(cf::readValue(fs::path("/nonexistent/lumo1.dat"), "camera", "NAME"), "");
}

// A flag is on for any number but zero, negative ones included; empty or non-numeric text counts
// as off. A type code is always two digits: `3` is padded to `03`, `113` is cut to `11`, and
// whatever gives no positive number, such as `00`, `A` or `-5`, becomes `99`.
TEST(CameraFile, AlarmFlagsOnForAnyNonZeroNumberAndTypeCodesAsTheIndexShowsThem)
{
    for (const auto& [value, on] : std::vector<std::pair<QString, bool>>{
             {"-1", true}, {"1", true}, {"0", false}, {"", false}, {"x", false}})
        EXPECT_EQ(cf::alarmFlagOn(value), on) << value.toStdString();
    for (const auto& [type, code] : std::vector<std::pair<QString, QString>>{
             {"", "99"}, {"  ", "99"}, {"00", "99"}, {"A", "99"}, {"3", "03"}, {"03", "03"}, {"20", "20"},
             {"113", "11"}, {"-5", "99"}})
        EXPECT_EQ(cf::indexTypeCode(type), code) << type.toStdString();
    EXPECT_EQ(cf::externalControlName(QString(), QStringLiteral("(none)")), QString());
    EXPECT_EQ(cf::externalControlName(QStringLiteral("(none)"), QStringLiteral("(none)")), QString());
    EXPECT_EQ(cf::externalControlName(QStringLiteral("Pilot"), QStringLiteral("(none)")), QStringLiteral("Pilot"));
}

// The count passed in is only where the search begins. With a count of 1 the first number tried is
// 2; lumo2.dat is a file, lumo3.dat a folder and LUMO4.DAT differs only in case, yet each occupies
// its number, so the new file gets 5.
TEST(CameraFile, NewFilesTakeTheNextFreeNumberAndNeverOverwriteWhatExists)
{
    kdtest::TempDir dir;
    // Each file has its own content, so the checks below would notice if one had been overwritten.
    kdtest::writeFile(dir / "lumo1.dat", "one");
    kdtest::writeFile(dir / "lumo2.dat", "two");
    fs::create_directory(dir / "lumo3.dat");
    kdtest::writeFile(dir / "LUMO4.DAT", "four");
    const auto result = cf::createCameraFile(dir.path(), 1, kCameraFileComment, gate(), cf::WriterForm::PlainWizard);
    ASSERT_TRUE(result.created);
    EXPECT_EQ(result.created->number, 5);
    EXPECT_EQ(kdtest::readFile(dir / "lumo1.dat"), "one");
    EXPECT_EQ(kdtest::readFile(dir / "lumo2.dat"), "two");
    EXPECT_EQ(kdtest::readFile(dir / "LUMO4.DAT"), "four");

    // A count beyond the files starts there: freed numbers below it stay free.
    const auto later = cf::createCameraFile(dir.path(), 9, kCameraFileComment, gate(), cf::WriterForm::PlainWizard);
    // Numbers 6 to 9 are free at this point, but the search starts at 9 + 1.
    ASSERT_TRUE(later.created);
    EXPECT_EQ(later.created->number, 10);
}

// A comma, a path separator, a colon, a control character, the name `..`, an empty name and one of
// 41 characters are each refused. createCameraFile() applies the same rule itself, so a caller
// that skips isValidCameraName() still can't get such a name into a file.
TEST(CameraFile, NamesThatWouldBreakTheIndexOrAPathNeverReachAFile)
{
    for (const QString& name : {QStringLiteral("Gate,North"), QStringLiteral("a/b"), QStringLiteral("a\\b"),
                                QStringLiteral(".."), QStringLiteral("x:y"), QStringLiteral("two\nlines"),
                                QStringLiteral("tab\there"), QString(), QString(41, QLatin1Char('n'))}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(cf::isValidCameraName(name));
        kdtest::TempDir dir;
        cf::NewCamera camera = gate();
        camera.name = name;
        const auto result = cf::createCameraFile(dir.path(), 0, kCameraFileComment, camera, cf::WriterForm::PlainWizard);
        EXPECT_FALSE(result.created);
        EXPECT_EQ(result.error, cf::CreateError::BadName);
        // The refusal comes without a trace: no empty or half-written file takes up a number.
        EXPECT_TRUE(fs::is_empty(dir.path()));
    }
    // Blanks, brackets, hyphens and letters beyond ASCII are allowed, and 40 characters is the
    // longest name accepted.
    for (const QString& name : {QStringLiteral("Gate North"), QStringLiteral("Tor-2 (Süd)"), QString(40, QLatin1Char('n'))})
        EXPECT_TRUE(cf::isValidCameraName(name)) << name.toStdString();

    // Pasted text keeps only what a name may hold.
    EXPECT_EQ(cf::cleanCameraName(QStringLiteral("Gate,\r\nNorth/..\\East")), QStringLiteral("GateNorth..East"));
    // Overlong text is cut to the 40 characters a valid name may have. Cleaning drops characters
    // one by one, so the dots in the line above stay: `..` is refused only as a whole name.
    EXPECT_EQ(cf::cleanCameraName(QString(60, QLatin1Char('x'))).size(), 40);
}

// A line break inside a value would start a new line in the file: `/rec\nNAME=Other` would add a
// second NAME key to the camera section. Such a value makes the whole creation fail, and the
// folder gets an error of its own, apart from the other values.
TEST(CameraFile, AValueThatCannotBeStoredLeavesNoFileBehindAndTellsWhetherItWasTheFolder)
{
    struct Case {
        const char* what;
        std::function<void(cf::NewCamera&)> change;
        cf::CreateError error;
    };
    const std::vector<Case> cases = {
        {"recording folder", [](cf::NewCamera& c) { c.recordingFolder = QStringLiteral("/rec\nNAME=Other"); },
         cf::CreateError::BadFolder},
        {"camera ID", [](cf::NewCamera& c) { c.id = QStringLiteral("A\r\nB"); }, cf::CreateError::BadValue},
        {"dial-up entry",
         [](cf::NewCamera& c) {
             // Needed for the bad entry to matter, since a LAN file has no dialup section to write
             // it to.
             c.dialup = true;
             c.dialupEntry = QStringLiteral("line\n2");
         },
         cf::CreateError::BadValue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kdtest::TempDir dir;
        cf::NewCamera camera = gate();
        c.change(camera);
        const auto result = cf::createCameraFile(dir.path(), 0, kCameraFileComment, camera, cf::WriterForm::PlainWizard);
        EXPECT_FALSE(result.created);
        EXPECT_EQ(result.error, c.error);
        // The name is valid here, so this also covers a failure met after the name check: still no
        // file remains.
        EXPECT_TRUE(fs::is_empty(dir.path()));
    }
}

// An empty file and a missing one both give nullopt, so a result means there was a line to read. A
// last line without a line end still counts and comes back whole.
TEST(CameraFile, FirstLineIsReadWithoutItsLineEnd)
{
    kdtest::TempDir dir;
    kdtest::writeFile(dir / "a.dat", "; marker\r\n[camera]\r\n");
    kdtest::writeFile(dir / "b.dat", "");
    kdtest::writeFile(dir / "c.dat", "only");
    EXPECT_EQ(cf::firstLine(dir / "a.dat"), QStringLiteral("; marker"));
    EXPECT_EQ(cf::firstLine(dir / "b.dat"), std::nullopt);
    EXPECT_EQ(cf::firstLine(dir / "c.dat"), QStringLiteral("only"));
    EXPECT_EQ(cf::firstLine(dir / "missing.dat"), std::nullopt);
}

}  // namespace

// The UI-text file delivered with the program: every section and key that a
// window or message of the program asks for has a text, in the section its
// lookup uses, and the build puts the file next to the program.

#include "app_core_fixture.h"

#include <QString>
#include <QStringList>

namespace apptest {
namespace {

struct Keys {
    const char* section;
    const char* keys;  // blank-separated
};

// Captions and texts by section, as the windows of the program look them up.
const Keys kCaptions[] = {
    {"TITLE_BROWSER", "1"},
    {"frmSplash", "1"},
    {"comment", "1"},
    {"UNIT_A", "1 2"},
    {"TIMEUNIT_A", "1 2"},
    {"BUTTON_A", "1 2 3 8 9 10 12 13"},
    {"WAIT_A", "0 1 2 3"},
    {"WORK_CONNECTMSG_A", "1"},
    {"WORK_PASSWORD_CPORT_A", "1 2 3 4 5"},
    {"HELP_LUMOABOUT_A", "1 2 3"},
    {"ControlW", "1"},
    {"msg", "3 64"},
    {"MAIN_CONTROL_B_A", "1 2 3 4 5 6 10 12 13 14 15 16 17 18 19 20 21 22 23 24 26 27 28 29 31 34"},
    {"PLAYSTATUS_A", "1 2 4"},
    {"PICTMODE_A", "2 3"},
    {"SET_CAMW_A", "1 2 3 4 5"},
    {"SNAP_SHOT", "1 2 3 4"},
    {"SET_POSTBL_A", "1 2 3 4 5 6"},
    {"SET_LENS_A", "2 3 4"},
    {"SET_QUALITY_A", "2 3 4 5 6 7 8 9 10 11 12 13 14 16"},
    {"SET_QUALITY_M5_A", "2 3 4 5 6 7 8 9 10 11 12 13 14 17"},
    {"SET_QUALITY_CMOS_A", "1 2 3 4 5 6 7 8 9 10 11 12 13 14"},
    {"SET_QUALITY_P8_A", "2 3 4 5 6 7 8 9"},
    {"SET_CAPTSPEED_A", "1 3"},
    {"SET_FRAMESIZE_A", "3 4 5 6 7 8 9"},
    {"SET_TIMESTAMP_A", "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17"},
    {"FILE_NEW_A", "1 2 3 4"},
    {"FILE_INFO_A", "1"},
    {"FILE_CAMINFO_A", "1 2 3 4 5 7 8 9 10 11 12 13 14 15 16 17 18 19"},
    {"FILE_RECINFO_A", "1 2 3 4"},
    {"FILE_DELETE_A", "1 2 3"},
    {"FILE_MOTIONSTANDBY_A", "1 2 3"},
    {"PROP_A", "1 2 3 4 5 6 7 8 9 10 11 12"},
    {"VIDEO_PLAYBACK_A", "1 2 3 4 5 6 7 8 9 10"},
    {"WORK_PLAYBACK_JPEG_A", "1 5 6"},
    {"WORK_CHOICEDIR_A", "1 2 3 4 5"},
    {"WORK_MAKENEWDIR_A", "1 2"},
    {"WORK_FILEMOVEMSG_A", "1"},
    {"DIALOG_A", "5 6 7"},
    {"SET_ALARM_A", "1 2 3 4 5 6 7 8 9 10 11 12"},
    {"frmAlarmW", "21"},
};

// The numbered messages the program shows, in the section of their range.
const Keys kMessages[] = {
    {"MSG_QUESTION", "100 101 105 106 107 110 114 115"},
    {"MSG_EXCLAMATION",
     "201 202 203 204 205 206 207 209 214 215 216 219 220 223 226 231 232 233 234 235 236 242 243 246 247"},
    {"MSG_CRITICAL", "301 302 304 305 306 307 312 313 315 316 318 319 320 321 323 324 325 326 327 328"},
    {"MSG_INFORMATION", "401"},
};

void expectTexts(const fs::path& file, const Keys* begin, const Keys* end)
{
    for (const Keys* group = begin; group != end; ++group)
        for (const QString& key : QString::fromLatin1(group->keys).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const auto text = iniValue(file, group->section, key.toLatin1().constData());
            EXPECT_TRUE(text && !text->empty()) << "[" << group->section << "] " << key.toStdString();
        }
}

TEST(DeliveredUiTexts, EveryCaptionAndMessageTheProgramAsksForHasAText)
{
    const fs::path file = deliveredUiTextFile();
    ASSERT_TRUE(fs::exists(file));
    expectTexts(file, std::begin(kCaptions), std::end(kCaptions));
    expectTexts(file, std::begin(kMessages), std::end(kMessages));
}

TEST(DeliveredUiTexts, TextsWithAJobOfTheirOwnHaveTheirForm)
{
    const fs::path file = deliveredUiTextFile();
    // The first line of a camera connection file must stay a comment line.
    EXPECT_EQ(iniValue(file, "comment", "1").value_or("").rfind(';', 0), 0u);
    // The language marker of the position display: English.
    EXPECT_EQ(iniValue(file, "frmSplash", "1"), "logoEng");
    // The snapshot caption is followed directly by the slot number.
    const std::string snapshot = iniValue(file, "SNAP_SHOT", "1").value_or("");
    EXPECT_FALSE(snapshot.empty());
    EXPECT_EQ(snapshot.back(), ' ');
    // The lookup's default text would read as a missing text.
    EXPECT_EQ(kdtest::readFile(file).find("=Error\n"), std::string::npos);
}

TEST(DeliveredUiTexts, TheBuildPutsTheFileNextToTheProgram)
{
    EXPECT_EQ(kdtest::readFile(fs::path(KD_BINARY_DIR) / "bin" / "localize" / "Lumo.ini"),
              kdtest::readFile(deliveredUiTextFile()));
}

}  // namespace
}  // namespace apptest

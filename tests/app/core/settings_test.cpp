// The settings file: the three conversions its values go through, and what
// start-up reads from it, keeps and writes back, for files that are missing,
// lack keys, or hold values of the wrong kind or out of range.

#include "app/core/settings_file.h"
#include "app/core/startup_settings.h"
#include "app/core/time_stamp_settings.h"
#include "app_core_fixture.h"

#include <cmath>
#include <functional>

namespace apptest {
namespace {

using app::core::SessionState;
namespace settings = app::core::settings;

TEST(SettingsConversions, LeadingNumberReadsTheNumberAtTheStartOfTheText)
{
    // Reading stops at the first character that can't continue a plain decimal number, so "1e3"
    // gives 1, "0x10" gives 0 and "1,5" gives 1. Text without a digit gives 0, which makes "abc"
    // and "0" look the same to a caller.
    const std::pair<const char*, double> cases[] = {
        {"12", 12},     {"12.7", 12.7}, {"-5", -5},   {"+3", 3},      {"2.5ms", 2.5}, {" 7", 7},
        {".5", 0.5},    {"5.", 5},      {"abc", 0},   {"", 0},        {"-", 0},       {".", 0},
        {"1e3", 1},     {"0x10", 0},    {"007", 7},   {"1,5", 1},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_DOUBLE_EQ(settings::leadingNumber(QString::fromLatin1(text)), expected) << text;
}

TEST(SettingsConversions, RoundingToAWidthRoundsHalvesToEvenAndRefusesWhatDoesNotFit)
{
    // The range is checked after rounding, and halves go to the even neighbour. 32767.4 becomes
    // 32767 and fits, while 32767.5 becomes 32768 and is refused. At the other end -32768.5
    // becomes -32768 and still fits. NaN is refused as well.
    const std::pair<double, std::optional<std::int16_t>> to16[] = {
        {12.7, 13},     {12.5, 12},      {13.5, 14},     {-2.5, -2},      {32767.4, 32767},
        {32767.5, {}},  {-32768.5, -32768}, {-32769, {}}, {40000, {}},    {NAN, {}},
    };
    for (const auto& [value, expected] : to16)
        EXPECT_EQ(settings::roundToInt16(value), expected) << value;
    // The same rule at the limits of 32 bits: the fraction is rounded away before the check, so
    // this value still fits, but one more than the maximum does not.
    EXPECT_EQ(settings::roundToInt32(2147483647.4), 2147483647);
    EXPECT_EQ(settings::roundToInt32(2147483648.0), std::nullopt);
    EXPECT_EQ(settings::roundToInt32(-2147483648.0), std::numeric_limits<std::int32_t>::min());
}

TEST(SettingsConversions, IntegerAndBooleanTextsTakeOnlyWholeValues)
{
    // Stricter than leadingNumber: apart from spaces around it, the whole text must be an integer.
    // "12.7" and "1a" are refused and not cut short, and a number too large for the type is
    // refused and does not wrap round.
    const std::pair<const char*, std::optional<std::int16_t>> integers[] = {
        {"12", 12}, {"-1", -1}, {"+5", 5}, {" 7 ", 7}, {"32767", 32767}, {"-32768", -32768},
        {"32768", {}}, {"12.7", {}}, {"", {}}, {"abc", {}}, {"1a", {}}, {"-", {}}, {"99999999999999999999", {}},
    };
    for (const auto& [text, expected] : integers)
        EXPECT_EQ(settings::integerText16(QString::fromLatin1(text)), expected) << text;

    // The words count in any of the letter cases listed. Otherwise the text must be a whole
    // number, where 0 is false and any other, such as -1 or 2, is true. "yes" and "0.5" give no
    // value, which leaves the choice of a default to the caller.
    const std::pair<const char*, std::optional<bool>> booleans[] = {
        {"True", true}, {"true", true}, {"FALSE", false}, {"False", false}, {"1", true},
        {"-1", true},   {"0", false},   {"2", true},      {"yes", {}},      {"", {}},   {"0.5", {}},
    };
    for (const auto& [text, expected] : booleans)
        EXPECT_EQ(settings::booleanText(QString::fromLatin1(text)), expected) << text;

    // Whole values come out without a decimal point or an exponent, even at the 32-bit maximum.
    // This matters where a number is kept as text, as with the LAN and local time-outs.
    EXPECT_EQ(settings::numberText(2.5), QStringLiteral("2.5"));
    EXPECT_EQ(settings::numberText(500), QStringLiteral("500"));
    EXPECT_EQ(settings::numberText(-5), QStringLiteral("-5"));
    EXPECT_EQ(settings::numberText(2147483647), QStringLiteral("2147483647"));
}

// ---- What start-up reads, keeps and writes back ----

struct StateCheck {
    // Printed when the check fails, since the function below can't name the field it reads.
    const char* field;
    // Reads one field as text, so that fields of different types can share one table.
    std::function<QString(const SessionState&)> value;
    QString expected;
};

// Makes a check from a pointer to a member. T is deduced from the member and from the expected
// value, and both must agree, so a 16-bit field needs std::int16_t(255); a plain 255 would not
// compile.
template <typename T>
StateCheck expect(const char* field, T SessionState::*member, T expected)
{
    // The branch must be chosen at compile time, because QString::number takes no QString.
    // Booleans pass through it as well and are compared as "0" or "1".
    if constexpr (std::is_same_v<T, QString>)
        return {field, [member](const SessionState& s) { return s.*member; }, expected};
    else
        return {field, [member](const SessionState& s) { return QString::number(s.*member); },
                QString::number(expected)};
}

// What one key of the settings file must hold after all the readers have run.
struct FileCheck {
    const char* section;
    const char* key;
    std::optional<std::string> value;  // nullopt: the key must be missing
};

// One settings file and its outcome: the text before reading, the fields it must give, and the
// keys to look at afterwards. An empty last list means that the file is not checked, not that it
// stays unchanged.
struct SettingsRow {
    const char* name;
    std::optional<std::string> file;  // nullopt: no settings file
    std::vector<StateCheck> state;
    std::vector<FileCheck> after;
};

// Built once and kept for the whole run. The test works out a row's index from its address, so the
// rows have to stay in this one vector.
const std::vector<SettingsRow>& settingsRows()
{
    using S = SessionState;
    // Whether a default is also written back differs by group. A time-out that is present but
    // reads as 0 or is out of range is replaced in the file, while a missing one is not added.
    // Colours are written in each case, rounded if need be: 12.7 becomes 13. The angle step and
    // the burst count take their default in memory only, so pantil=0 gives 10 but stays 0 in the
    // file. An accepted time-out keeps its text in the file: WAN=2000.4 gives 2000 and the file
    // still says 2000.4.
    static const std::vector<SettingsRow> rows = {
        {"missing file: every value is its default; only the colours are written",
         std::nullopt,
         {expect("TsEnable", &S::TsEnable, false), expect("TsTextRed", &S::TsTextRed, std::int16_t(255)),
          expect("TsBackBlue", &S::TsBackBlue, std::int16_t(0)), expect("TsStyle", &S::TsStyle, std::int16_t(0)),
          expect("LatticeR", &S::LatticeR, std::int16_t(128)), expect("SettingB", &S::SettingB, std::int16_t(0)),
          expect("DetectR", &S::DetectR, std::int16_t(255)), expect("ExeModeAlarm1", &S::ExeModeAlarm1, 0),
          expect("TimeoutLAN", &S::TimeoutLAN, QStringLiteral("500")),
          expect("TimeoutWAN", &S::TimeoutWAN, std::int16_t(1500)),
          expect("TimeoutLocal", &S::TimeoutLocal, QStringLiteral("500")),
          expect("PanTiltStep", &S::PanTiltStep, std::int16_t(10)), expect("ZoomStep", &S::ZoomStep, std::int16_t(10)),
          expect("BurstCnt", &S::BurstCnt, std::int16_t(10)),
          expect("BurstInterval", &S::BurstInterval, std::int16_t(20))},
         {{"MotionDetection", "LatticeR", "128"}, {"MotionDetection", "LatticeB", "128"},
          {"MotionDetection", "SettingR", "255"}, {"MotionDetection", "SettingG", "255"},
          {"MotionDetection", "SettingB", "0"}, {"MotionDetection", "DetectR", "255"},
          {"MotionDetection", "DetectG", "0"}, {"MotionDetection", "DetectB", "0"},
          {"timeout", "LAN", std::nullopt}, {"timeout", "WAN", std::nullopt}, {"Step", "pantil", std::nullopt},
          {"Local", "BurstCnt", std::nullopt}, {"Alarm", "ExeMode_Alarm1", std::nullopt}}},

        {"time-outs that read as 0 take their defaults, written back",
         "[timeout]\nLAN=0\nWAN=abc\nLOCAL=\n",
         {expect("TimeoutLAN", &S::TimeoutLAN, QStringLiteral("500")),
          expect("TimeoutWAN", &S::TimeoutWAN, std::int16_t(1500)),
          expect("TimeoutLocal", &S::TimeoutLocal, QStringLiteral("500"))},
         {{"timeout", "LAN", "500"}, {"timeout", "WAN", "1500"}, {"timeout", "LOCAL", "500"}}},

        {"time-outs keep the text of their number, negative ones too",
         "[TIMEOUT]\nlan=-5\nWAN=2000.4\nLOCAL=2.5 s\n",
         {expect("TimeoutLAN", &S::TimeoutLAN, QStringLiteral("-5")),
          expect("TimeoutWAN", &S::TimeoutWAN, std::int16_t(2000)),
          expect("TimeoutLocal", &S::TimeoutLocal, QStringLiteral("2.5"))},
         {{"timeout", "LAN", "-5"}, {"timeout", "WAN", "2000.4"}, {"timeout", "LOCAL", "2.5 s"}}},

        {"time-outs out of range take their defaults, written back",
         "[timeout]\nLAN=99999999999\nWAN=40000\nLOCAL=-3000000000\n",
         {expect("TimeoutLAN", &S::TimeoutLAN, QStringLiteral("500")),
          expect("TimeoutWAN", &S::TimeoutWAN, std::int16_t(1500)),
          expect("TimeoutLocal", &S::TimeoutLocal, QStringLiteral("500"))},
         {{"timeout", "LAN", "500"}, {"timeout", "WAN", "1500"}, {"timeout", "LOCAL", "500"}}},

        {"colours are rounded, unreadable ones are 0, out-of-range ones their default; all written back",
         "[MotionDetection]\nLatticeR=12.7\nLatticeG=abc\nLatticeB=40000\nDetectB=-7\n",
         {expect("LatticeR", &S::LatticeR, std::int16_t(13)), expect("LatticeG", &S::LatticeG, std::int16_t(0)),
          expect("LatticeB", &S::LatticeB, std::int16_t(128)), expect("DetectB", &S::DetectB, std::int16_t(-7))},
         {{"MotionDetection", "LatticeR", "13"}, {"MotionDetection", "LatticeG", "0"},
          {"MotionDetection", "LatticeB", "128"}, {"MotionDetection", "DetectB", "-7"},
          {"MotionDetection", "SettingR", "255"}}},

        {"time stamp: Boolean and integer texts, ranges and defaults",
         "[timestamp]\nTimeStampType=-1\nRedText=300\nGreenText=12.7\nBlueText=7\nRedBack=abc\nGreenBack=-1\n"
         "BlueBack=255\nTimeStampStyle=7\nBackMode_Flg=1\nTimeStampLeftPos=-40\nTimeStampTopPos=40000\n",
         {expect("TsEnable", &S::TsEnable, true), expect("TsTextRed", &S::TsTextRed, std::int16_t(255)),
          expect("TsTextGreen", &S::TsTextGreen, std::int16_t(255)),
          expect("TsTextBlue", &S::TsTextBlue, std::int16_t(7)),
          expect("TsBackRed", &S::TsBackRed, std::int16_t(0)), expect("TsBackGreen", &S::TsBackGreen, std::int16_t(0)),
          expect("TsBackBlue", &S::TsBackBlue, std::int16_t(255)), expect("TsStyle", &S::TsStyle, std::int16_t(0)),
          expect("TsBackMode", &S::TsBackMode, std::int16_t(1)),
          expect("TsLeftPos", &S::TsLeftPos, std::int16_t(-40)), expect("TsTopPos", &S::TsTopPos, std::int16_t(0))},
         {}},

        {"time stamp switch written as a word reads back",
         "[TimeStamp]\nTimeStampType=false\nTimeStampStyle=6\n",
         {expect("TsEnable", &S::TsEnable, false), expect("TsStyle", &S::TsStyle, std::int16_t(6))},
         {}},

        {"a time stamp background mode of 2 (filled, as the dialog writes it) reads back as 2",
         "[TimeStamp]\nBackMode_Flg=2\n",
         {expect("TsBackMode", &S::TsBackMode, std::int16_t(2))},
         {}},
        {"a time stamp background mode above 2 takes the default",
         "[TimeStamp]\nBackMode_Flg=3\n",
         {expect("TsBackMode", &S::TsBackMode, std::int16_t(0))},
         {}},

        {"a time stamp switch that is no Boolean text is off",
         "[TimeStamp]\nTimeStampType=maybe\n",
         {expect("TsEnable", &S::TsEnable, false)},
         {}},

        {"steps: the angle step stays within 1 to 300",
         "[Step]\npantil=0\nzoom=-3\n",
         {expect("PanTiltStep", &S::PanTiltStep, std::int16_t(10)), expect("ZoomStep", &S::ZoomStep, std::int16_t(-3))},
         {{"Step", "pantil", "0"}}},

        {"steps: the limits of the angle step are kept, halves go to even",
         "[Step]\npantil=300\nzoom=15.5\n",
         {expect("PanTiltStep", &S::PanTiltStep, std::int16_t(300)),
          expect("ZoomStep", &S::ZoomStep, std::int16_t(16))},
         {}},

        {"steps: an angle step above 300 takes the default",
         "[Step]\npantil=301\n",
         {expect("PanTiltStep", &S::PanTiltStep, std::int16_t(10))},
         {}},

        {"burst and alarm run modes: numbers within their width, else defaults",
         "[Local]\nBurstCnt=70000\nBurstInterval=5\n[Alarm]\nExeMode_Alarm1=1\nExeMode_Alarm2=3000000000\n"
         "ExeMode_RelayAlarm=-2\nExeMode_MotionDetect=x\n",
         {expect("BurstCnt", &S::BurstCnt, std::int16_t(10)),
          expect("BurstInterval", &S::BurstInterval, std::int16_t(5)),
          expect("ExeModeAlarm1", &S::ExeModeAlarm1, 1), expect("ExeModeAlarm2", &S::ExeModeAlarm2, 0),
          expect("ExeModeRelayAlarm", &S::ExeModeRelayAlarm, -2),
          expect("ExeModeMotionDetect", &S::ExeModeMotionDetect, 0)},
         {{"Local", "BurstCnt", "70000"}}},
    };
    return rows;
}

// Runs the six readers over one file and one state, so a row may mix sections. Some of them write
// to the file, so a later reader sees what an earlier one left there.
void readStartupSettings(const fs::path& ini, SessionState& s)
{
    app::core::readTimeStampSettings(ini, s);
    app::core::readMotionDetectionColours(ini, s);
    app::core::readAlarmRunModes(ini, s);
    app::core::readTimeouts(ini, s);
    app::core::readSteps(ini, s);
    app::core::readBurstSettings(ini, s);
}

class StartupSettings : public AppCoreTest {};

TEST_F(StartupSettings, EachFileGivesItsStateAndWriteBacks)
{
    for (const SettingsRow& row : settingsRows()) {
        SCOPED_TRACE(row.name);
        // Each row gets a file of its own, numbered by its place in the table, so that nothing
        // written back for one row is read by the next. The subtraction works only because the
        // loop takes the rows by reference.
        const fs::path ini = dir / (std::string("settings-") + std::to_string(&row - settingsRows().data()) + ".ini");
        // Without a text the file is not created, and the readers get a path to nothing.
        if (row.file)
            kdtest::writeFile(ini, *row.file);
        // A fresh state for each row, so no value is carried over from the row before.
        SessionState state;
        readStartupSettings(ini, state);
        for (const StateCheck& check : row.state)
            EXPECT_EQ(check.value(state), check.expected) << check.field;
        // An expected value of nullopt matches only a key that is absent, so an empty value in the
        // file would fail.
        for (const FileCheck& check : row.after)
            EXPECT_EQ(iniValue(ini, check.section, check.key), check.value) << check.section << " " << check.key;
    }
}

TEST_F(StartupSettings, AnUnwritableSettingsFileIsReadWithDefaultsAndLeftAlone)
{
    // The settings file's folder is a plain file: nothing can be written there.
    kdtest::writeFile(dir / "not-a-folder", "x");
    // The parent of this path is a regular file, so neither the settings file nor a folder for it
    // can be created.
    const fs::path ini = dir / "not-a-folder" / "Lumo.ini";
    SessionState state;
    state.SettingsIni = ini;
    readStartupSettings(ini, state);
    // The colours are the values that are written back even for a missing file, so this also shows
    // that a failed write does not cost the default in memory.
    EXPECT_EQ(state.LatticeR, 128);
    EXPECT_EQ(state.TimeoutLAN, QStringLiteral("500"));
    // Saving takes no arguments and works on the shared session, so the path has to be set there
    // as well as in the local state.
    app::core::session().SettingsIni = ini;
    app::core::SaveTimeStampSettings();
    EXPECT_FALSE(fs::exists(ini));
}

TEST_F(StartupSettings, SavingTheTimeStampWritesAllElevenKeysAsTheyReadBack)
{
    // A reference to the shared session, so each assignment below is what SaveTimeStampSettings
    // will write.
    SessionState& s = app::core::session();
    s.SettingsIni = dir / "Lumo.ini";
    s.TsEnable = true;
    // The six colour parts get the distinct values 1 to 6, so that two keys swapped in writing or
    // reading would fail the comparison.
    s.TsTextRed = 1;
    s.TsTextGreen = 2;
    s.TsTextBlue = 3;
    s.TsBackRed = 4;
    s.TsBackGreen = 5;
    s.TsBackBlue = 6;
    // The style and the background mode must be values the reader accepts. A style of 7 or a mode
    // of 3 would come back as 0, and the comparison would fail although the saving was right.
    s.TsStyle = 5;
    s.TsBackMode = 1;
    s.TsLeftPos = -12;
    s.TsTopPos = 34;
    app::core::SaveTimeStampSettings();

    // The switch is written as a word, while the reader also takes numbers such as -1.
    EXPECT_EQ(iniValue(s.SettingsIni, "TimeStamp", "TimeStampType"), "True");
    EXPECT_EQ(iniValue(s.SettingsIni, "TimeStamp", "TimeStampLeftPos"), "-12");
    // A separate state, so that the comparison sees what came from the file and not the values
    // just set.
    SessionState back;
    app::core::readTimeStampSettings(s.SettingsIni, back);
    // The fields are compared by position, so both lists must name the same eleven in the same
    // order.
    EXPECT_EQ(std::tie(back.TsEnable, back.TsTextRed, back.TsTextGreen, back.TsTextBlue, back.TsBackRed,
                       back.TsBackGreen, back.TsBackBlue, back.TsStyle, back.TsBackMode, back.TsLeftPos, back.TsTopPos),
              std::tie(s.TsEnable, s.TsTextRed, s.TsTextGreen, s.TsTextBlue, s.TsBackRed, s.TsBackGreen, s.TsBackBlue,
                       s.TsStyle, s.TsBackMode, s.TsLeftPos, s.TsTopPos));

    // Saved over the file that already holds "True", which shows that an existing key is replaced.
    s.TsEnable = false;
    app::core::SaveTimeStampSettings();
    EXPECT_EQ(iniValue(s.SettingsIni, "TimeStamp", "TimeStampType"), "False");
}

}  // namespace
}  // namespace apptest

// The alarm settings dialog on the offscreen platform: which pages the
// camera's answers make available, the round trip of the 28 keys of section
// Alarm (read back by Python's configparser, a reader independent of the
// program's), the typing limit of the message texts, texts that never carry
// a line break into the file, and Cancel writing nothing.

#include "app/core/camera_session_file.h"
#include "app/core/forms.h"
#include "app/core/session_state.h"
#include "app/recording/frmAlarmW.h"
#include "session_fixture.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>

namespace apptest {
namespace {

using app::recording::frmAlarmW;

// The keys and values of section Alarm in file order, as configparser reads
// them.
std::vector<std::pair<std::string, std::string>> alarmSection(const fs::path& file)
{
    // Runs a short Python script on the file and parses what it prints. A missing file or section
    // makes the script print [], so the caller gets an empty vector and its comparison fails there
    // rather than here.
    QProcess python;
    // The path travels as sys.argv[1] and so needs no quoting inside the script. optionxform = str
    // keeps the case of the keys, which configparser would otherwise turn to lower case. latin-1
    // decodes any byte, so an odd character in a text cannot stop the read. The items go out as a
    // list of pairs because a JSON object read by Qt would lose the file order.
    python.start(QStringLiteral("python3"),
                 {"-c",
                  "import configparser, json, sys\n"
                  "c = configparser.RawConfigParser(strict=False, interpolation=None)\n"
                  "c.optionxform = str\n"
                  "c.read(sys.argv[1], encoding='latin-1')\n"
                  "print(json.dumps(list(c['Alarm'].items()) if c.has_section('Alarm') else []))\n",
                  QString::fromStdString(file.string())});
    // waitForFinished also returns false when python3 could not be started. The check doesn't end
    // the function: the output is then empty and the vector stays empty.
    EXPECT_TRUE(python.waitForFinished(60000));
    std::vector<std::pair<std::string, std::string>> pairs;
    // Output that is no valid JSON gives a null document, whose array is empty, so the loop simply
    // doesn't run.
    for (const QJsonValue pair : QJsonDocument::fromJson(python.readAllStandardOutput()).array())
        pairs.emplace_back(pair.toArray().at(0).toString().toStdString(), pair.toArray().at(1).toString().toStdString());
    return pairs;
}

// The order in which a new file gets its keys: six rows of motion, input 1 and input 2 keys, then
// the four DAlarm keys, 24 + 4 = 28. The endings matter too, because the round trip test derives
// the default value of a key from them.
const QStringList kKeyOrder = {
    "MotionAlarmMsg", "Alarm1Msg", "Alarm2Msg", "MotionAlarmMsgText", "Alarm1MsgText", "Alarm2MsgText",
    "MotionAlarmRec", "Alarm1Rec", "Alarm2Rec", "MotionAlarmRecType", "Alarm1RecType", "Alarm2RecType",
    "MotionAlarmWave", "Alarm1Wave", "Alarm2Wave", "MotionAlarmWavePath", "Alarm1WavePath", "Alarm2WavePath",
    "MotionAlarmExe", "Alarm1Exe", "Alarm2Exe", "MotionAlarmExePath", "Alarm1ExePath", "Alarm2ExePath",
    "DAlarmWave", "DAlarmWavePath", "DAlarmExe", "DAlarmExePath"};

class AlarmSettings : public AppCoreTest {
protected:
    // The initializer reads dir while the fixture object is being constructed, so dir must already
    // have its value then, before SetUp runs.
    fs::path cameraFile = dir / "home" / "lumo1.dat";

    void SetUp() override
    {
        AppCoreTest::SetUp();
        app::core::SessionState& s = app::core::session();
        s.LocalizeFile = deliveredUiTextFile();
        s.CameraFilePath = QString::fromStdString(cameraFile.string());
        // Camera 1 goes with lumo1.dat above; the test that switches to another camera sets both
        // the number and the path.
        s.CurrentCamera = 1;
        s.Connected = true;
        s.RecStopMinute = 1;
        app::recording::registerAlarmSettingsForm();
    }

    // Writes the camera file, reads it into the session as opening the
    // camera does, and opens the dialog.
    frmAlarmW* openWith(const std::string& alarmSection)
    {
        // An empty argument gives a file with no section Alarm at all, which is how the tests
        // stand for a new camera file.
        kdtest::writeFile(cameraFile, "[CAMERA]\nNAME=Door\nIPAD=127.0.0.1\n" + alarmSection);
        // The file has to be read before the form is created, so that the stored values are in the
        // session when the dialog loads.
        app::core::readCameraFileIntoSession(cameraFile, app::core::session());
        return app::core::forms::get<frmAlarmW>(QStringLiteral("frmAlarmW"));
    }
};

TEST_F(AlarmSettings, PagesAreAvailableByTheCamerasAnswers)
{
    struct Case {
        const char* what;
        // Pairs of offset and value to set in a block of 36 zero bytes; available lists the pages
        // in the order motion, input 1, input 2, relay.
        std::vector<std::pair<std::size_t, std::uint8_t>> bytes;
        std::int16_t motion;
        std::array<bool, 4> available;
    };
    // Inputs 1 and 2 are two-byte values, low byte first, at offsets 0 and 8, and a nonzero byte
    // in either half is enough. In the relay row with input 2, byte 9 = 2 turns input 2 on, which
    // in turn lets byte 24 turn the relay on. The motion value -1 counts as on just as 1 does.
    const Case cases[] = {
        {"nothing reported", {}, 0, {false, false, false, false}},
        {"motion detection on", {}, 1, {true, false, false, false}},
        {"input 1 by its low byte", {{0, 1}}, 0, {false, true, false, false}},
        {"input 1 by its high byte", {{1, 1}}, 0, {false, true, false, false}},
        {"input 2", {{8, 1}}, 0, {false, false, true, false}},
        {"the relay needs input 2 as well", {{24, 1}}, 0, {false, false, false, false}},
        {"the relay with input 2", {{24, 1}, {9, 2}}, -1, {true, false, true, true}},
        {"other bytes mean nothing", {{2, 1}, {4, 1}, {10, 1}, {16, 1}, {26, 1}, {35, 1}}, 0, {false, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared inside the loop so that it starts at zero again and no byte of the case before
        // stays set.
        std::array<std::uint8_t, 36> setup{};
        for (const auto& [offset, value] : c.bytes)
            setup[offset] = value;
        EXPECT_EQ(app::recording::availableAlarmPages(setup, c.motion), c.available);
    }
}

TEST_F(AlarmSettings, StoredValuesShowAndOkWritesAll28KeysInOrder)
{
    struct Case {
        const char* what;
        std::string section;
        std::function<void(frmAlarmW&)> show;   // checks what the dialog shows
        // Just the exceptions; keys left out are expected with their default, so a case also
        // checks that the others were not disturbed.
        std::map<QString, QString> written;     // keys whose written value is not the default
    };
    const Case cases[] = {
        {"a new camera file: all off, without stop, \"Message\"", "",
         [](frmAlarmW& w) {
             // Three pages, not four: the relay page has no message or recording settings, as the
             // DAlarm keys show.
             for (int p = 0; p < 3; ++p) {
                 EXPECT_FALSE(w.ckAlarmMsg[p]->isChecked());
                 EXPECT_EQ(w.txtAlarmMsg[p]->text(), "Message");
                 EXPECT_TRUE(w.opAlarm_RecNonStop[p]->isChecked());
             }
             EXPECT_TRUE(w.txtAlarmWave[3]->text().isEmpty());
         },
         {}},
        {"\"1\" shows checked and is saved as \"-1\"; type 5 selects the stop and saves \"1\"",
         "[Alarm]\nAlarm1Msg=1\nAlarm1Rec=-1\nAlarm1RecType=5\nDAlarmExe=7\nDAlarmExePath=/usr/bin/true\n",
         [](frmAlarmW& w) {
             // Index 1 is the page of input 1. The stored 1 and -1 both show as checked, as does
             // the 7 of DAlarmExe on page 3, and all three are written back as -1.
             EXPECT_TRUE(w.ckAlarmMsg[1]->isChecked());
             EXPECT_TRUE(w.ckAlarmRec[1]->isChecked());
             EXPECT_TRUE(w.opAlarm_RecStop[1]->isChecked());
             EXPECT_TRUE(w.ckAlarmExe[3]->isChecked());
         },
         {{"Alarm1Msg", "-1"}, {"Alarm1Rec", "-1"}, {"Alarm1RecType", "1"}, {"DAlarmExe", "-1"},
          {"DAlarmExePath", "/usr/bin/true"}}},
        {"texts as stored; an empty message text becomes \"Message\"; a key that is no number is off",
         "[Alarm]\nMotionAlarmMsgText=Someone in the hall\nAlarm2MsgText=\nAlarm2Wave=yes\n"
         "Alarm2WavePath=/sounds/bell.wav\n",
         [](frmAlarmW& w) {
             EXPECT_EQ(w.txtAlarmMsg[0]->text(), "Someone in the hall");
             EXPECT_EQ(w.txtAlarmMsg[2]->text(), "Message");
             // "yes" is read as 0, so the box is off and the key is saved as "0". The path beside
             // it is kept although its box is off.
             EXPECT_FALSE(w.ckAlarmWave[2]->isChecked());
         },
         {{"MotionAlarmMsgText", "Someone in the hall"}, {"Alarm2WavePath", "/sounds/bell.wav"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        frmAlarmW* dialog = openWith(c.section);
        ASSERT_NE(dialog, nullptr);
        c.show(*dialog);
        EXPECT_FALSE(dialog->cmd_Ok->isEnabled()) << "nothing changed yet";
        EXPECT_EQ(dialog->TabStrip1->currentIndex(), 0);
        EXPECT_TRUE(dialog->frAlarm[0]->isVisibleTo(dialog));
        // A change elsewhere enables OK: a click that leaves the box as it was.
        dialog->cmdRefWave[3]->setEnabled(true);
        // The answer must be queued before the click, which asks for a file and takes it at once.
        // Cancel leaves the wave path as it was, so the expected values don't change. The button
        // is enabled by hand because click() does nothing on a disabled button.
        answers.push_back({Button::Cancel, {}});
        dialog->cmdRefWave[3]->click();
        // An assertion that stops the test, since clicking a disabled OK would do nothing and
        // leave the dialog loaded for the next case.
        ASSERT_TRUE(dialog->cmd_Ok->isEnabled());
        dialog->cmd_Ok->click();
        EXPECT_EQ(app::core::forms::loaded("frmAlarmW"), nullptr);
        std::vector<std::pair<std::string, std::string>> expected;
        for (const QString& key : kKeyOrder) {
            // The default follows from the ending: Alarm1MsgText gives "Message", Alarm1WavePath
            // gives an empty value and Alarm1Wave gives "0". In the second case Alarm1RecType
            // would be "0" too, but the entry in written replaces it with "1".
            QString value = key.endsWith("MsgText") ? "Message" : key.endsWith("Path") ? "" : "0";
            if (c.written.count(key))
                value = c.written.at(key);
            expected.emplace_back(key.toStdString(), value.toStdString());
        }
        const auto read = alarmSection(cameraFile);
        using Section = std::map<std::string, std::string>;
        // Compared as maps, which ignore the order but still find a missing key, an extra key or a
        // wrong value.
        EXPECT_EQ(Section(read.begin(), read.end()), Section(expected.begin(), expected.end()));
        // Keys already there keep their places; the others follow in order.
        if (c.section.empty()) {
            // Compared as vectors, so here the order of the 28 keys counts as well.
            EXPECT_EQ(read, expected);
        }
        // The session holds what was saved: the alarm handler reads it.
        app::core::SessionState& s = app::core::session();
        // Alarm1RecType appears in written for the second case alone, with the value "1", so its
        // presence there tells which number the session must hold.
        EXPECT_EQ(s.Alarm1RecType, c.written.count("Alarm1RecType") ? 1 : 0);
        // No event loop runs between the cases, so objects waiting in deleteLater are deleted
        // here, before the next case opens a new dialog.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(AlarmSettings, OkWritesTheFileOfItsOwnCameraAndCancelWritesNothing)
{
    const fs::path other = dir / "home" / "lumo2.dat";
    kdtest::writeFile(other, "[CAMERA]\nNAME=Gate\n");
    struct Case {
        const char* what;
        bool ok;
        bool cameraChanged;
    };
    const Case cases[] = {
        {"OK", true, false},
        {"OK after another camera became current", true, true},
        {"Cancel", false, false},
        {"the close box", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app::core::SessionState& s = app::core::session();
        s.CurrentCamera = 1;
        // The box starts unchecked, so the click below turns the value from 0 to -1, a change that
        // shows both in the file and in the session.
        frmAlarmW* dialog = openWith("[Alarm]\nAlarm1Msg=0\n");
        ASSERT_NE(dialog, nullptr);
        // Read before the click, so that Cancel and the close box can be held to leaving the file
        // byte for byte as it was.
        const std::string before = kdtest::readFile(cameraFile);
        if (c.cameraChanged) {
            // The browser and the standby list point CameraFilePath elsewhere.
            s.CameraFilePath = QString::fromStdString(other.string());
            // The switch comes after the dialog was opened: OK must write to the file the dialog
            // was opened for, not to the one the session names at the time of the click.
            s.CurrentCamera = 2;
        }
        dialog->ckAlarmMsg[1]->setEnabled(true);
        dialog->ckAlarmMsg[1]->click();
        if (c.ok)
            dialog->cmd_Ok->click();
        else if (std::string(c.what) == "Cancel")
            dialog->cmd_Cancel->click();
        else
            dialog->close();
        EXPECT_EQ(app::core::forms::loaded("frmAlarmW"), nullptr);
        EXPECT_EQ(kdtest::readFile(other), "[CAMERA]\nNAME=Gate\n") << "never another camera's file";
        if (c.ok) {
            EXPECT_EQ(iniValue(cameraFile, "Alarm", "Alarm1Msg"), "-1");
            // With camera 2 current the session must keep the 0 that openWith read; storing -1
            // would give camera 2 a setting of camera 1.
            EXPECT_EQ(s.Alarm1Msg, c.cameraChanged ? 0 : -1) << "the variables are the current camera's";
        } else {
            EXPECT_EQ(kdtest::readFile(cameraFile), before);
            EXPECT_EQ(s.Alarm1Msg, 0);
        }
        // The path is put back for the next dialog; the camera number is set again at the top of
        // the loop.
        s.CameraFilePath = QString::fromStdString(cameraFile.string());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(AlarmSettings, MessageTextsStopAt100TypedCharactersAndNoTextKeepsALineBreak)
{
    frmAlarmW* dialog = openWith("");
    ASSERT_NE(dialog, nullptr);
    QLineEdit* box = dialog->txtAlarmMsg[0];
    // A disabled line edit ignores key presses, so the box is enabled by hand.
    box->setEnabled(true);
    struct Case {
        const char* what;
        std::function<void()> act;
        QString text;
    };
    const QString hundred(100, QLatin1Char('a'));
    // The cases share one box and build on each other, so their order matters. Typing 105
    // characters leaves 100, Backspace 99, "bc" brings back 100 with the c refused, and Home with
    // Delete takes the first a away, which leaves 98 and the b.
    const Case cases[] = {
        {"typing fills the box to 100", [&] { box->clear(); QTest::keyClicks(box, QString(105, 'a')); }, hundred},
        {"Backspace still works at the limit", [&] { QTest::keyClick(box, Qt::Key_Backspace); }, QString(99, 'a')},
        {"one more fits again", [&] { QTest::keyClicks(box, "bc"); }, QString(99, 'a') + "b"},
        {"Delete and the arrows still work",
         [&] {
             QTest::keyClick(box, Qt::Key_Home);
             QTest::keyClick(box, Qt::Key_Delete);
         },
         QString(98, 'a') + "b"},
        {"Enter and Ctrl+V take nothing in at the limit",
         [&] {
             // Text is put on the clipboard so that a Ctrl+V that got through would show as "zz"
             // in the box.
             QGuiApplication::clipboard()->setText("zz");
             box->setText(hundred);
             QTest::keyClick(box, Qt::Key_Return);
             QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
         },
         hundred},
        {"a paste may pass the limit but keeps no line break",
         [&] {
             box->setText(hundred);
             // The cursor goes to the end without selecting, so insert appends instead of
             // replacing. Of "\nx\r\ny" two characters remain, which makes 102: the limit holds
             // for typing, not for text inserted this way.
             box->end(false);
             box->insert("\nx\r\ny");
         },
         hundred + "xy"},
        {"a path keeps no line break or NUL either",
         [&] {
             // The NUL is added as a QChar because a conversion from a C string would end at it
             // and lose the c.
             dialog->txtAlarmWave[1]->setText(QStringLiteral("/a\nb") + QChar(u'\0') + "c");
             box->setText(dialog->txtAlarmWave[1]->text());
         },
         "/abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.act();
        EXPECT_EQ(box->text(), c.text);
    }
    EXPECT_TRUE(dialog->cmd_Ok->isEnabled()) << "a key press in a message box is a change";
}

// With a simulated camera on loopback: the dialog asks it and enables the
// pages it reports.
class AlarmSettingsWithCamera : public SessionTest {};

TEST_F(AlarmSettingsWithCamera, TheCamerasAnswersDecideWhichPagesCanBeChanged)
{
    struct Case {
        const char* what;
        std::vector<std::pair<std::size_t, std::uint8_t>> bytes;
        std::uint16_t motion;
        bool answers;
        std::array<bool, 4> available;
    };
    const Case cases[] = {
        {"nothing reported, motion detection off", {}, 0, true, {false, false, false, false}},
        {"motion and input 1", {{0, 1}}, 1, true, {true, true, false, false}},
        {"input 2 and the relay", {{8, 1}, {24, 1}}, 0, true, {false, false, true, true}},
        {"the relay without input 2", {{24, 1}}, 0, true, {false, false, false, false}},
        {"no answer: the inputs are off, motion as last known", {{0, 1}, {8, 1}, {24, 1}}, 0, false,
         {true, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app::core::SessionState& s = app::core::session();
        // The last motion query of the live window found it on.
        s.MotionDetect = 1;
        startCamera(20, [&](camsim::CameraState& st) {
            st.alarmInit = {};
            for (const auto& [offset, value] : c.bytes)
                st.alarmInit[offset] = value;
            // The first value is the motion state under test; the others are the same in all
            // cases.
            st.motionInfo = {c.motion, 1, 1, 0};
        });
        // The simulator is stopped after it was given its bytes, so the inputs and the relay it
        // would have reported must not show up in the dialog.
        if (!c.answers)
            sim->stop();
        app::core::Lumo1()->put("RemoteIPAddress", std::string("127.0.0.1"));
        app::core::Lumo1()->put("Timeout", std::int32_t(200));
        app::recording::registerAlarmSettingsForm();
        // Opening the dialog is what asks the camera, so the simulator, the address and the
        // timeout have to be in place before this line.
        auto* dialog = app::core::forms::get<frmAlarmW>(QStringLiteral("frmAlarmW"));
        ASSERT_NE(dialog, nullptr);
        for (int page = 0; page < 4; ++page) {
            SCOPED_TRACE(page);
            EXPECT_EQ(dialog->ckAlarmWave[page]->isEnabled(), c.available[page]);
            EXPECT_EQ(dialog->cmdRefExe[page]->isEnabled(), c.available[page]);
            EXPECT_EQ(dialog->txtAlarmExe[page]->isEnabled(), c.available[page]);
            // Page 3, the relay, has no message or recording controls, so these arrays are read
            // for pages 0 to 2.
            if (page < 3) {
                EXPECT_EQ(dialog->ckAlarmMsg[page]->isEnabled(), c.available[page]);
                EXPECT_EQ(dialog->txtAlarmMsg[page]->isEnabled(), c.available[page]);
                EXPECT_FALSE(dialog->opAlarm_RecStop[page]->isEnabled()) << "recording is off";
            }
            EXPECT_TRUE(dialog->frAlarm[page]->isEnabled()) << "every page can be looked at";
        }
        EXPECT_EQ(app::core::forms::loaded("frmWait"), nullptr) << "the wait notice is gone";
        dialog->cmd_Cancel->click();
        // The windows go first and the simulator last, so no window is left when the camera it was
        // opened for disappears.
        app::core::forms::unload("frmCamW_P8");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        sim.reset();
    }
}

}  // namespace
}  // namespace apptest

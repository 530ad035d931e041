// The sample-state window: its refresh from the graph's statistics, the
// Shift-double-click that opens it once, its closing, and the "Log" box
// that switches the control's debug log.

#include "platform/registry/registry.h"
#include "quimbrel_fixture.h"
#include "stream/control/sample_state_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>

#include <array>
#include <map>

namespace streamtest {
namespace {

using stream::control::SampleStateDialog;
using stream::control::SampleStateFeed;

// The values that vary from case to case. The cases fill them by position, so the order of the
// fields must not change without the tables below.
struct Statistics {
    std::int32_t videoTime, videoEnd, audioTime, audioEnd, position;
    std::uint32_t tickBase;
};

// Lays the statistics out in the 16 slots that refresh() reads. Slots 0, 1, 6 and 7 hold the fixed
// values 7, 3, 11 and 12, which the test expects back as the ready and error counts; the last six
// slots are zero. The tick base keeps its bits through the cast: 0xFFFFFF00 travels as -256 and
// must be read as unsigned again.
std::array<std::int32_t, 16> valuesOf(const Statistics& s)
{
    return {7, 3, s.videoTime, s.videoEnd, s.audioTime, s.audioEnd, 11, 12, s.position,
            static_cast<std::int32_t>(s.tickBase)};
}

TEST(SampleStateDialog, ARefreshShowsTheStatisticsAndTheirDifferences)
{
    struct Case {
        const char* what;
        Statistics statistics;
        std::uint32_t tickNow;
        // Lists only the fields the case is about. A field left out is not checked for that case.
        std::map<QString, QString> shown;
    };
    // One dialog across the cases: a position of -1 keeps what the case
    // before it showed.
    const Case cases[] = {
        {"video ahead of audio",
         {1000, 1040, 900, 932, 950, 5000},
         7000,
         {{"videoTime", "1000"}, {"audioTime", "900"}, {"videoDuration", "40"}, {"audioDuration", "32"},
          {"lblDifference", "V-A"}, {"difference", "100"}, {"mediaPosition", "950"}, {"videoToMedia", "50"},
          {"audioToMedia", "-50"}, {"tickToMedia", "1050"}}},
        {"position unknown",
         {2000, 2040, 1900, 1932, -1, 5000},
         7000,
         {{"videoTime", "2000"}, {"mediaPosition", "error"}, {"videoToMedia", "50"}, {"audioToMedia", "-50"},
          {"tickToMedia", "2001"}}},
        {"audio ahead of video",
         {800, 840, 900, 940, 0, 6000},
         5000,
         {{"lblDifference", "A-V"}, {"difference", "100"}, {"videoToMedia", "800"}, {"audioToMedia", "900"},
          {"tickToMedia", "-1000"}}},
        {"equal times",
         {500, 500, 500, 500, 500, 100},
         700,
         {{"lblDifference", "A-V"}, {"difference", "0"}, {"videoDuration", "0"}, {"tickToMedia", "100"}}},
        {"the tick count wrapped",
         {0, 0, 0, 0, 0, 0xFFFFFF00u},
         0x100,
         {{"tickToMedia", "512"}}},
        {"times far apart",
         {2147483647, -2147483647 - 1, -2147483647 - 1, 2147483647, 0, 0},
         0,
         {{"lblDifference", "V-A"}, {"difference", "4294967295"}, {"videoDuration", "-4294967295"},
          {"audioDuration", "4294967295"}}},
    };
    SampleStateDialog dialog(false, {});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // In the first case tickToMedia is (7000 - 5000) - 950 = 1050, and with the position
        // unknown it is 2000 - (-1) = 2001. The wrapped tick count gives 0x100 - 0xFFFFFF00 = 512
        // in 32-bit arithmetic, whereas 5000 - 6000 must come out as -1000. Times at both ends of
        // the range differ by 4294967295, which needs more than 32 signed bits. The reconnect
        // count is the largest unsigned value and must not be shown as -1.
        dialog.refresh(valuesOf(c.statistics), 4294967295u, 12, 34567, c.tickNow);
        for (const auto& [field, text] : c.shown)
            EXPECT_EQ(dialog.fieldText(field), text) << field.toStdString();
        EXPECT_EQ(dialog.fieldText("videoReady"), "7");
        EXPECT_EQ(dialog.fieldText("audioReady"), "3");
        EXPECT_EQ(dialog.fieldText("videoErrors"), "11");
        EXPECT_EQ(dialog.fieldText("audioErrors"), "12");
        EXPECT_EQ(dialog.fieldText("reconnect"), "4294967295");
        EXPECT_EQ(dialog.fieldText("packetLoss"), "12% Total 34567");
    }
}

TEST(SampleStateDialog, TheSessionTextIsShownWhenItChanges)
{
    SampleStateDialog dialog(true, {});
    EXPECT_TRUE(dialog.chkLog->isChecked());
    SampleStateFeed feed{2, 5, 17, "10.0.0.5", "8554", "default", "5004"};
    // Left at its defaults, which the dialog must show as an unknown position.
    stream::graph::GraphStatistics statistics;
    dialog.feed(statistics, feed, 0);
    EXPECT_EQ(dialog.fieldText("property"), "10.0.0.5:8554  RTSP:default  RTP:5004");
    EXPECT_EQ(dialog.fieldText("reconnect"), "2");
    EXPECT_EQ(dialog.fieldText("packetLoss"), "5% Total 17");
    EXPECT_EQ(dialog.fieldText("mediaPosition"), "error");
    // Only one part of the session text changes, and the second feed to the same dialog has to
    // rebuild the whole line.
    feed.clientRtspPort = "1554";
    dialog.feed(statistics, feed, 0);
    EXPECT_EQ(dialog.propertyText(), "10.0.0.5:8554  RTSP:1554  RTP:5004");
}

class SampleStateControlTest : public QuimbrelTest {
protected:
    // Must run before makeControl(), because the control starts its log while it is being
    // constructed. Settings written later would miss the start line the tests look for.
    void useCaptureFolder(bool logging)
    {
        namespace reg = platform::registry;
        const auto hive = platform::RegistryHive::CurrentUser;
        ASSERT_TRUE(reg::writeString(hive, stream::control::kSettingsKey, "CAPTURE_FOLDER", capture().string()));
        ASSERT_TRUE(reg::writeNumber(hive, stream::control::kSettingsKey, "LOGFILE_ENABLE", logging ? 1 : 0));
    }
    // A folder below the temporary one that is not created here, so its existence tells whether
    // the control made it.
    std::filesystem::path capture() const { return folder_.path() / "capture"; }
    std::filesystem::path logFile() const { return capture() / "Log.txt"; }

    // Counts windows by object name among all top-level widgets, so a second window would be found
    // even if the control did not point to it. One that is closed but not yet deleted is no longer
    // visible and does not count.
    static int openSampleStateWindows()
    {
        int n = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            n += widget->objectName() == "SampleState" && widget->isVisible() ? 1 : 0;
        return n;
    }

private:
    kdtest::TempDir folder_;
};

TEST_F(SampleStateControlTest, AShiftDoubleClickInTheViewStateStripOpensItOnce)
{
    struct Case {
        QPoint at;
        Qt::KeyboardModifiers modifiers;
        bool opens;
    };
    // The points lie on and just beyond the edges: x = 27 and 92 and y = 328 and 336 open the
    // window, while x = 26 and 93 and y = 337 do not. Shift is required, and Ctrl held along with
    // it does no harm.
    const Case cases[] = {
        {{27, 328}, Qt::ShiftModifier, true},
        {{92, 336}, Qt::ShiftModifier | Qt::ControlModifier, true},
        {{60, 330}, Qt::NoModifier, false},
        {{60, 330}, Qt::ControlModifier, false},
        {{93, 330}, Qt::ShiftModifier, false},
        {{60, 337}, Qt::ShiftModifier, false},
        {{26, 330}, Qt::ShiftModifier, false},
        {{180, 330}, Qt::ShiftModifier, false},  // the elapsed time
    };
    CQuimbrelCtrl& control = makeControl();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x() << "," << c.at.y());
        EXPECT_EQ(control.OnPanelDoubleClick(c.at, c.modifiers), c.opens);
        EXPECT_EQ(control.sampleStateDialog() != nullptr, c.opens);
        // Each case has to start without a window, since an open one would make the next
        // double-click answer false. Deleting it directly, without closing it, must clear the
        // control's pointer as well.
        delete control.sampleStateDialog();
        EXPECT_EQ(control.sampleStateDialog(), nullptr);
    }
}

TEST_F(SampleStateControlTest, ASecondOpenDoesNothingAndClosingClearsThePointer)
{
    CQuimbrelCtrl& control = makeControl();
    control.OpenSampleStateDialog();
    // A QPointer turns null when the object is destroyed, so the deletion can be observed later
    // without touching a dead window.
    QPointer<SampleStateDialog> first = control.sampleStateDialog();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->windowTitle(), "Sample state");
    EXPECT_FALSE(first->isModal());
    control.OpenSampleStateDialog();
    // Place and modifier would open the window; the answer is false because one is open already.
    EXPECT_FALSE(control.OnPanelDoubleClick({40, 330}, Qt::ShiftModifier));
    EXPECT_EQ(control.sampleStateDialog(), first.data());
    EXPECT_EQ(openSampleStateWindows(), 1);

    // Closing works in two steps: the control's pointer is cleared at once, while the window
    // itself goes only when events are processed, hence the wait.
    first->close();
    EXPECT_EQ(control.sampleStateDialog(), nullptr) << "cleared as the window closes";
    EXPECT_TRUE(kdtest::waitFor([&] { return first.isNull(); }, 5s)) << "the window deletes itself";

    control.OpenSampleStateDialog();
    EXPECT_NE(control.sampleStateDialog(), nullptr) << "a closed window can be opened again";
}

TEST_F(SampleStateControlTest, TheTimerFeedsTheOpenWindow)
{
    CQuimbrelCtrl& control = makeControl();
    const SampleStateFeed feed{3, 1, 9, "127.0.0.1", "8554", "default", "default"};
    control.OnSampleStateTimer(feed);  // nothing open: nothing to do
    control.OpenSampleStateDialog();
    control.OnSampleStateTimer(feed);
    SampleStateDialog* dialog = control.sampleStateDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->fieldText("reconnect"), "3");
    EXPECT_EQ(dialog->fieldText("mediaPosition"), "error") << "the graph does not run";
    EXPECT_EQ(dialog->fieldText("property"), "127.0.0.1:8554  RTSP:default  RTP:default");
}

TEST_F(SampleStateControlTest, AnEnabledLogStartsWithTheStartLineAndTakesTheGraphsLines)
{
    useCaptureFolder(true);
    CQuimbrelCtrl& control = makeControl();
    EXPECT_TRUE(control.debugLog().enabled());
    // Lines of level 0 and of level 100, both checked below, get past this threshold.
    EXPECT_EQ(control.debugLog().threshold(), 300);
    const std::string text = kdtest::readFile(logFile());
    const std::string start = "[  0]\t------------------------ START ------------------------\r\n";
    const auto firstLineEnd = text.find("\r\n");
    ASSERT_NE(firstLineEnd, std::string::npos) << text;
    // Only the end of the line is compared, so whatever stands before the level is left open.
    EXPECT_TRUE(text.substr(0, firstLineEnd + 2).ends_with(start)) << text;
    // The graph, built by the constructor, writes its steps at level 100.
    EXPECT_NE(text.find("[100]\t\t\t", firstLineEnd), std::string::npos) << text;
}

TEST_F(SampleStateControlTest, ADisabledLogMakesNeitherFolderNorFile)
{
    useCaptureFolder(false);
    CQuimbrelCtrl& control = makeControl();
    EXPECT_FALSE(control.debugLog().enabled());
    EXPECT_FALSE(std::filesystem::exists(capture()));
}

TEST_F(SampleStateControlTest, TheLogBoxSwitchesTheLogAndItsSetting)
{
    useCaptureFolder(true);
    CQuimbrelCtrl& control = makeControl();
    // The file written during construction is removed, so that any file found later must have come
    // from the clicks.
    std::filesystem::remove(logFile());
    control.OpenSampleStateDialog();
    SampleStateDialog* dialog = control.sampleStateDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->chkLog->isChecked()) << "the box starts with the logging state";

    dialog->chkLog->click();
    EXPECT_FALSE(control.debugLog().enabled());
    EXPECT_EQ(control.settings().logFileEnable, 0u);
    EXPECT_FALSE(std::filesystem::exists(logFile()));
    // A line written while the log is off must not bring the file back.
    EXPECT_EQ(control.debugLog().Write(0, "while off"), 0);
    EXPECT_FALSE(std::filesystem::exists(logFile()));

    dialog->chkLog->click();
    EXPECT_TRUE(control.debugLog().enabled());
    EXPECT_EQ(control.settings().logFileEnable, 1u);
    const std::string text = kdtest::readFile(logFile());
    // The file ends with the start line, so switching the log on again begins it anew. The line
    // written in between must be dropped, not held back and written later.
    EXPECT_TRUE(text.ends_with("[  0]\t------------------------ START ------------------------\r\n")) << text;
    EXPECT_EQ(text.find("while off"), std::string::npos);
}

}  // namespace
}  // namespace streamtest

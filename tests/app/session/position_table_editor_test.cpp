// The position-table editor against a simulated camera: the opening by
// camera type and its refusals, memorise and Cancel, OK and the close box,
// the position buttons, and the lens frame, told from the simulator's table
// and request log.

#include "app/core/hosted_control.h"
#include "app/core/twips.h"
#include "app/liveview/frmSet_PosTbl.h"
#include "app/workforms/frmHide_MsgBox.h"
#include "session_fixture.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

namespace apptest {
namespace {

using app::core::session;
using app::liveview::frmSet_PosTbl;
using platform::automation::Variant;
namespace code = camsim::code;

using ExTable = std::array<std::uint8_t, camsim::kExMotorTableBytes>;
using SixTable = std::array<std::uint16_t, camsim::kMotorTableValues>;

// A ten-position table whose entry i holds pan 10 (i + 1), tilt -5 (i + 1),
// zoom 20 i + 10, manual focus at level 128 for odd entries, auto iris.
ExTable tenPositions()
{
    ExTable table{};
    // Entries are 20 bytes apart and hold 16-bit words, low byte first. Entry 2 starts at byte 40,
    // so its tilt of -15, which is 0xfff1, lands as f1 in byte 42 and ff in byte 43. Going through
    // uint16_t keeps the shift away from negative numbers. Words that are not put stay zero.
    const auto put = [&](std::size_t entry, std::size_t word, std::int16_t value) {
        const auto raw = static_cast<std::uint16_t>(value);
        table[entry * 20 + word * 2] = static_cast<std::uint8_t>(raw & 0xff);
        table[entry * 20 + word * 2 + 1] = static_cast<std::uint8_t>(raw >> 8);
    };
    for (std::size_t i = 0; i < 10; ++i) {
        put(i, 0, static_cast<std::int16_t>(10 * (i + 1)));
        put(i, 1, static_cast<std::int16_t>(-5 * static_cast<int>(i + 1)));
        put(i, 5, static_cast<std::int16_t>(20 * i + 10));
        put(i, 6, static_cast<std::int16_t>(i % 2));
        put(i, 7, 128);
    }
    return table;
}

// Unlike the ten-position table this one is laid out by column: the six pans come first, then the
// six tilts, then a third group holding 0 to 5. A negative tilt wraps into its unsigned 16-bit
// form, so -10 is stored as 65526.
SixTable sixPositions()
{
    SixTable table{};
    for (std::size_t i = 0; i < 6; ++i) {
        table[i] = static_cast<std::uint16_t>(20 * (i + 1));
        table[6 + i] = static_cast<std::uint16_t>(-10 * static_cast<int>(i + 1));
        table[12 + i] = static_cast<std::uint16_t>(i);
    }
    return table;
}

// The tests look at the editor from two sides: its widgets, and what the simulated camera holds or
// was asked. A test calls connectCamera first and openEditor next; memoriseAt needs the pointer
// that openEditor sets.
class PositionTableEditor : public SessionTest {
public:
    using SessionTest::requests;

protected:
    // Set by openEditor and not reset when the window closes. After a Cancel, OK or close that
    // went through, the form is unloaded, so a test then asks the session or the form list instead
    // of this pointer.
    frmSet_PosTbl* editor = nullptr;

    // Connects a camera of `type` holding the test tables; no picture
    // stream, so no report changes the session behind the test's back.
    void connectCamera(int type, std::function<void(camsim::CameraState&)> change = {})
    {
        // The test tables go in first and the caller's change runs last, so a test can still
        // replace either table or any other part of the state.
        startCamera(type, [&](camsim::CameraState& st) {
            st.motorTable = sixPositions();
            st.exMotorTable = tenPositions();
            if (change)
                change(st);
        });
        writeCameraFile(1, "Gate");
        showMainWindow();
        choose(0);
        // ASSERT_TRUE returns from the function it stands in, which is why this helper returns
        // void. It ends the helper, not the test that called it.
        ASSERT_TRUE(session().Connected) << "the camera connects";
        app::core::Lumo1()->call("StopDownloading", {});
        // Events already queued when the download stops are handled here, before a test sets
        // session values of its own. Prompts raised on the way are then dropped, so a later check
        // sees the editor's alone.
        kdtest::pumpEvents(100ms);
        prompts.clear();
    }

    frmSet_PosTbl* openEditor()
    {
        // The log is emptied before the form is fetched, because the requests made by the opening
        // itself are among those the tests count. A form that cannot be loaded comes back as null
        // for the caller to assert on.
        sim->clearLog();
        editor = app::core::forms::get<frmSet_PosTbl>("frmSet_PosTbl");
        if (editor)
            editor->show();
        return editor;
    }

    // Moves the simulated camera (pulses) and memorises entry `index`.
    void memoriseAt(int index, std::int16_t pan, std::int16_t tilt)
    {
        // The position is written into the simulator's state rather than reached by a move
        // command, so the click below is the editor's sole part in it.
        sim->updateState([&](camsim::CameraState& st) {
            st.pan = pan;
            st.tilt = tilt;
        });
        editor->cmdMem[static_cast<std::size_t>(index)]->click();
    }

    // Compares the whole table and not just the memorised entry, so damage to a neighbouring entry
    // shows as well. Type 0 uses the six-position table; the other types the tests pass here use
    // the ten-position one.
    bool tableAsOpened(int type) const
    {
        const camsim::CameraState st = sim->state();
        return type == 0 ? st.motorTable == sixPositions() : st.exMotorTable == tenPositions();
    }

    // The two command helpers split the types the same way as tableAsOpened. The three must agree,
    // or a test would count requests for one table while comparing the other.
    static std::uint16_t setTableCommand(int type) { return type == 0 ? code::kSetMotorTable : code::kSetExMotorTable; }
    static std::uint16_t getTableCommand(int type) { return type == 0 ? code::kGetMotorTable : code::kGetExMotorTable; }

    // QWidget::height leaves out the window frame, so this is the inner height. An expected outer
    // height has to lose its title bar and borders before the two are compared.
    static int heightTwips(QWidget* window) { return app::core::pixelsToTwipsY(window->height()); }
};

TEST_F(PositionTableEditor, OpensWithTheLayoutOfTheCameraTypeAndCancelWritesNothing)
{
    struct Case {
        int type;
        int height;  // twips, outside: title bar and borders included
        bool tenRows;
        // Texts of the first row. Tilt keeps its sign in these cases: -10 x 0.225 = -2.25 and -5 x
        // 0.306 = -1.53 both show as -2. A six-position entry has no zoom, hence the empty text.
        QString pan1, tilt1, zoom1;
    } const cases[] = {
        // Six positions: 20 pulses x 0.225 = 4.5, to even 4, negated.
        {0, 6345, false, "-4", "-2", ""},
        // Pulse form: 10 x 0.306 = 3.06; zoom 10 -> (4 x 100 / 228) - 0.5 = 1.25.
        {3, 7275, true, "-3", "-2", "1"},
        // Scaled form: no mounting rule; zoom 10 x 100 / 255 = 3.9.
        {13, 7275, true, "3", "-2", "4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type);
        connectCamera(c.type);
        ASSERT_NE(openEditor(), nullptr);
        EXPECT_TRUE(session().PosTblOpen);
        EXPECT_TRUE(messages().empty());
        // 7275 - 375 leaves 6900 twips, which is 460 pixels at 15 twips to the pixel. The
        // tolerance of 15 twips then allows one pixel of rounding.
        EXPECT_NEAR(heightTwips(editor), c.height - 375, 15);
        // The buttons lie inside, below the frames and near the lower edge.
        const int buttonsBottom = editor->cmdCancel->geometry().bottom() + 1;
        EXPECT_LE(buttonsBottom, editor->height());
        EXPECT_LE(editor->height() - buttonsBottom, app::core::twipsToPixelsY(240));
        EXPECT_FALSE(editor->cmdCancel->geometry().intersects(editor->fraMemory->geometry()));
        EXPECT_EQ(editor->lblPan[0]->text(), c.pan1);
        EXPECT_EQ(editor->lblTilt[0]->text(), c.tilt1);
        EXPECT_EQ(editor->lblZoom[0]->text(), c.zoom1);
        // Index 6 is the first row beyond a six-position table and index 9 the last of ten, so the
        // two together show whether the extra rows are there.
        EXPECT_EQ(editor->fraPosMem[6]->isVisibleTo(editor), c.tenRows);
        EXPECT_EQ(editor->cmdMem[9]->isVisibleTo(editor), c.tenRows);
        EXPECT_EQ(editor->lblPan[9]->isVisibleTo(editor), c.tenRows);
        EXPECT_EQ(editor->imgButton_Pos[9]->isEnabled(), c.tenRows);
        EXPECT_EQ(editor->fraLensInfo->isVisibleTo(editor), c.tenRows);
        EXPECT_EQ(editor->imgZoomIn->isEnabled(), c.tenRows);
        EXPECT_EQ(editor->VScrollZoom->isVisibleTo(editor), c.tenRows) << "no zoom slider without zoom";
        EXPECT_FALSE(editor->cmdOk->isEnabled());
        // The flag has to be down again once the controls are filled. While it is up, changes to
        // the lens controls are not sent to the camera.
        EXPECT_FALSE(editor->m_Loading);
        EXPECT_EQ(requests(getTableCommand(c.type)), 1);
        EXPECT_EQ(requests(code::kSetZfi), 0) << "opening sends no lens setting";

        sim->clearLog();
        editor->cmdCancel->click();
        // Handles the events the click left behind, so that the closing is complete before the
        // form list is searched.
        kdtest::pumpEvents(0ms);
        EXPECT_EQ(requests(setTableCommand(c.type)), 0) << "nothing memorised, nothing written";
        EXPECT_FALSE(session().PosTblOpen);
        EXPECT_EQ(app::core::forms::loaded("frmSet_PosTbl"), nullptr);
        // Gives the next case a fresh camera and session inside one test. The framework runs SetUp
        // once before the body and TearDown once after it, so ending each pass with SetUp keeps
        // the pairs matched on the last pass too.
        TearDown();
        SetUp();
    }
}

TEST_F(PositionTableEditor, CancelAfterTwoMemorisesRestoresTheOpeningTable)
{
    for (const int type : {0, 3, 13}) {
        SCOPED_TRACE(testing::Message() << "type " << type);
        connectCamera(type);
        ASSERT_NE(openEditor(), nullptr);
        // Two entries are changed so that a Cancel which took back just the last one would be
        // noticed. Pan 100 also tests the rounding of the label: 100 x 0.225 = 22.5 is a tie and
        // goes to the even 22, while 100 x 0.306 = 30.6 goes to 31.
        memoriseAt(0, 100, -40);
        memoriseAt(1, -60, -80);
        EXPECT_FALSE(tableAsOpened(type)) << "both memorises reached the camera";
        EXPECT_TRUE(editor->cmdOk->isEnabled());
        // The rows show the memorised entry: 100 pulses is 22.5 (type 0) or
        // 30.6 degrees, negated in normal mounting except the scaled form.
        EXPECT_EQ(editor->lblPan[0]->text(), type == 0 ? "-22" : type == 3 ? "-31" : "31");
        editor->cmdCancel->click();
        kdtest::pumpEvents(0ms);
        EXPECT_TRUE(tableAsOpened(type)) << "Cancel undoes both";
        EXPECT_FALSE(session().PosTblOpen);
        TearDown();
        SetUp();
    }
}

TEST_F(PositionTableEditor, OkAndTheCloseBoxKeepWhatWasMemorised)
{
    struct Case {
        int type;
        bool closeBox;
    } const cases[] = {{0, true}, {3, true}, {13, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << (c.closeBox ? " close box" : " OK"));
        connectCamera(c.type);
        ASSERT_NE(openEditor(), nullptr);
        memoriseAt(2, 100, -40);
        // The reference is the camera's state after the memorise. Both tables are compared with it
        // whatever the type, so a write to the table the type does not use would show too.
        const camsim::CameraState memorised = sim->state();
        // The memorise has itself written the table, so its request must leave the log before
        // writes caused by the closing are counted.
        sim->clearLog();
        if (c.closeBox)
            editor->close();
        else
            editor->cmdOk->click();
        kdtest::pumpEvents(0ms);
        EXPECT_EQ(requests(setTableCommand(c.type)), 0);
        EXPECT_EQ(sim->state().motorTable, memorised.motorTable);
        EXPECT_EQ(sim->state().exMotorTable, memorised.exMotorTable);
        // Guards the checks above: had the memorise never reached the camera, the tables would
        // match the reference without proving that anything was kept.
        EXPECT_FALSE(tableAsOpened(c.type));
        EXPECT_FALSE(session().PosTblOpen);
        TearDown();
        SetUp();
    }
}

TEST_F(PositionTableEditor, ClosingCommitsTheAngleEntryAndHandsTheStepToTheMainWindow)
{
    connectCamera(3);
    ASSERT_NE(openEditor(), nullptr);
    // The label's text carries the unit after the number, so the session's unit is set to the one
    // used in the texts of this test.
    session().DegreeUnit = QStringLiteral("deg.");
    editor->lblAngle->setText(QStringLiteral("15deg."));
    editor->lblAngle_Click();
    ASSERT_TRUE(editor->txtAngle->isVisible());
    // The entry is left open, with no key to confirm it, so the closing has to take it over. 999
    // is beyond the range and ends up as a step of 300.
    editor->txtAngle->setText(QStringLiteral("999"));
    editor->close();
    kdtest::pumpEvents(0ms);
    EXPECT_EQ(session().PanTiltStep, 300);
    EXPECT_EQ(main->lblAngle->text(), QStringLiteral("300deg."));
    // The step must reach the camera's file as well as the session and the main window's label.
    EXPECT_EQ(iniValue(home / "lumo1.dat", "step", "pantil"), "300");
}

TEST_F(PositionTableEditor, APositionClickMovesTheCameraAndOnlyShowsTheEntrysLens)
{
    // Entry i holds zoom 20 i + 10 in camera units and manual focus when i
    // is odd.
    struct Case {
        int type;
        int index;
        // The percentage expected in the session after the click. For type 0 it is the 33 put
        // there beforehand, which shows that an entry without zoom leaves the value alone.
        int zoomPercent;
        bool manualFocus;
    } const cases[] = {
        {0, 4, 33, false},    // no zoom in a six-position entry: it stays
        {3, 5, 46, true},     // (110 - 6) x 100 / 228 = 45.6
        {13, 8, 67, false},   // 170 x 100 / 255 = 66.7
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type);
        connectCamera(c.type);
        ASSERT_NE(openEditor(), nullptr);
        sim->clearLog();
        // The click handler takes the mouse button from the session. Calling it directly skips the
        // press that would normally record the button, so the test sets it by hand.
        session().MouseButton = 1;
        session().ZoomPos = 33;
        editor->imgButton_Pos_Click(c.index);
        EXPECT_EQ(sim->state().lastTableIndex, c.index);
        EXPECT_EQ(requests(code::kMoveMotorTable), 1);
        EXPECT_EQ(requests(code::kSetZfi), 0) << "the entry's lens is shown, not sent";
        // Button and table indexes count from 0 but the selected preset counts from 1: index 4 is
        // preset 5, and its button then shows picture 1405.
        EXPECT_EQ(session().SelectedPreset, c.index + 1);
        EXPECT_EQ(editor->imgButton_Pos[static_cast<std::size_t>(c.index)]->property("pictureNumber").toInt(),
                  1401 + c.index);
        // Showing an entry's lens fills the same controls the operator uses. It must not count as
        // a change, or Cancel would write a table nobody had altered.
        EXPECT_FALSE(editor->m_Changed);
        EXPECT_EQ(session().ZoomPos, c.zoomPercent);
        if (c.type != 0) {
            const int expected = c.zoomPercent;
            EXPECT_EQ(editor->sldFocus->isVisibleTo(editor), c.manualFocus);
            EXPECT_EQ(editor->chk_AutoFocus->isChecked(), !c.manualFocus);
            if (c.manualFocus)
                EXPECT_EQ(editor->sldFocus->value(), 50) << "level 128 of 255";

            // The zoom position stays a percentage: the next zoom command
            // from the main window is one the camera control takes.
            sim->clearLog();
            main->imgZoomIn_Click();
            // The call overwrites this argument. It starts at -1, which lies outside the accepted
            // range, so a call that reported success without filling it in would fail the check.
            std::vector<Variant> zoom{Variant(std::int16_t(-1))};
            ASSERT_EQ(app::core::Lumo1()->call("GetZoomPositon", zoom), 0);
            // The camera's units are coarser than a percent.
            EXPECT_NEAR(zoom[0].asI2(), expected - 1, 1);
        }
        // A right-button press leaves the click without effect.
        sim->clearLog();
        session().MouseButton = 2;
        editor->imgButton_Pos_Click(0);
        EXPECT_EQ(requests(code::kMoveMotorTable), 0);
        TearDown();
        SetUp();
    }
}

TEST_F(PositionTableEditor, AnOpeningTheCameraRefusesLeavesTheEditorOpenAndDisabled)
{
    struct Case {
        const char* what;
        int type;
        // Runs after the connect and before the editor opens, so the fault hits the opening and
        // not the connection.
        std::function<void(PositionTableEditor&)> before;
        // Numbers of the messages expected, in this order. The unreadable type-13 table expects
        // none, yet leaves the editor just as disabled as the refusals do.
        std::vector<int> messages;
        int tableReads = 0;
    } const cases[] = {
        {"the stored password refused, the prompt cancelled", 3,
         [](PositionTableEditor& t) { t.sim->setPassword(camsim::kAdministratorLevel, "secret"); }, {207, 312}},
        {"a silent camera", 3, [](PositionTableEditor& t) { t.sim->dropReplies(camsim::kAlways); }, {214}},
        {"a type-1 camera has no table", 1, {}, {214}},
        {"a type-20 camera has no table", 20, {}, {214}},
        {"a type-13 table that cannot be read, still connected", 13,
         [](PositionTableEditor& t) { t.sim->refuseCommand(code::kGetExMotorTable); }, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        connectCamera(c.type);
        session().CameraType = static_cast<std::int16_t>(c.type);
        if (c.before)
            c.before(*this);
        // A steady clock does not jump when the system time is set. The limit keeps a silent
        // camera from holding the opening up through one timeout after another.
        const auto start = std::chrono::steady_clock::now();
        ASSERT_NE(openEditor(), nullptr);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
        EXPECT_EQ(messages(), c.messages);
        EXPECT_TRUE(session().PosTblOpen) << "the window stays open";
        EXPECT_FALSE(editor->cmdOk->isEnabled());
        EXPECT_FALSE(editor->fraMemory->isEnabled());
        EXPECT_FALSE(editor->imgButton_Pos[0]->isEnabled());
        // With the frame, the position button and OK disabled, Cancel has to stay usable as a way
        // out of the window.
        EXPECT_TRUE(editor->cmdCancel->isEnabled());
        EXPECT_EQ(requests(code::kGetExMotorTable), c.tableReads) << "no table read after a refusal";
        // With the faults gone a table write would succeed, so the count of zero after Cancel
        // comes from the editor's own decision and not from a refusal.
        sim->clearFaults();
        sim->clearLog();
        editor->cmdCancel->click();
        kdtest::pumpEvents(0ms);
        EXPECT_FALSE(session().PosTblOpen);
        EXPECT_EQ(requests(code::kSetExMotorTable), 0);
        TearDown();
        SetUp();
    }
}

TEST_F(PositionTableEditor, ACancelTheCameraRefusesKeepsTheEditorOpenForAnotherTry)
{
    connectCamera(3);
    ASSERT_NE(openEditor(), nullptr);
    memoriseAt(0, 100, -40);
    // Refused after the memorise has gone through, so the camera holds a changed table and the
    // write that fails is the restoring one.
    sim->refuseCommand(code::kSetExMotorTable);
    editor->cmdCancel->click();
    kdtest::pumpEvents(0ms);
    EXPECT_TRUE(session().PosTblOpen) << "the operator may try again";
    EXPECT_FALSE(tableAsOpened(3));
    EXPECT_TRUE(messages().empty());
    sim->clearFaults();
    // The second try works from the same opening copy, so a failed Cancel must neither drop that
    // copy nor clear the mark that something was changed.
    editor->cmdCancel->click();
    kdtest::pumpEvents(0ms);
    EXPECT_TRUE(tableAsOpened(3));
    EXPECT_FALSE(session().PosTblOpen);
}

TEST_F(PositionTableEditor, AType13TableThatCannotBeReadAfterAMemoriseDisablesTheEditor)
{
    connectCamera(13);
    ASSERT_NE(openEditor(), nullptr);
    sim->updateState([](camsim::CameraState& st) { st.pan = 100; });
    // The camera stores the entry, then its table cannot be read back.
    sim->setRequestObserver([this](const camsim::LogEntry& entry) {
        // Reads are refused from the moment the write arrives. A read made before it still works,
        // so the failure falls exactly between storing the entry and reading the table back.
        if (entry.command == code::kSetExMotorTable)
            sim->refuseCommand(code::kGetExMotorTable);
    });
    editor->cmdMem[0]->click();
    // The observer would set the refusal again at the next table write and so undo clearFaults
    // below. It is taken out as soon as the click has returned.
    sim->setRequestObserver({});
    // With the flag down Cancel writes nothing back, although the camera has stored the new entry.
    EXPECT_FALSE(editor->m_Changed);
    EXPECT_FALSE(editor->cmdOk->isEnabled());
    EXPECT_FALSE(editor->fraMemory->isEnabled());
    EXPECT_TRUE(messages().empty()) << "still connected, no prompt cancelled";
    sim->clearFaults();
    sim->clearLog();
    editor->cmdCancel->click();
    kdtest::pumpEvents(0ms);
    EXPECT_EQ(requests(code::kSetExMotorTable), 0);
    EXPECT_FALSE(session().PosTblOpen);
}

TEST_F(PositionTableEditor, AFailedOpeningReadIsNeverWrittenBack)
{
    for (const int type : {0, 3}) {
        SCOPED_TRACE(testing::Message() << "type " << type);
        connectCamera(type);
        // Just the table read goes unanswered; the other requests of the opening are served. For
        // these two types the editor stays usable, whereas a type-13 camera in the same position
        // gets it disabled.
        sim->dropReplies(camsim::kAlways, getTableCommand(type));
        ASSERT_NE(openEditor(), nullptr);
        sim->clearFaults();
        memoriseAt(0, 100, -40);
        EXPECT_FALSE(tableAsOpened(type)) << "the memorise reached the camera";
        const camsim::CameraState memorised = sim->state();
        sim->clearLog();
        editor->cmdCancel->click();
        kdtest::pumpEvents(0ms);
        // Without a good read the editor holds no true copy of the positions. Writing back what it
        // has would replace the camera's table with wrong entries, so Cancel leaves the memorised
        // state in place.
        EXPECT_EQ(requests(setTableCommand(type)), 0) << "no copy of the table to restore";
        EXPECT_EQ(sim->state().motorTable, memorised.motorTable);
        EXPECT_EQ(sim->state().exMotorTable, memorised.exMotorTable);
        EXPECT_FALSE(session().PosTblOpen);
        TearDown();
        SetUp();
    }
}

TEST_F(PositionTableEditor, ThePadMovesWithoutAPasswordPromptAndTheStepGoesToTheConnectedFile)
{
    struct Case {
        const char* what;
        bool refused;
        bool cameraMoves;
    } const cases[] = {
        {"a move the camera takes", false, true},
        // The editor keeps the status only: no prompt, no message, and the
        // target counts as the position all the same.
        {"a move refused for the password", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        connectCamera(13);
        ASSERT_NE(openEditor(), nullptr);
        app::core::SessionState& s = session();
        // Starting values for the move: button 1 adds one step of 10 to the pan and leaves the
        // tilt alone, so (0, -20) becomes (10, -20).
        s.PanPos = 0;
        s.TiltPos = -20;
        s.PanTiltStep = 10;
        s.UpsideDown = false;
        s.SelectedPreset = 3;
        // Lights the lamp at index 2, which belongs to selected preset 3. The move leaves that
        // stored position, so the lamp has to change from picture 1064 to 1063.
        editor->LoadImage_Pos(1064, 2);
        if (c.refused)
            sim->setPassword(camsim::kAdministratorLevel, "secret");
        prompts.clear();
        // Press, release and click are called in the order a real click raises them. The button
        // shows 1182 while held and 1172 once released.
        editor->imgButton_Cur_MouseDown(1, 1);
        EXPECT_EQ(editor->imgButton_Cur[1]->property("pictureNumber").toInt(), 1182);
        editor->imgButton_Cur_MouseUp(1, 1);
        EXPECT_EQ(editor->imgButton_Cur[1]->property("pictureNumber").toInt(), 1172);
        editor->imgButton_Cur_Click(1);
        EXPECT_TRUE(prompts.empty());
        EXPECT_EQ(QPoint(s.PanPos, s.TiltPos), QPoint(10, -20));
        EXPECT_EQ(sim->state().pan != 0, c.cameraMoves);
        // The status is the one trace of a refused move: it is non-zero then, and zero when the
        // camera took the move.
        EXPECT_EQ(editor->m_Result != 0, c.refused);
        EXPECT_EQ(editor->led[2]->property("pictureNumber").toInt(), 1063) << "the stored position's lamp goes off";
        TearDown();
        SetUp();
    }

    // The step buttons write the step into the connected camera's file, and
    // take a press without a connection.
    connectCamera(3);
    ASSERT_NE(openEditor(), nullptr);
    session().DegreeUnit = QStringLiteral("deg.");
    // With the session's path empty the step must still arrive in the connected camera's file, so
    // the editor cannot depend on this value to find it.
    session().CameraFilePath.clear();
    editor->lblAngle->setText(QStringLiteral("15deg."));
    editor->imgButton_AngleNext_MouseDown(1);
    editor->imgButton_AngleNext_Click();
    EXPECT_EQ(editor->lblAngle->text(), QStringLiteral(" 16deg."));
    EXPECT_EQ(session().PanTiltStep, 16);
    EXPECT_EQ(iniValue(home / "lumo1.dat", "step", "pantil"), "16");
    // Tells the two handlers apart: the press still records the button and changes the picture,
    // while the click leaves the step as it is.
    session().Connected = false;
    session().MouseButton = 0;
    editor->imgButton_AnglePre_MouseDown(1);
    EXPECT_EQ(session().MouseButton, 1);
    EXPECT_EQ(editor->imgButton_AnglePre->property("pictureNumber").toInt(), 1036);
    editor->imgButton_AnglePre_Click();
    EXPECT_EQ(editor->lblAngle->text(), QStringLiteral(" 16deg.")) << "no step without a connection";
    session().Connected = true;
}

TEST_F(PositionTableEditor, TheEditorFollowsTheCamerasPositionAndTheLampTimer)
{
    connectCamera(3);
    ASSERT_NE(openEditor(), nullptr);
    // Sends a position report the way the main window receives one, in pulses: 100 x 0.306 = 30.6
    // is shown negated as -31, and -200 x 0.306 = -61.2 as -61.
    app::workforms::postToMailbox("txtParamCtrl", QStringLiteral("MPOS 100,-200"));
    EXPECT_EQ(editor->lblCamCurrentPos->text(), main->lblCamCurrentPos->text());
    EXPECT_TRUE(editor->lblCamCurrentPos->text().startsWith(QStringLiteral("PAN -31/ TILT -61")));
    EXPECT_EQ(session().CurrentPosText, main->lblCamCurrentPos->text());

    // A position click lights the editor's button; the main window's lamp
    // timer puts its normal picture back and keeps the chosen position.
    session().MouseButton = 1;
    editor->imgButton_Pos_MouseDown(4, 1);
    EXPECT_EQ(editor->imgButton_Pos[4]->property("pictureNumber").toInt(), 1155);
    editor->imgButton_Pos_MouseUp(4, 1);
    EXPECT_EQ(editor->imgButton_Pos[4]->property("pictureNumber").toInt(), 1145);
    editor->imgButton_Pos_Click(4);
    EXPECT_EQ(editor->imgButton_Pos[4]->property("pictureNumber").toInt(), 1405);
    EXPECT_EQ(main->tmrLamp.interval(), 1000);
    // The tick is called directly, so the test need not wait out the interval of 1000 ms.
    main->tmrLamp.tick();
    EXPECT_EQ(editor->imgButton_Pos[4]->property("pictureNumber").toInt(), 1145);
    EXPECT_EQ(session().SelectedPreset, 5) << "kept while the editor is open";
}

class LensFrame : public PositionTableEditor {
protected:
    // Asks the camera through the control instead of trusting the widgets. The values are the
    // mode, with 0 automatic and 1 manual, then the automatic level and the manual level. EXPECT
    // is used because ASSERT cannot stand in a function that returns a value.
    std::array<int, 3> irisOnCamera()
    {
        std::vector<Variant> iris{Variant(std::int16_t(0)), Variant(std::int16_t(0)), Variant(std::int16_t(0))};
        EXPECT_EQ(app::core::Lumo1()->call("GetIrisLevel", iris), 0);
        return {iris[0].asI2(), iris[1].asI2(), iris[2].asI2()};
    }
    // Returns the focus mode, with 0 automatic and 1 manual, followed by the level in percent.
    std::array<int, 2> focusOnCamera()
    {
        std::vector<Variant> focus{Variant(std::int16_t(0)), Variant(std::int16_t(0))};
        EXPECT_EQ(app::core::Lumo1()->call("GetFocusPosition", focus), 0);
        return {focus[0].asI2(), focus[1].asI2()};
    }
};

TEST_F(LensFrame, TheAutoBoxesAndSlidersSendTheModeAndLevel)
{
    for (const int type : {3, 13}) {
        SCOPED_TRACE(testing::Message() << "type " << type);
        connectCamera(type);
        ASSERT_NE(openEditor(), nullptr);
        ASSERT_TRUE(editor->chk_AutoFocus->isChecked()) << "the camera's focus is automatic";
        EXPECT_FALSE(editor->sldFocus->isVisibleTo(editor));
        // Switching to manual sends the level held in the session together with the mode, so a
        // known 40 is put there to be found on the camera.
        session().FocusLevel = 40;

        sim->clearLog();
        editor->chk_AutoFocus->click();
        EXPECT_EQ(requests(code::kSetZfi), 1);
        EXPECT_TRUE(editor->sldFocus->isVisibleTo(editor));
        EXPECT_TRUE(editor->lblFocus_Near->isVisibleTo(editor));
        EXPECT_EQ(focusOnCamera(), (std::array<int, 2>{1, 40}));
        EXPECT_TRUE(editor->cmdOk->isEnabled());

        editor->chk_AutoFocus->click();
        EXPECT_FALSE(editor->sldFocus->isVisibleTo(editor));
        EXPECT_EQ(focusOnCamera()[0], 0);

        sim->clearLog();
        editor->chk_AutoIris->setChecked(false);
        // QSlider reports a change only when the value really differs. Picking 61 when the slider
        // already stands at 60 makes sure its handler runs.
        editor->sldIris->setValue(editor->sldIris->value() == 60 ? 61 : 60);
        const int level = editor->sldIris->value();
        EXPECT_GE(requests(code::kSetZfi), 1);
        EXPECT_EQ(irisOnCamera()[0], 1) << "moving the iris slider means manual";
        EXPECT_EQ(irisOnCamera()[2], level);
        EXPECT_EQ(session().IrisMode, 1);
        // Back to automatic: the mode goes with the automatic level 97.
        sim->clearLog();
        // The manual level set before must survive the switch; the last of the three values read
        // back shows that it does.
        editor->chk_AutoIris->setChecked(true);
        EXPECT_EQ(requests(code::kSetZfi), 1);
        EXPECT_FALSE(editor->sldIris->isVisibleTo(editor));
        EXPECT_EQ(irisOnCamera(), (std::array<int, 3>{0, 97, level}));

        // While the editor fills its controls nothing is sent, but OK is on.
        editor->cmdOk->setEnabled(false);
        editor->m_Loading = true;
        sim->clearLog();
        editor->sldFocus->setValue(editor->sldFocus->value() == 10 ? 11 : 10);
        editor->sldIris->setValue(editor->sldIris->value() == 10 ? 11 : 10);
        editor->chk_AutoIris->setChecked(false);
        EXPECT_EQ(requests(code::kSetZfi), 0);
        EXPECT_TRUE(editor->cmdOk->isEnabled());
        editor->m_Loading = false;

        // The zoom slider sends at once, but not while a report is applied.
        sim->clearLog();
        editor->sldZoom->setValue(40);
        EXPECT_EQ(requests(code::kSetZfi), 1);
        EXPECT_EQ(session().ZoomPos, 40);
        // Stands for a zoom report being applied. Were the slider to send then, the camera's own
        // position would go back to it as a new command.
        session().ZoomReported = true;
        sim->clearLog();
        editor->sldZoom->setValue(70);
        EXPECT_EQ(requests(code::kSetZfi), 0);
        session().ZoomReported = false;
        TearDown();
        SetUp();
    }
}

TEST_F(LensFrame, AMemoriseShowsTheCamerasLensAndSendsNothingBack)
{
    for (const int type : {3, 13}) {
        SCOPED_TRACE(testing::Message() << "type " << type);
        connectCamera(type);
        ASSERT_NE(openEditor(), nullptr);
        ASSERT_TRUE(editor->chk_AutoIris->isChecked()) << "the camera's iris is automatic";
        ASSERT_TRUE(editor->chk_AutoFocus->isChecked());
        // The camera's levels have moved since the editor opened: 20 % focus,
        // 80 % iris (automatic and manual).
        sim->updateState([](camsim::CameraState& st) {
            // The levels convert without a remainder: 51 x 100 / 255 = 20 and 204 x 100 / 255 =
            // 80, so the slider values can be compared exactly.
            st.lens[camsim::kLensFocusLevel] = 51;
            st.lens[camsim::kLensIrisAuto] = 204;
            st.lens[camsim::kLensIrisManual] = 204;
        });
        sim->clearLog();
        editor->cmdMem[1]->click();
        EXPECT_EQ(requests(code::kSetZfi), 0) << "a level shown is not sent";
        EXPECT_EQ(editor->sldIris->value(), 80);
        EXPECT_EQ(editor->sldFocus->value(), 20);
        // Moving the iris slider normally switches to manual. The editor moves it here just to
        // show a level, so without its loading guard the memorise would turn the iris manual.
        EXPECT_EQ(irisOnCamera()[0], 0) << "the iris stays automatic";
        EXPECT_EQ(focusOnCamera(), (std::array<int, 2>{0, 20}));
        EXPECT_TRUE(editor->chk_AutoIris->isChecked());
        EXPECT_EQ(session().IrisMode, 0);
        EXPECT_TRUE(editor->cmdOk->isEnabled());
        EXPECT_FALSE(editor->m_Loading) << "the operator's changes are sent again";
        TearDown();
        SetUp();
    }
}

TEST_F(LensFrame, ADragOfALensSliderSendsOnceAtItsEnd)
{
    // The thumb pressed, moved step by step, released.
    const auto drag = [](QSlider* slider, std::initializer_list<int> steps) {
        // While the slider is held down, Qt keeps its position apart from its value if tracking is
        // off, and the release makes the last position the value. That one change is what should
        // be sent.
        slider->setSliderDown(true);
        for (int step : steps)
            slider->setSliderPosition(step);
        slider->setSliderDown(false);
    };
    for (const int type : {3, 13}) {
        SCOPED_TRACE(testing::Message() << "type " << type);
        connectCamera(type);
        ASSERT_NE(openEditor(), nullptr);
        editor->chk_AutoFocus->click();
        editor->chk_AutoIris->click();
        ASSERT_TRUE(editor->sldFocus->isVisibleTo(editor));
        // Each slider starts at 40, a value none of the drags contains, so the first step is
        // already a real move. Both auto boxes were switched off first, so these levels are manual
        // ones.
        editor->sldFocus->setValue(40);
        editor->sldIris->setValue(40);
        editor->sldZoom->setValue(40);

        sim->clearLog();
        drag(editor->sldFocus, {42, 44, 46, 48, 50});
        // Five steps but one request, and the level read back next is the last step, 50, not one
        // passed on the way.
        EXPECT_EQ(requests(code::kSetZfi), 1);
        EXPECT_EQ(focusOnCamera(), (std::array<int, 2>{1, 50}));
        sim->clearLog();
        drag(editor->sldIris, {45, 50, 55, 60});
        EXPECT_EQ(requests(code::kSetZfi), 1);
        EXPECT_EQ(irisOnCamera()[2], 60);
        sim->clearLog();
        drag(editor->sldZoom, {45, 50, 55, 60});
        EXPECT_EQ(requests(code::kSetZfi), 1);
        EXPECT_EQ(session().ZoomPos, 60);
        TearDown();
        SetUp();
    }
}

}  // namespace
}  // namespace apptest

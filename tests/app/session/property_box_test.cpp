// The camera property box against a simulated camera: what it shows for the
// camera's ID, MAC address, type and version, the session's type and version
// refreshed by it, a camera that does not answer, and the folder box that
// takes no input but lets Tab move the focus on.

#include "app/workforms/frmProp.h"
#include "platform/automation/variant.h"
#include "session_fixture.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>


namespace apptest {
namespace {

using app::core::session;
using app::workforms::frmProp;

// Expected for a type that has no model name, such as 12 or 99, and for version 0.
const QString kUnavailable = QStringLiteral("Unavailable");

// The box is tested without the main window or a full connect. aimAtCamera prepares the control
// and the session values the box reads, and open then loads the form, which queries the camera
// while loading.
class PropertyBox : public SessionTest {
protected:
    // A camera of `type` and `version`, reached by the camera window's
    // control as a connect leaves it.
    void aimAtCamera(int type, int version)
    {
        startCamera(type, [&](camsim::CameraState& st) { st.identity.programVersion = std::int16_t(version); });
        // The box reaches the camera through the control of this window, so the window has to be
        // loaded and its control given the address before the box is opened.
        auto* window = app::core::forms::get<app::liveview::frmCamW_P8>("frmCamW_P8");
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->Lumo1->put("RemoteIPAddress", platform::automation::Variant("127.0.0.1")));
        session().CameraIP = QStringLiteral("127.0.0.1");
        session().RecFolder = QString::fromStdString((home / "Gate").string());
    }

    // Loads the form, or returns the one already loaded, but does not show it. Tests that need
    // focus or a visible window call show themselves.
    frmProp* open()
    {
        auto* box = app::core::forms::get<frmProp>("frmProp");
        EXPECT_NE(box, nullptr);
        return box;
    }

    // The pointer passed in must not be used afterwards, since the click unloads the form.
    static void close(frmProp* box)
    {
        box->cmd_Ok->click();
        EXPECT_EQ(app::core::forms::loaded("frmProp"), nullptr) << "OK unloads it";
    }
};

TEST_F(PropertyBox, ModelAndVersionFollowTheTypeAndVersionTheCameraReports)
{
    struct Case {
        int type;
        int version;
        const char* modelKey;  // PROP_A key; null: stays "Unavailable"
        // The version's last digit goes behind the point: 41 gives 4.1, 123 gives 12.3 and 100
        // gives 10.0. Version 15 is an exception, shown as 1.31 except for type 13, which shows
        // 1.5.
        const char* version_text;
    } const cases[] = {
        {3, 15, "8", "Ver.1.31"},   {13, 15, "10", "Ver.1.5"},  {11, 15, "12", "Ver.1.31"},
        {12, 15, nullptr, "Ver.1.31"}, {1, 20, "6", "Ver.2.0"},  {0, 0, "7", "Unavailable"},
        {2, 41, "7", "Ver.4.1"},    {20, 123, "11", "Ver.12.3"}, {99, 20, nullptr, "Ver.2.0"},
        {20, 100, "11", "Ver.10.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.version));
        aimAtCamera(c.type, c.version);
        // Neither 7 nor 77 occurs as a type or version in the cases, so a session value that was
        // not refreshed cannot pass for the camera's.
        session().CameraType = 7;
        session().FirmwareVersion = 77;
        frmProp* box = open();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(session().CameraType, c.type) << "the session's type is refreshed";
        EXPECT_EQ(session().FirmwareVersion, c.version);
        EXPECT_EQ(box->Label3->text(), c.modelKey ? uiText("PROP_A", c.modelKey) : kUnavailable);
        EXPECT_EQ(box->Label4->text(), QLatin1String(c.version_text));
        TearDown();
        SetUp();
    }
}

TEST_F(PropertyBox, ShowsTheCamerasIdMacAddressAndTheSessionsAddressAndFolder)
{
    struct Case {
        const char* what;
        // The ID is eight raw bytes and need not end in NUL: the markup case fills all eight. In
        // the last case 0xC4 and 0xE9 are single-byte letters, expected as the same letters in
        // Unicode.
        std::array<std::uint8_t, 8> id;
        QString caption;
    } const cases[] = {
        {"short, NUL-ended", {'c', 'a', 'm', 's', 'i', 'm', 0, 0}, QStringLiteral("camsim")},
        {"markup stays text", {'<', 'b', '>', 'x', '<', '/', 'b', '>'}, QStringLiteral("<b>x</b>")},
        {"single-byte letters", {0xC4, 'r', 'z', 't', 0xE9, 0, 0, 0}, QString::fromUtf8("\xc3\x84rzt\xc3\xa9")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        aimAtCamera(13, 20);
        sim->updateState([&](camsim::CameraState& st) {
            st.cameraId = c.id;
            st.macAddress = {0x00, 0x80, 0x4a, 0x0b, 0xfe, 0x17};
        });
        auto* wait = app::core::forms::get("frmWait");
        ASSERT_NE(wait, nullptr);
        // Shown beforehand so that its absence later proves that opening the box hides it.
        wait->show();
        frmProp* box = open();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), c.caption);
        EXPECT_EQ(box->Label1->text(), QStringLiteral("00.80.4A.0B.FE.17"));
        // A QLabel guesses the format by default and would render markup. Plain text makes it show
        // the characters as they are.
        EXPECT_EQ(box->Label1->textFormat(), Qt::PlainText);
        EXPECT_EQ(box->Label2->text(), QStringLiteral("127.0.0.1"));
        EXPECT_EQ(box->Label10->text(), session().RecFolder);
        EXPECT_EQ(box->Label10->toolTip(), session().RecFolder);
        EXPECT_EQ(box->Text1->text(), session().RecFolder);
        EXPECT_EQ(box->Text1->toolTip(), session().RecFolder);
        // Labels 5 to 9 take the texts with keys 1 to 5, in that order.
        QLabel* const captions[] = {box->Label5, box->Label6, box->Label7, box->Label8, box->Label9};
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(captions[i]->text(), uiText("PROP_A", std::to_string(i + 1).c_str()));
        EXPECT_EQ(box->cmd_Ok->text(), uiText("BUTTON_A", "1"));
        EXPECT_FALSE(wait->isVisible()) << "the wait notice is hidden";

        // A second opening shows the same box without asking the camera again.
        sim->clearLog();
        EXPECT_EQ(open(), box);
        EXPECT_TRUE(sim->log().empty());
        close(box);
        TearDown();
        SetUp();
    }
}

TEST_F(PropertyBox, ASilentCameraLeavesIdAndMacEmptyAndTheSessionsTypeAndVersionAsTheyWere)
{
    // The camera's 20 and 41 differ from the session's 3 and 15 set below, so anything taken from
    // the camera after all would be noticed.
    aimAtCamera(20, 41);
    sim->dropReplies(camsim::kAlways);
    session().CameraType = 3;
    session().FirmwareVersion = 15;
    frmProp* box = open();
    ASSERT_NE(box, nullptr);
    EXPECT_GE(sim->log().size(), 1u) << "the camera was asked";
    EXPECT_EQ(box->windowTitle(), QString());
    EXPECT_EQ(box->Label1->text(), QString());
    EXPECT_EQ(session().CameraType, 3);
    EXPECT_EQ(session().FirmwareVersion, 15);
    // Model and version come from the session's values when the camera does not answer: type 3
    // gives text 8 and version 15 gives 1.31.
    EXPECT_EQ(box->Label3->text(), uiText("PROP_A", "8"));
    EXPECT_EQ(box->Label4->text(), QStringLiteral("Ver.1.31"));
    EXPECT_EQ(box->Label2->text(), QStringLiteral("127.0.0.1"));

    // The close box unloads it too.
    box->show();
    box->close();
    EXPECT_EQ(app::core::forms::loaded("frmProp"), nullptr);
}

TEST_F(PropertyBox, TheFolderBoxTakesNoInput)
{
    aimAtCamera(3, 20);
    frmProp* box = open();
    ASSERT_NE(box, nullptr);
    box->show();
    const QString folder = session().RecFolder;
    int edits = 0;
    // textEdited is emitted for edits by the user and not for setText, so the counter catches a
    // key that changed the text even if the text was put back at once.
    QObject::connect(box->Text1, &QLineEdit::textEdited, box, [&] { ++edits; });
    // Position 3 lies inside the folder text, so End or Backspace would visibly move the cursor if
    // the key got through.
    box->Text1->setCursorPosition(3);

    struct Key {
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* text;
    } const keys[] = {
        {Qt::Key_X, Qt::NoModifier, "x"},         {Qt::Key_Backspace, Qt::NoModifier, ""},
        {Qt::Key_Delete, Qt::NoModifier, ""},     {Qt::Key_V, Qt::ControlModifier, ""},
        {Qt::Key_X, Qt::ControlModifier, ""},     {Qt::Key_End, Qt::NoModifier, ""},
        {Qt::Key_Z, Qt::ControlModifier, ""},
    };
    for (const Key& k : keys) {
        // The event carries the text a line edit would insert, so the plain x is a real typing
        // attempt. sendEvent delivers at once, which lets the events live on the stack.
        QKeyEvent press(QEvent::KeyPress, k.key, k.modifiers, QLatin1String(k.text));
        QCoreApplication::sendEvent(box->Text1, &press);
        QKeyEvent release(QEvent::KeyRelease, k.key, k.modifiers, QLatin1String(k.text));
        QCoreApplication::sendEvent(box->Text1, &release);
        EXPECT_EQ(box->Text1->text(), folder) << k.key;
    }
    EXPECT_EQ(edits, 0) << "no key reached the box";
    EXPECT_EQ(box->Text1->cursorPosition(), 3) << "not even a cursor key";

    // Text that gets in another way (the context menu's paste, a drop) is
    // undone at once.
    box->Text1->insert(QStringLiteral("pasted"));
    EXPECT_EQ(box->Text1->text(), folder);
    box->Text1->setText(QStringLiteral("/elsewhere"));
    EXPECT_EQ(box->Text1->text(), folder);
    box->Text1->clear();
    EXPECT_EQ(box->Text1->text(), folder);
}

TEST_F(PropertyBox, TabMovesTheFocusOnFromTheFolderBox)
{
    aimAtCamera(3, 20);
    frmProp* box = open();
    ASSERT_NE(box, nullptr);
    box->show();
    box->activateWindow();
    // A widget has keyboard focus only while its window is active, so the hasFocus checks would
    // mean nothing before this point.
    ASSERT_TRUE(QTest::qWaitForWindowActive(box));
    const QString folder = session().RecFolder;
    // Both directions are tried, and the focus is put back on the folder box for each. The box
    // ignores other keys, so these two need to be let through or the keyboard user would be stuck
    // in it.
    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
        box->Text1->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(box->Text1->hasFocus());
        QTest::keyClick(box->Text1, key);
        EXPECT_FALSE(box->Text1->hasFocus()) << key;
        EXPECT_EQ(box->Text1->text(), folder);
    }
}

}  // namespace
}  // namespace apptest

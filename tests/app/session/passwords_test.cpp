// Camera passwords: kept per camera connection file, measured in bytes of
// the camera's encoding, the check after a refused command, the prompts and
// the password dialogs.

#include "app/core/camera_passwords.h"
#include "app/workforms/frmWork_Password.h"
#include "app/core/password_check.h"
#include "app/core/session_close.h"
#include "app/core/wire_text.h"
#include "session_fixture.h"

#include <QLabel>
#include <QPushButton>

namespace apptest {
namespace {

using app::core::session;

// A field's length counts bytes in the camera's encoding, not UTF-8 bytes or UTF-16 units. The
// three-letter accented word gets five blanks, so each of its letters takes one byte. The emoji
// counts as one byte as well: after seven letters it still fits, after eight it is dropped whole.
TEST(WireText, FieldsAreCutBetweenWholeCharactersAndPaddedToTheirBytes)
{
    struct Case {
        QString text;
        int bytes;
        QString field;
    };
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // one character, two UTF-16 units
    const Case cases[] = {
        {"abc", 8, "abc     "},
        {"abcdefghij", 8, "abcdefgh"},
        {"", 8, "        "},
        {QString::fromUtf8("\xC3\xA9t\xC3\xA9"), 8, QString::fromUtf8("\xC3\xA9t\xC3\xA9") + "     "},
        {"abcdefg" + emoji, 8, "abcdefg" + emoji},
        {"abcdefgh" + emoji, 8, "abcdefgh"},
        {"camsim", 9, "camsim   "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(app::core::wireField(c.text, c.bytes), c.field);
        // A field that ends in a high surrogate would have been cut through the middle of a
        // character.
        EXPECT_FALSE(app::core::wireField(c.text, c.bytes).back().isHighSurrogate()) << "no split character";
    }
    // Stricter than the cut above: the emoji passes through wireField, but it does not count as
    // text the encoding can carry.
    EXPECT_TRUE(app::core::fitsWireEncoding(QString::fromUtf8("\xC3\xA9t\xC3\xA9")));
    EXPECT_FALSE(app::core::fitsWireEncoding(QString::fromUtf8("\xE6\x97\xA5")));
    EXPECT_FALSE(app::core::fitsWireEncoding(emoji));
}

// Trailing blanks alone are removed, so " a b    " keeps its leading and inner blank, and a field
// of eight blanks becomes the empty text.
TEST(ControlPasswordText, ThePaddingBlanksStayWithTheProgram)
{
    EXPECT_EQ(app::core::controlPasswordText("abc     "), "abc");
    EXPECT_EQ(app::core::controlPasswordText("        "), "");
    EXPECT_EQ(app::core::controlPasswordText(" a b    "), " a b");
}

// Adds nothing to SessionTest. Most of its tests skip the main window and set the control's
// address and the session's fields by hand.
class Passwords : public SessionTest {};

TEST_F(Passwords, TheDialogTakesAtMostEightBytesOfCharactersTheCameraCarries)
{
    auto* dialog = app::core::forms::get<app::workforms::frmWork_Password_Cport>("frmWork_Password_Cport");
    ASSERT_NE(dialog, nullptr);
    // The OK flag is already true when the dialog loads, so it is a Cancel that has to clear it;
    // PasswordEntered tells whether something was really entered.
    EXPECT_TRUE(session().PasswordDlgOk);
    EXPECT_FALSE(session().PasswordEntered);
    EXPECT_EQ(dialog->windowTitle(), uiText("WORK_PASSWORD_CPORT_A", "1"));
    EXPECT_EQ(dialog->cmdOk->text(), uiText("BUTTON_A", "1"));
    struct Case {
        QString typed;
        QString kept;
    };
    // Both limits act on the content: the eleven letters stop at eight, and the Japanese
    // characters, which the encoding lacks, are not taken at all.
    const Case cases[] = {
        {"secret", "secret"},
        {"abcdefghijk", "abcdefgh"},
        {QString::fromUtf8("p\xC3\xA4ss"), QString::fromUtf8("p\xC3\xA4ss")},
        {QString::fromUtf8("\xE6\x97\xA5\xE6\x9C\xAC"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        dialog->txtPassword->clear();
        dialog->txtPassword->setFocus();
        // Inserted one by one, as typing delivers them, so each character is accepted or refused
        // by itself.
        for (const QChar ch : c.typed)
            dialog->txtPassword->insert(QString(ch));
        EXPECT_EQ(dialog->txtPassword->text(), c.kept);
    }
}

TEST_F(Passwords, OkStoresTheTypedPasswordBlankPaddedAndCancelReportsTheCancel)
{
    startCamera(3);
    app::core::forms::get("frmCamW_P8");
    app::core::Lumo1()->put("RemoteIPAddress", std::string("127.0.0.1"));
    // AskLevel2 decides which of the two passwords receives the text, padded to eight characters;
    // the other stays blank. The empty queue of the last row is a Cancel, which leaves both blank.
    struct Case {
        bool level2;
        std::deque<QString> typed;
        bool ok;
        QString level1, level2Text;
    };
    const Case cases[] = {
        {false, {"abc"}, true, "abc     ", "        "},
        {true, {"xyz"}, true, "        ", "xyz     "},
        {false, {}, false, "        ", "        "},
    };
    for (const Case& c : cases) {
        // Both levels are blanked for each row, so a password stored by the row before can't pass
        // for this row's result.
        session().PasswordLevel1 = app::core::blankPassword();
        session().PasswordLevel2 = app::core::blankPassword();
        session().AskLevel2 = c.level2;
        typed = c.typed;
        EXPECT_EQ(app::core::showPasswordDialog("frmWork_Password_Cport"), c.ok);
        EXPECT_EQ(session().PasswordDlgOk, c.ok);
        EXPECT_EQ(session().PasswordEntered, c.ok);
        EXPECT_EQ(session().PasswordCancelled, !c.ok);
        EXPECT_EQ(session().PasswordLevel1, c.level1);
        EXPECT_EQ(session().PasswordLevel2, c.level2Text);
        EXPECT_EQ(app::core::forms::loaded("frmWork_Password_Cport"), nullptr) << "unloaded after each question";
    }
}

TEST_F(Passwords, ThePromptAsksOnlyForARefusedPasswordAndShows206BeforeARepeat)
{
    // Any code but the refusal has to be passed over without a question; -400 stands for such
    // another error.
    std::int32_t other = -400;
    EXPECT_FALSE(app::core::PromptControlPortPassword(other));
    EXPECT_TRUE(prompts.empty());

    std::int32_t code = app::core::kPasswordRefused;
    typed = {"one", "two"};
    EXPECT_TRUE(app::core::PromptControlPortPassword(code));
    EXPECT_TRUE(session().PasswordRetry);
    // The retry flag left by the first question makes this call show 206 before it asks again, and
    // the second typed password answers it. The third call finds the queue empty, which cancels
    // and clears the flag.
    EXPECT_TRUE(app::core::PromptControlPortPassword(code));
    EXPECT_EQ(messages(), std::vector<int>{206});
    EXPECT_FALSE(app::core::PromptControlPortPassword(code));  // nothing typed: Cancel
    EXPECT_TRUE(session().PasswordCancelled);
    EXPECT_FALSE(session().PasswordRetry);
}

TEST_F(Passwords, CheckAndSetPasswordAsksUntilTheCameraTakesOneOrTheUserGivesUp)
{
    struct Case {
        const char* what;
        bool cameraPassword;
        bool silent;
        std::deque<QString> typed;
        int expected;
        std::vector<int> messages;
        int dialogs;
    };
    // The result 0 means carry on and 1 that the user gave up. A camera that doesn't answer also
    // gives 0 without a dialog, since silence is not a refusal. Message 207 comes before the first
    // question and 206 before a repeat.
    const Case cases[] = {
        {"the stored password is taken", false, false, {}, 0, {}, 0},
        {"the typed password is taken", true, false, {"secret"}, 0, {207}, 1},
        {"a wrong one first", true, false, {"nope", "secret"}, 0, {207, 206}, 2},
        {"the user gives up", true, false, {}, 1, {207}, 1},
        {"the camera does not answer", true, true, {}, 0, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startCamera(3);
        if (c.cameraPassword)
            sim->setPassword(camsim::kAdministratorLevel, "secret");
        if (c.silent)
            sim->dropReplies(camsim::kAlways);
        writeCameraFile(1, "Gate");
        app::core::forms::get("frmCamW_P8");
        app::core::Lumo1()->put("RemoteIPAddress", std::string("127.0.0.1"));
        // A short timeout keeps the row with the silent camera well within the ten seconds checked
        // below.
        app::core::Lumo1()->put("Timeout", std::int32_t(200));
        session().CurrentCamera = 1;
        session().CameraFilePath = QString::fromStdString((home / "lumo1.dat").string());
        typed = c.typed;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(app::core::CheckAndSetPassword(), c.expected);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 10s) << "never held in the check";
        EXPECT_EQ(messages(), c.messages);
        EXPECT_EQ(dialogsShown("frmWork_Password_Cport"), c.dialogs);
        // The row's own list is still full here, as the dialogs consume the fixture's copy. It
        // marks the rows in which a password was typed and accepted: that one is kept padded to
        // eight, also under the current camera's number.
        if (c.expected == 0 && !c.typed.empty()) {
            EXPECT_EQ(app::core::storedPassword(), "secret  ");
            EXPECT_EQ(session().CameraPasswords[1], "secret  ");
        }
        TearDown();
        SetUp();
    }
}

TEST_F(Passwords, ARefusedCommandIsSentAgainOnceThePasswordIsTaken)
{
    startCamera(3);
    writeCameraFile(1, "Gate");
    app::core::forms::get("frmCamW_P8");
    app::core::Lumo1()->put("RemoteIPAddress", std::string("127.0.0.1"));
    session().CurrentCamera = 1;
    session().CameraFilePath = QString::fromStdString((home / "lumo1.dat").string());
    // The camera starts asking for a password after the control's first
    // check, as a camera whose password was just switched on.
    ASSERT_EQ(app::core::checkPasswordOnCamera(1, app::core::blankPassword()), 0);
    sim->setPassword(camsim::kAdministratorLevel, "secret");
    typed = {"secret"};
    int sent = 0;
    // The command is handed over as a callable because it may run twice: the first call is
    // refused, the dialog supplies the password, and the second call moves the camera.
    const std::int16_t result = app::core::SendWithPasswordCheck([&] {
        ++sent;
        return app::core::Lumo1()->call("MoveMotorPos", {platform::automation::Variant(std::int16_t(10)),
                                                         platform::automation::Variant(std::int16_t(-5)),
                                                         platform::automation::Variant(std::int16_t(0))});
    });
    EXPECT_EQ(sent, 2);
    EXPECT_EQ(result, 0);
    EXPECT_NE(sim->state().pan, 0) << "the move was carried out";
    EXPECT_EQ(dialogsShown("frmWork_Password_Cport"), 1);
}

TEST_F(Passwords, StoredPasswordsFollowTheCameraFileNotItsPlaceInTheList)
{
    // Camera A has password "alpha"; so does camera B, which is reached
    // through another file. After A's file is deleted, B takes A's place in
    // the list: its connect must not be given A's password.
    startCamera(3);
    sim->setPassword(camsim::kAdministratorLevel, "alpha");
    writeCameraFile(1, "Alpha");
    writeCameraFile(2, "Bravo");
    showMainWindow();
    typed = {"alpha"};
    choose(0);
    ASSERT_TRUE(session().Connected);
    EXPECT_EQ(dialogsShown("frmWork_Password_Cport"), 1);

    app::core::CloseCameraSession(0);
    fs::remove(home / "lumo1.dat");
    // Reads the camera list again, and Bravo moves up to index 0, where Alpha stood.
    main->AddCameraFile();
    ASSERT_EQ(main->cmbCam->count(), 1);
    ASSERT_EQ(main->cmbCam->itemText(0), "Bravo");
    // The first connect used up the queue, so the answer has to be supplied again.
    typed = {"alpha"};
    choose(0);
    ASSERT_TRUE(session().Connected);
    // Both files lead to the same simulated camera, so Alpha's password would work for Bravo too
    // and the connect alone would prove nothing. The second dialog shows that it was not reused.
    EXPECT_EQ(dialogsShown("frmWork_Password_Cport"), 2) << "Bravo's password is asked for, not taken from Alpha";

    // Back to a camera already known in this run: no dialog.
    app::core::CloseCameraSession(0);
    // The queue is empty now, so a question would be cancelled and also raise the dialog count to
    // 3.
    choose(0);
    EXPECT_TRUE(session().Connected);
    EXPECT_EQ(dialogsShown("frmWork_Password_Cport"), 2);
}

}  // namespace
}  // namespace apptest

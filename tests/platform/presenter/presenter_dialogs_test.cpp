// The presenter without a script: each call shows its Qt dialog, modal, and
// returns what was chosen in it. A timer plays the user: it waits for the
// modal dialog, looks at it and closes it; a second timer closes any dialog
// that is still open after a few seconds, so no test can hang.

#include "platform/presenter/presenter.h"
#include "test_support.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

using namespace platform::presenter;

// Runs `user` on the first modal dialog that appears; the dialog must close.
class ModalUser {
public:
    // Has to be constructed before the call that shows the dialog, since that call blocks. The
    // timers then fire from the event loop which the modal dialog runs itself.
    explicit ModalUser(std::function<void(QWidget&)> user) : user_(std::move(user))
    {
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            // The timer keeps ticking after the user has acted, so later ticks, and those before a
            // dialog is up, do nothing.
            if (!modal || acted_)
                return;
            // Set before the callback runs: a callback that starts an event loop of its own would
            // otherwise be entered again by the next tick.
            acted_ = true;
            user_(*modal);
        });
        poll_.start(10);
        QObject::connect(&watchdog_, &QTimer::timeout, [] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                ADD_FAILURE() << "a dialog was still open: " << modal->metaObject()->className();
                modal->close();
                // close() may be refused, for instance by a message box without an escape button,
                // so a dialog is rejected as well to end its event loop.
                if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->reject();
            }
        });
        watchdog_.setSingleShot(true);
        // Counted from construction. Destroying the object earlier stops both timers, so a test
        // that ends in time never sees this one fire.
        watchdog_.start(10000);
    }

    // Tells a test that a dialog really appeared; the return value alone could be right without
    // one.
    bool acted() const { return acted_; }

private:
    std::function<void(QWidget&)> user_;
    QTimer poll_;
    QTimer watchdog_;
    bool acted_ = false;
};

TEST(PresenterDialogs, AMessageBoxShowsItsTextPlainWithItsButtonsAndGivesTheOnePressed)
{
    // Left to detect the format itself, Qt would take this for rich text and render the tags and
    // the link.
    const QString text = "<b>Camera</b> says <i>no</i> & <a href=\"x\">more</a>";
    for (Button pressed : {Button::Yes, Button::No, Button::Cancel}) {
        SCOPED_TRACE(buttonName(pressed));
        ModalUser user([&](QWidget& modal) {
            auto* box = qobject_cast<QMessageBox*>(&modal);
            // An assertion here only leaves the callback. The box then stays open until the
            // watchdog closes it, and the test goes on with that result.
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->windowTitle(), "Caption");
            EXPECT_EQ(box->text(), text);
            EXPECT_EQ(box->textFormat(), Qt::PlainText);
            EXPECT_EQ(box->icon(), QMessageBox::Warning);
            // The label shows the markup as written.
            bool shownAsWritten = false;
            // The box's own properties could be right while the label inside differs, so the
            // widget the user sees is examined too.
            for (const QLabel* label : box->findChildren<QLabel*>())
                shownAsWritten |= label->text() == text && label->textFormat() == Qt::PlainText;
            EXPECT_TRUE(shownAsWritten);
            EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            // The default is given as an index from 0 in the order Yes, No, Cancel, so the 1
            // passed below means No.
            EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
            const auto standard = pressed == Button::Yes  ? QMessageBox::Yes
                                  : pressed == Button::No ? QMessageBox::No
                                                          : QMessageBox::Cancel;
            box->button(standard)->click();
        });
        // Does not return until the callback above has clicked, which happens inside this call.
        EXPECT_EQ(messageBox(nullptr, text, "Caption", Buttons::YesNoCancel, Icon::Exclamation, 1), pressed);
        EXPECT_TRUE(user.acted());
    }
}

TEST(PresenterDialogs, AQuestionHasTheQuestionIcon)
{
    ModalUser user([](QWidget& modal) {
        auto* box = qobject_cast<QMessageBox*>(&modal);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->icon(), QMessageBox::Question);
        // The plain text rule holds for question() too, not just for messageBox().
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        box->button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(question(nullptr, "Go on?", "Q", Buttons::OkCancel), Button::Ok);
}

// Types a file name into a chooser's name field, as a user does. Choosing
// through QFileDialog::selectFile would depend on when the dialog's window
// becomes active: once the name field has the focus, selectFile leaves the
// field as it is, and the chooser takes an empty name (or the folder shown).
void typeFileName(QFileDialog& dialog, const QString& name)
{
    // This is the object name inside Qt's own file dialog. A native system dialog has no such
    // child, so finding it also shows that Qt's dialog is in use.
    auto* field = dialog.findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(field, nullptr);
    field->setText(name);
}

TEST(PresenterDialogs, ChoosersGiveTheChoiceOrNothingWhenCancelled)
{
    kdtest::TempDir dir;
    kdtest::writeFile(dir / "one.rec", "x");
    const QString folder = QString::fromStdString(dir.path().string());
    const QString existing = QString::fromStdString((dir / "one.rec").string());
    const QString fresh = QString::fromStdString((dir / "new.rec").string());
    std::filesystem::create_directory(dir / "chosen");
    const QString chosen = QString::fromStdString((dir / "chosen").string());

    // One row per scenario: user works the dialog while ask is blocked in the chooser, and
    // expected is compared with what ask returns. Turning each result into a string lets files,
    // colours and fonts share one table.
    struct Case {
        const char* what;
        std::function<void(QWidget&)> user;
        std::function<QString()> ask;  // "<none>" for a cancelled chooser
        QString expected;
    };
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value; callers test
    // the pointer themselves and do nothing when it is null.
    auto fileDialog = [](QWidget& w) {
        auto* d = qobject_cast<QFileDialog*>(&w);
        EXPECT_NE(d, nullptr) << w.metaObject()->className();
        return d;
    };
    const Case cases[] = {
        {"open file",
         [&](QWidget& w) {
             if (auto* d = fileDialog(w)) {
                 EXPECT_EQ(d->windowTitle(), "Open");
                 typeFileName(*d, existing);
                 // QFileDialog makes accept() protected, while it is public in QDialog. The call
                 // is virtual, so the chooser's own version with its checks still runs.
                 static_cast<QDialog*>(d)->accept();
             }
         },
         [&] { return chooseOpenFile(nullptr, "Open", folder, "Recordings (*.rec)").value_or("<none>"); }, existing},
        {"open file, cancelled",
         [&](QWidget& w) {
             if (auto* d = fileDialog(w))
                 d->reject();
         },
         [&] { return chooseOpenFile(nullptr, "Open", folder, {}).value_or("<none>"); }, "<none>"},
        {"save file",
         [&](QWidget& w) {
             if (auto* d = fileDialog(w)) {
                 EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
                 typeFileName(*d, fresh);
                 static_cast<QDialog*>(d)->accept();
             }
         },
         [&] { return chooseSaveFile(nullptr, "Save", folder, {}).value_or("<none>"); }, fresh},
        {"save file over an existing one: the chooser asks first",
         [&](QWidget& w) {
             if (auto* d = fileDialog(w)) {
                 // Only the option is checked and the dialog is then cancelled, as accepting an
                 // existing name would bring up a second, nested question.
                 EXPECT_FALSE(d->testOption(QFileDialog::DontConfirmOverwrite));
                 d->reject();
             }
         },
         [&] { return chooseSaveFile(nullptr, "Save", folder, {}).value_or("<none>"); }, "<none>"},
        {"save file, the caller asks its own overwrite question",
         [&](QWidget& w) {
             if (auto* d = fileDialog(w)) {
                 // The false passed as the last argument below turns the chooser's question off,
                 // so an existing name is accepted straight away.
                 EXPECT_TRUE(d->testOption(QFileDialog::DontConfirmOverwrite));
                 typeFileName(*d, existing);
                 static_cast<QDialog*>(d)->accept();
             }
         },
         [&] { return chooseSaveFile(nullptr, "Save", folder, {}, false).value_or("<none>"); }, existing},
        {"folder",
         [&](QWidget& w) {
             if (auto* d = fileDialog(w)) {
                 EXPECT_EQ(d->fileMode(), QFileDialog::Directory);
                 EXPECT_EQ(d->directory().absolutePath(), folder);
                 // A bare name is taken relative to the folder shown, so the result is the full
                 // path of "chosen".
                 typeFileName(*d, "chosen");
                 static_cast<QDialog*>(d)->accept();
             }
         },
         [&] { return chooseFolder(nullptr, "Folder", folder).value_or("<none>"); }, chosen},
        {"folder, nothing typed: the one shown",
         [&](QWidget& w) {
             if (auto* d = fileDialog(w))
                 static_cast<QDialog*>(d)->accept();
         },
         [&] { return chooseFolder(nullptr, "Folder", folder).value_or("<none>"); }, folder},
        {"colour",
         [](QWidget& w) {
             auto* d = qobject_cast<QColorDialog*>(&w);
             ASSERT_NE(d, nullptr);
             EXPECT_EQ(d->currentColor(), QColor(1, 2, 3));
             // Differs from the starting colour, so returning the initial value would fail. In hex
             // 200, 100 and 50 are c8, 64 and 32, hence the expected name.
             d->setCurrentColor(QColor(200, 100, 50));
             static_cast<QDialog*>(d)->accept();
         },
         [] { return chooseColour(nullptr, "Colour", QColor(1, 2, 3)).value_or(QColor()).name(); }, "#c86432"},
        {"colour, cancelled",
         [](QWidget& w) {
             if (auto* d = qobject_cast<QDialog*>(&w))
                 d->reject();
         },
         [] {
             const auto c = chooseColour(nullptr, "Colour", QColor(1, 2, 3));
             return c ? c->name() : QString("<none>");
         },
         "<none>"},
        {"font",
         [](QWidget& w) {
             auto* d = qobject_cast<QFontDialog*>(&w);
             ASSERT_NE(d, nullptr);
             // Only the point size is compared, 17 against the initial 9, so the outcome does not
             // depend on which font families are installed.
             QFont f("DejaVu Serif");
             f.setPointSize(17);
             d->setCurrentFont(f);
             static_cast<QDialog*>(d)->accept();
         },
         [] {
             const auto f = chooseFont(nullptr, "Font", QFont("DejaVu Sans Mono", 9));
             return f ? QString::number(f->pointSize()) : QString("<none>");
         },
         "17"},
        {"font, cancelled",
         [](QWidget& w) {
             if (auto* d = qobject_cast<QDialog*>(&w))
                 d->reject();
         },
         [] { return chooseFont(nullptr, "Font", QFont()) ? QString("chosen") : QString("<none>"); }, "<none>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new one for each row, because a ModalUser acts only once and its watchdog should start
        // afresh.
        ModalUser user(c.user);
        // Converted to std::string so that a mismatch is printed as readable text.
        EXPECT_EQ(c.ask().toStdString(), c.expected.toStdString());
        EXPECT_TRUE(user.acted());
    }
}

TEST(PresenterDialogs, AReadyMadeDialogRunsModalAndReportsAcceptance)
{
    for (bool accept : {true, false}) {
        QDialog dialog;
        dialog.setObjectName("Settings");
        ModalUser user([&](QWidget& modal) {
            EXPECT_EQ(&modal, &dialog);
            accept ? dialog.accept() : dialog.reject();
        });
        EXPECT_EQ(showDialog(dialog), accept);
    }
}

}  // namespace

TEST(PresenterDialogs, AScriptCanLeaveOnePromptToTheUserAndAnswerTheRest)
{
    int asked = 0;
    // The script answers prompts for as long as this object lives, which here is the rest of the
    // test.
    ScopedScript script([&](const Prompt& prompt) {
        ++asked;
        // Starts from the default answer and changes only whether the user is asked. The prompt's
        // text for a ready-made dialog is its object name, so "Settings" is shown and "Other" is
        // not.
        Answer answer = defaultAnswer(prompt);
        answer.shownToUser = prompt.kind == PromptKind::Dialog && prompt.text == "Settings";
        return answer;
    });
    for (bool accept : {true, false}) {
        QDialog dialog;
        dialog.setObjectName("Settings");
        ModalUser user([&](QWidget& modal) {
            EXPECT_EQ(&modal, &dialog);
            accept ? dialog.accept() : dialog.reject();
        });
        EXPECT_EQ(showDialog(dialog), accept) << "the user's answer, not the script's Cancel";
        EXPECT_TRUE(user.acted());
    }
    // No ModalUser here: this dialog must be answered without being shown, as nothing would be
    // there to close it.
    QDialog other;
    other.setObjectName("Other");
    EXPECT_FALSE(showDialog(other)) << "the script answers every other dialog with its default";
    EXPECT_EQ(question(nullptr, "Go on?", "Question"), Button::Yes) << "and every message";
    // Two rounds of Settings, one Other and one question make 4: the script is consulted even for
    // the prompts it leaves to the user.
    EXPECT_EQ(asked, 4);
}

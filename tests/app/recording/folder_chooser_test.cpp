// The recording-folder chooser, its new-folder dialog and the file-move
// notice, on the offscreen platform. The chooser is opened the way the
// camera-file dialogs open it: ChosenFolder set, the form got by name and
// shown through the presenter, the result read from the session. The
// script stands for the user: on the chooser's and the new-folder dialog's
// prompts it works their controls, and it answers the folder browser and
// the numbered messages.

#include "app/core/forms.h"
#include "app/core/session_state.h"
#include "app/core/ui_text.h"
#include "app/recording/folder_list.h"
#include "app/recording/frmWork_ChoiceDir.h"
#include "app/recording/frmWork_MakeNewDir.h"
#include "app/workforms/workforms.h"
#include "app_core_fixture.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <map>

#include <unistd.h>

namespace apptest {
namespace {

using app::recording::frmWork_ChoiceDir;
using app::recording::frmWork_MakeNewDir;
using platform::presenter::PromptKind;

// One string serves two lookups: the form registry's get, loaded and unload, and the key in
// onDialog, which is matched against the text of a dialog prompt. Both must keep matching, or the
// script would not find its handler.
const QString kChooser = QStringLiteral("frmWork_ChoiceDir");
const QString kNewFolder = QStringLiteral("frmWork_MakeNewDir");

// Expected folders are compared as exact strings, so a result with a trailing separator differs
// from the one made here: recA / "sub" gives a text ending in "rec A/sub".
QString path(const fs::path& p)
{
    return QString::fromStdString(p.string());
}

// Expected captions and messages are looked up by section and key rather than written out, so a
// change of wording in the text file does not break the tests.
QString text(const char* section, const char* key)
{
    return app::core::GetLangText(QLatin1String(section), QLatin1String(key));
}

// Keeps the row order of the list, so comparing with {"..", "sub"} checks the order as well as the
// contents.
QStringList entries(const app::recording::FolderList* list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items.append(list->item(i)->text());
    return items;
}

// Deletes the forms unloaded so far.
void deleteUnloaded()
{
    // Qt carries out deleteLater() from an event loop, and a test body runs outside one, so the
    // deferred deletions are delivered by hand. The null receiver means objects of whatever kind
    // are covered.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Names of plain files are included too, so a before-and-after comparison also notices a stray
// file. The iterator's order is unspecified, hence the sort.
QStringList foldersIn(const fs::path& folder)
{
    QStringList names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.append(QString::fromStdString(entry.path().filename().string()));
    names.sort();
    return names;
}

// Folder permission checks answer for an ordinary user while it lives: the
// super-user lists every folder, whatever its mode. The checks go by the
// real user, so only the real user changes; files are still opened as the
// effective one.
class ChecksAsOrdinaryUser {
public:
    // Only a super-user process changes anything. The value -1 leaves the effective and saved ids
    // as they are, which is what later lets the destructor set the real id back to 0.
    ChecksAsOrdinaryUser()
    {
        if (::geteuid() == 0)
            swapped_ = ::setresuid(65534, static_cast<uid_t>(-1), static_cast<uid_t>(-1)) == 0;
    }
    // Does nothing unless the constructor's change succeeded, so under an ordinary user the object
    // has no effect at either end.
    ~ChecksAsOrdinaryUser()
    {
        if (swapped_)
            (void)::setresuid(0, static_cast<uid_t>(-1), static_cast<uid_t>(-1));
    }
    // A copy would put the real user back when it died, while the first object was still meant to
    // hold the change.
    ChecksAsOrdinaryUser(const ChecksAsOrdinaryUser&) = delete;
    ChecksAsOrdinaryUser& operator=(const ChecksAsOrdinaryUser&) = delete;

private:
    // Stays false both for an ordinary user and when setresuid failed; in either case there is
    // nothing to put back.
    bool swapped_ = false;
};

// Each dialog the presenter shows reaches actFirst, which runs the handler stored in onDialog
// under the dialog's name. Handlers can nest: the chooser's handler calls makeFolder, which stores
// a second one for the new-folder dialog. Tests therefore drive forms from inside openChooser and
// check the session after it returns.
class FolderChooser : public AppCoreTest {
protected:
    // The base class is constructed first, so dir is already set when these paths are built from
    // it. The folders themselves exist only after SetUp.
    fs::path work = dir / "work";  // the program's current folder
    fs::path recA = dir / "rec A";
    fs::path closed = dir / "closed";  // a folder only its owner may list
    // What the script does when a dialog of that name is shown; its answer
    // closes the prompt.
    std::map<QString, std::function<Answer()>> onDialog;

    void SetUp() override
    {
        AppCoreTest::SetUp();
        app::core::session().LocalizeFile = deliveredUiTextFile();
        fs::create_directories(work);
        fs::create_directories(recA / "sub");
        fs::create_directories(closed);
        fs::permissions(closed, fs::perms::owner_all);
        // The chooser falls back to the current folder when its start folder cannot be used. This
        // one is empty, so such a listing holds just "..". The setting belongs to the whole
        // process.
        fs::current_path(work);
        app::recording::registerFolderForms();
        // Returning nullopt passes the prompt on, so messages and the folder browser are not
        // answered here. A handler may add or erase another dialog's entry while it runs, because
        // std::map leaves the remaining entries in place.
        actFirst = [this](const Prompt& prompt) -> std::optional<Answer> {
            if (prompt.kind == PromptKind::Dialog && onDialog.count(prompt.text))
                return onDialog.at(prompt.text)();
            return std::nullopt;
        };
    }

    // The numbers of the chooser's messages shown (0 for another prompt).
    std::vector<int> messages() const
    {
        // Prompts of other kinds are skipped, while a message with an unexpected text is kept as
        // 0. Message 302 followed by an unknown one gives {302, 0}, so a surprise message fails
        // the comparison instead of vanishing.
        std::vector<int> numbers;
        for (const Prompt& prompt : prompts) {
            if (prompt.kind != PromptKind::Message)
                continue;
            int number = 0;
            for (const int n : {302, 304})
                if (prompt.text == text("MSG_CRITICAL", std::to_string(n).c_str()))
                    number = n;
            numbers.push_back(number);
        }
        return numbers;
    }

    // Gives null once the chooser is unloaded; the tests use that to see that it has closed.
    static frmWork_ChoiceDir* chooser() { return app::core::forms::loaded<frmWork_ChoiceDir>(kChooser); }
    static frmWork_MakeNewDir* newFolderDialog()
    {
        return app::core::forms::loaded<frmWork_MakeNewDir>(kNewFolder);
    }

    // Opens the chooser as a camera-file dialog does, with `user` working
    // it while it is shown; true when the presenter reports it accepted.
    bool openChooser(const QString& start, const std::function<Answer(frmWork_ChoiceDir&)>& user)
    {
        // The start folder has to be in the session before the form is got, because the form
        // already lists it when get returns.
        app::core::session().ChosenFolder = start;
        auto* form = qobject_cast<QDialog*>(app::core::forms::get(kChooser));
        EXPECT_NE(form, nullptr);
        if (!form)
            return false;
        // The handler holds user by reference, which is enough because showDialog runs it before
        // this method returns. The next opening replaces the entry.
        onDialog[kChooser] = [&user] { return user(*chooser()); };
        return platform::presenter::showDialog(*form);
    }

    // Presses the make-folder button with `user` working the new-folder
    // dialog each time it is shown.
    void makeFolder(frmWork_ChoiceDir& form, const std::function<Answer(frmWork_MakeNewDir&)>& user)
    {
        // A refused name shows the dialog again within the same click, so one handler has to serve
        // several showings and keep its own count of turns where that matters.
        onDialog[kNewFolder] = [&user] { return user(*newFolderDialog()); };
        form.cmdMakeDir->click();
        // click() returns only after its handlers have run, so the dialog is finished with by now.
        // Without the entry, a new-folder dialog shown at another moment would not be answered by
        // this user.
        onDialog.erase(kNewFolder);
    }

    static QString shown(const frmWork_ChoiceDir& form) { return form.txtCurrentDir->toPlainText(); }
};

// The forms are got but not shown, so the checks see the state that opening alone produces. For a
// missing start folder the list and the box differ on purpose: the list shows the current folder
// while the box keeps the text it was given.
TEST_F(FolderChooser, OpensOnTheStartFolderWithItsVolumeAndTheCaptions)
{
    struct Case {
        const char* what;
        QString start;
        QString listed;
        QString box;
        QStringList entries;  // empty: not compared
    };
    const QString current = path(work);
    const Case cases[] = {
        {"an existing folder", path(recA), path(recA), path(recA), {"..", "sub"}},
        {"the same with a trailing separator", path(recA) + "/", path(recA), path(recA), {"..", "sub"}},
        {"a missing folder lists the current one; the box keeps the text", path(dir / "missing"), current,
         path(dir / "missing"), {".."}},
        {"an empty start folder", "", current, "", {".."}},
        {"a file is no folder", path(dir / "file.txt"), current, path(dir / "file.txt"), {".."}},
        {"the root of the file system", "/", "/", "/", {}},
    };
    // The table holds only the path, so writing the file here, before the loop, is early enough.
    kdtest::writeFile(dir / "file.txt", "x");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A stale result of an earlier use never leaks into this one.
        app::core::session().FolderDlgCancelled = true;
        app::core::session().ChosenFolder = c.start;
        auto* form = app::core::forms::get<frmWork_ChoiceDir>(kChooser);
        ASSERT_NE(form, nullptr);
        EXPECT_FALSE(app::core::session().FolderDlgCancelled);
        EXPECT_EQ(form->dirRec->path(), c.listed);
        EXPECT_EQ(shown(*form), c.box);
        // An empty list in the table means the contents depend on the machine, as for "/". There
        // the check is only that no ".." entry is offered, since the root has no parent.
        if (!c.entries.isEmpty())
            EXPECT_EQ(entries(form->dirRec), c.entries);
        else
            EXPECT_FALSE(entries(form->dirRec).contains(".."));
        // The volume follows the folder listed, not the text in the box: for a missing start
        // folder it is the volume of the current folder.
        EXPECT_EQ(form->drvRec->currentText(), app::recording::mountOf(c.listed));
        EXPECT_TRUE(form->isModal());
        // Unloading makes the next get build a new form that reads the next case's start folder;
        // otherwise the loaded one would be handed out again.
        app::core::forms::unload(kChooser);
        deleteUnloaded();
    }

    auto* form = app::core::forms::get<frmWork_ChoiceDir>(kChooser);
    ASSERT_NE(form, nullptr);
    const std::vector<std::pair<QString, QString>> captions = {
        {form->windowTitle(), text("WORK_CHOICEDIR_A", "1")},
        {form->lblLabel_CurrentDir->text(), text("WORK_CHOICEDIR_A", "2")},
        {form->lblLabel_Dir->text(), text("WORK_CHOICEDIR_A", "3")},
        {form->lblLabel_Drv->text(), text("WORK_CHOICEDIR_A", "4")},
        {form->cmdMakeDir->text(), text("WORK_CHOICEDIR_A", "5")},
        {form->cmdNetwork->text(), text("BUTTON_A", "10")},
        {form->cmdOk->text(), text("BUTTON_A", "1")},
        {form->cmdCancel->text(), text("BUTTON_A", "2")},
    };
    for (const auto& [caption, expected] : captions) {
        // Without this check a missing text would pass unnoticed, as an empty caption equals an
        // empty expected text.
        EXPECT_FALSE(expected.isEmpty());
        EXPECT_EQ(caption, expected);
    }
    EXPECT_TRUE(form->cmdOk->isDefault());
}

// Every case first moves the list to "sub", so the folder shown differs from the caller's. OK must
// then return "rec A/sub", and the other ways out must leave "rec A".
TEST_F(FolderChooser, OkReturnsTheShownFolderAndEveryOtherWayOutLeavesTheCallersFolder)
{
    struct Case {
        const char* what;
        std::function<void(frmWork_ChoiceDir&)> close;
        bool accepted;
        bool cancelled;
        bool chosen;  // ChosenFolder is the folder shown
    };
    const Case cases[] = {
        {"OK", [](frmWork_ChoiceDir& f) { f.cmdOk->click(); }, true, false, true},
        {"Enter presses OK",
         [](frmWork_ChoiceDir& f) {
             f.show();
             QTest::keyClick(&f, Qt::Key_Return);
         },
         true, false, true},
        {"Cancel", [](frmWork_ChoiceDir& f) { f.cmdCancel->click(); }, false, true, false},
        {"Esc",
         [](frmWork_ChoiceDir& f) {
             f.show();
             QTest::keyClick(&f, Qt::Key_Escape);
         },
         false, true, false},
        {"the close box",
         [](frmWork_ChoiceDir& f) {
             f.show();
             f.close();
         },
         false, true, false},
        {"closed by code: the flag of the opening stays",
         [](frmWork_ChoiceDir&) { app::core::forms::unload(kChooser); }, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app::core::SessionState& s = app::core::session();
        // Starts from the opposite of the expected flag, so a flag that nobody wrote fails the
        // case. When closed by code, the flag goes in as true and the opening itself must turn it
        // to false.
        s.FolderDlgCancelled = !c.cancelled;
        const bool accepted = openChooser(path(recA), [&](frmWork_ChoiceDir& form) {
            // The user moves into a subfolder: the box follows the list.
            form.dirRec->setPath(path(recA / "sub"));
            EXPECT_EQ(shown(form), path(recA / "sub"));
            c.close(form);
            // The form may already be unloaded here, but its deletion waits for deleteUnloaded(),
            // so its result can still be read. The answer passes on the outcome the form reached
            // by itself.
            return Answer{form.result() == QDialog::Accepted ? Button::Ok : Button::Cancel, {}};
        });
        EXPECT_EQ(accepted, c.accepted);
        EXPECT_EQ(s.FolderDlgCancelled, c.cancelled);
        EXPECT_EQ(s.ChosenFolder, c.chosen ? path(recA / "sub") : path(recA));
        EXPECT_EQ(chooser(), nullptr) << "the chooser unloads itself; the next opening starts afresh";
        EXPECT_TRUE(messages().empty());
        deleteUnloaded();
    }
}

// OK is judged by the folder in the box, not by the list. With the start folder "missing", the
// list shows the current folder, which can be listed, and yet OK is refused with message 302 and
// ChosenFolder keeps the caller's text.
TEST_F(FolderChooser, OkWithAFolderThatCannotBeListedShowsMessage302AndReturnsNothing)
{
    struct Case {
        const char* what;
        QString start;
        std::function<void()> before;  // runs while the chooser is open
        // Removing the permissions stops an ordinary owner, but not the super-user; the changed
        // real user covers that second case, so the test holds whoever runs it.
        bool checksAsUser = false;
    };
    const fs::path gone = dir / "gone";
    fs::create_directories(gone);
    const Case cases[] = {
        {"a missing start folder", path(dir / "missing"), [] {}},
        {"an empty start folder", "", [] {}},
        {"the folder was removed while the chooser was open", path(gone), [&] { fs::remove(gone); }},
        {"a folder the user may not list", path(closed),
         [&] { fs::permissions(closed, fs::perms::none); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompts.clear();
        app::core::SessionState& s = app::core::session();
        // The refusal must happen within a single showing. A count of 2 would mean the chooser had
        // closed and been shown again instead of staying open.
        int shownTimes = 0;
        const bool accepted = openChooser(c.start, [&](frmWork_ChoiceDir& form) {
            if (++shownTimes == 1) {
                c.before();
                const QString listed = form.dirRec->path();
                {
                    // The optional makes the change of user conditional, and the inner block ends
                    // it straight after the click, before the checks and the clean-up run.
                    std::optional<ChecksAsOrdinaryUser> user;
                    if (c.checksAsUser)
                        user.emplace();
                    form.cmdOk->click();
                }
                EXPECT_EQ(messages(), std::vector<int>{302});
                EXPECT_EQ(chooser(), &form) << "the chooser stays open";
                EXPECT_EQ(form.dirRec->path(), listed);
                EXPECT_EQ(s.ChosenFolder, c.start);
            }
            form.cmdCancel->click();
            return Answer{Button::Cancel, {}};
        });
        // Runs for each case, whether or not it took the permissions away, so the next one starts
        // from the same mode.
        fs::permissions(closed, fs::perms::owner_all);
        EXPECT_FALSE(accepted);
        EXPECT_EQ(shownTimes, 1);
        EXPECT_TRUE(s.FolderDlgCancelled);
        EXPECT_EQ(s.ChosenFolder, c.start);
        deleteUnloaded();
    }
}

// Typing goes through the box's filter one key at a time. The second case types twelve letters
// with eleven blocked characters between them and must leave "abcdefghijkl"; seventy letters must
// stop at 64.
TEST_F(FolderChooser, NewFolderNamesDropTheBlockedCharactersAsTheyAreTypedAndTheFolderIsMadeAndListed)
{
    struct Case {
        const char* what;
        QString typed;
        QString name;  // what reaches the box
    };
    const Case cases[] = {
        {"a plain name with a blank", "Rec 2026", "Rec 2026"},
        {"the eleven blocked characters", "a/b\\c:d,e;f*g?h\"i<j>k|l", "abcdefghijkl"},
        {"only blocked characters give an empty box", "/\\:,;*?\"<>|", ""},
        {"at most 64 characters", QString(70, QLatin1Char('x')), QString(64, QLatin1Char('x'))},
        {"other punctuation passes", "cam-1_(old).v2", "cam-1_(old).v2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app::core::SessionState& s = app::core::session();
        const QStringList before = foldersIn(recA);
        const bool accepted = openChooser(path(recA), [&](frmWork_ChoiceDir& form) {
            makeFolder(form, [&](frmWork_MakeNewDir& dialog) {
                EXPECT_TRUE(dialog.txtName->text().isEmpty()) << "each make-folder click starts afresh";
                EXPECT_EQ(dialog.windowTitle(), text("WORK_MAKENEWDIR_A", "1"));
                EXPECT_EQ(dialog.lblLabel_ChoiceFile->text(), text("WORK_MAKENEWDIR_A", "2"));
                // Real key events are needed here: text put in with insert() keeps blocked
                // characters, as the test of pasted names shows.
                QTest::keyClicks(dialog.txtName, c.typed);
                EXPECT_EQ(dialog.txtName->text(), c.name);
                dialog.cmdOk->click();
                return Answer{Button::Ok, {}};
            });
            form.cmdOk->click();
            return Answer{Button::Ok, {}};
        });
        EXPECT_TRUE(accepted);
        EXPECT_FALSE(s.FolderDlgCancelled);
        const fs::path made = recA / c.name.toStdString();
        // With an empty name no folder is made, and OK returns the parent without a trailing
        // separator.
        EXPECT_EQ(s.ChosenFolder, c.name.isEmpty() ? path(recA) : path(made));
        if (!c.name.isEmpty()) {
            EXPECT_TRUE(fs::is_directory(made));
            // The new folder is taken away first, so the comparison below finds only what was made
            // in addition to it.
            fs::remove(made);
        }
        EXPECT_EQ(foldersIn(recA), before);
        EXPECT_TRUE(messages().empty());
        deleteUnloaded();
    }
}

// Pasted text bypasses the filter for typing, so the name has to be checked again on acceptance.
// The cases follow that check through its outcomes: asked again, cancelled, made, or failed with
// message 302.
TEST_F(FolderChooser, NewFolderPastedNamesCancelRootsAndFoldersThatCannotBeMade)
{
    const fs::path readOnly = dir / "read only";
    fs::create_directories(readOnly);
    struct Case {
        const char* what;
        QString listed;
        // Used up in order. In the first case "..\..\x" and "a/b" are both refused, so the dialog
        // appears a third time, and cancel ends it with the turn count at 3.
        std::vector<std::function<Answer(frmWork_MakeNewDir&)>> turns;  // one per showing of the dialog
        QString listedAfter;
        QString newDir;              // the chooser's NewDir afterwards
        bool cancelled;
        std::vector<int> messages;
    };
    const auto paste = [](const QString& name) {
        return [name](frmWork_MakeNewDir& d) {
            d.txtName->insert(name);
            EXPECT_EQ(d.txtName->text(), name) << "a pasted name keeps what it holds";
            return Answer{Button::Ok, {}};
        };
    };
    // A valid name is filled in before cancelling, so a Cancel that was ignored would leave a
    // folder behind and fail the comparison of recA.
    const auto cancel = [](frmWork_MakeNewDir& d) {
        d.txtName->insert(QStringLiteral("never"));
        return Answer{Button::Cancel, {}};
    };
    const auto esc = [](frmWork_MakeNewDir& d) {
        d.show();
        QTest::keyClick(&d, Qt::Key_Escape);
        return Answer{Button::Cancel, {}};
    };
    const auto closeBox = [](frmWork_MakeNewDir& d) {
        d.show();
        d.close();
        return Answer{Button::Cancel, {}};
    };
    std::vector<Case> cases = {
        {"a pasted name with a separator is refused and asked again", path(recA),
         {paste("..\\..\\x"), paste("a/b"), cancel}, path(recA), "", true, {}},
        {"after a refused name a good one is made", path(recA), {paste("x:y"), paste("fresh")},
         path(recA / "fresh"), path(recA / "fresh"), false, {}},
        {"Cancel leaves the chooser as it was", path(recA), {cancel}, path(recA), "", true, {}},
        {"Esc likewise", path(recA), {esc}, path(recA), "", true, {}},
        {"the close box likewise", path(recA), {closeBox}, path(recA), "", true, {}},
        {"an empty name makes nothing and keeps the list", path(recA), {paste("")}, path(recA),
         path(recA) + "/", false, {}},
        {"in the root folder the name follows one separator", "/", {paste("tmp")}, "/tmp", "/tmp", false, {}},
        {"a folder that cannot be made keeps the list and says so", "/proc", {paste("kd-m5u-test")}, "/proc",
         "/proc/kd-m5u-test", false, {302}},
    };
    // Read and execute rights still let the folder be listed, so the chooser opens on it, and only
    // making the new folder fails.
    if (::geteuid() != 0) {  // the super-user writes into any folder
        fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
        cases.push_back({"a parent without write permission", path(readOnly), {paste("new")}, path(readOnly),
                         path(readOnly / "new"), false, {302}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompts.clear();
        app::core::SessionState& s = app::core::session();
        const QStringList before = foldersIn(recA);
        std::size_t turn = 0;
        openChooser(c.listed, [&](frmWork_ChoiceDir& form) {
            makeFolder(form, [&](frmWork_MakeNewDir& dialog) {
                EXPECT_LT(turn, c.turns.size());
                // EXPECT_LT does not stop the test, so an extra showing is answered with Cancel.
                // This avoids reading past the end of turns and ends the asking.
                return turn < c.turns.size() ? c.turns[turn++](dialog) : Answer{Button::Cancel, {}};
            });
            EXPECT_EQ(turn, c.turns.size());
            EXPECT_EQ(newFolderDialog(), nullptr);
            // Checked while the chooser is still open, where the flag tells how the new-folder
            // dialog ended. The chooser's own Cancel below sets it to true in every case.
            EXPECT_EQ(s.FolderDlgCancelled, c.cancelled);
            EXPECT_EQ(form.NewDir(), c.newDir);
            EXPECT_EQ(form.dirRec->path(), c.listedAfter);
            EXPECT_EQ(shown(form), c.listedAfter);
            EXPECT_EQ(messages(), c.messages);
            form.cmdCancel->click();
            return Answer{Button::Cancel, {}};
        });
        // Only a folder made below recA is removed. The added separator keeps recA itself out, and
        // "/tmp" and "/proc" do not match, so the system's folders are left alone.
        if (c.listedAfter.startsWith(path(recA) + "/"))
            fs::remove(c.listedAfter.toStdString());
        EXPECT_EQ(foldersIn(recA), before) << "nothing else was made";
        EXPECT_TRUE(s.FolderDlgCancelled);
        EXPECT_EQ(s.ChosenFolder, c.listed);
        deleteUnloaded();
    }
    fs::permissions(readOnly, fs::perms::owner_all);
}

// The box keeps the browser's answer as given, so "share/" stays in it while the list holds the
// path without the separator, and OK returns the text with it. After a refusal with 304, list and
// box both still show recA, and OK returns that.
TEST_F(FolderChooser, NetworkPicksAnyListableFolderAndMessage304RefusesTheOthers)
{
    const fs::path far = dir / "mnt" / "share";
    fs::create_directories(far);
    struct Case {
        const char* what;
        std::optional<Answer> browser;  // nullopt: the folder browser is cancelled
        bool checksAsUser;
        QString listed;
        QString box;
        std::vector<int> messages;
    };
    const Case cases[] = {
        {"a folder is listed and shown as chosen", Answer{Button::Ok, path(far) + "/"}, false, path(far),
         path(far) + "/", {}},
        {"the browser cancelled changes nothing", std::nullopt, false, path(recA), path(recA), {}},
        {"a folder that cannot be listed", Answer{Button::Ok, path(closed)}, true, path(recA), path(recA), {304}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompts.clear();
        // The answer has to be queued before the chooser opens, since the network button asks for
        // it in the middle of the click.
        answers.push_back(c.browser.value_or(Answer{Button::Cancel, {}}));
        if (c.checksAsUser)
            fs::permissions(closed, fs::perms::none);
        app::core::SessionState& s = app::core::session();
        const bool accepted = openChooser(path(recA), [&](frmWork_ChoiceDir& form) {
            {
                std::optional<ChecksAsOrdinaryUser> user;
                if (c.checksAsUser)
                    user.emplace();
                form.cmdNetwork->click();
            }
            EXPECT_EQ(form.dirRec->path(), c.listed);
            EXPECT_EQ(shown(form), c.box);
            EXPECT_EQ(form.drvRec->currentText(), app::recording::mountOf(c.listed));
            form.cmdOk->click();
            return Answer{Button::Ok, {}};
        });
        fs::permissions(closed, fs::perms::owner_all);
        // Stops the test here when no prompt came, because front() on an empty vector is
        // undefined.
        ASSERT_FALSE(prompts.empty());
        EXPECT_EQ(prompts.front().kind, PromptKind::Folder);
        EXPECT_EQ(prompts.front().caption, text("DIALOG_A", "5"));
        prompts.erase(prompts.begin());
        EXPECT_EQ(messages(), c.messages);
        EXPECT_TRUE(accepted);
        EXPECT_EQ(s.ChosenFolder, c.box) << "OK returns the folder shown";
        deleteUnloaded();
    }
}

// One form serves all the cases, so their order counts: each starts from the volume and folder the
// one before left. The first two must leave recA listed for the third to show a change.
TEST_F(FolderChooser, AVolumeThatCannotBeListedPutsTheVolumeListBackSilently)
{
    const fs::path other = dir / "other volume";
    fs::create_directories(other);
    app::core::session().ChosenFolder = path(recA);
    auto* form = app::core::forms::get<frmWork_ChoiceDir>(kChooser);
    ASSERT_NE(form, nullptr);
    const QString volume = form->drvRec->currentText();
    ASSERT_FALSE(volume.isEmpty()) << "the volume of the start folder is selected";
    // Entries as the volume list holds them: mount points, one gone.
    form->drvRec->addItem(path(dir / "unplugged"));
    // This is an ordinary folder rather than a mount point, so once it is listed, the selected
    // volume becomes the one that contains it, not the entry picked.
    form->drvRec->addItem(path(other));
    struct Case {
        const char* what;
        QString picked;
        QString listed;
        QString selected;
    };
    const Case cases[] = {
        {"the volume already selected does nothing", volume, path(recA), volume},
        {"a volume that is gone goes back", path(dir / "unplugged"), path(recA), volume},
        {"another volume is listed", path(other), path(other), app::recording::mountOf(path(other))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int index = form->drvRec->findText(c.picked);
        ASSERT_GE(index, 0);
        form->drvRec->setCurrentIndex(index);
        // QComboBox emits activated only when a user picks an entry, not on setCurrentIndex, so
        // the signal is sent by hand after the index is set.
        emit form->drvRec->activated(index);
        EXPECT_EQ(form->dirRec->path(), c.listed);
        EXPECT_EQ(shown(*form), c.listed);
        EXPECT_EQ(form->drvRec->currentText(), c.selected);
    }
    // Covers prompts of every kind, so a message about the volume that is gone would fail here.
    EXPECT_TRUE(prompts.empty());
}

TEST_F(FolderChooser, ShownModallyByTheRealDialogItClosesThroughItsButtons)
{
    // No script: the presenter runs the dialog's own event loop, and the
    // buttons end it.
    platform::presenter::ScopedScript shownForReal({});
    struct Case {
        const char* what;
        std::function<void(frmWork_ChoiceDir&)> press;
        bool accepted;
        bool cancelled;
    };
    const Case cases[] = {
        {"OK", [](frmWork_ChoiceDir& f) { f.cmdOk->click(); }, true, false},
        {"Esc", [](frmWork_ChoiceDir& f) { QTest::keyClick(&f, Qt::Key_Escape); }, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app::core::SessionState& s = app::core::session();
        s.ChosenFolder = path(recA);
        auto* form = app::core::forms::get<frmWork_ChoiceDir>(kChooser);
        ASSERT_NE(form, nullptr);
        form->dirRec->setPath(path(recA / "sub"));
        // Turns null when the form is deleted, so the timers can tell whether there is still a
        // dialog to act on.
        QPointer<frmWork_ChoiceDir> guard(form);
        // showDialog blocks until the dialog closes, so the press has to come from inside its
        // event loop. The timer looks every 10 ms until the dialog is visible.
        QTimer press;
        press.setInterval(10);
        QObject::connect(&press, &QTimer::timeout, [&] {
            if (guard && guard->isVisible()) {
                // Stopped before pressing, so that the button or key is worked only once even if
                // closing takes longer than one interval.
                press.stop();
                c.press(*guard);
            }
        });
        press.start();
        // Should the press never arrive, the test still ends.
        QTimer::singleShot(std::chrono::seconds(60), form, [guard] {
            // The form is also the context of this timer, so deleting the form drops the pending
            // call, and it cannot reach into the next case.
            if (guard)
                guard->done(QDialog::Rejected);
        });
        EXPECT_EQ(platform::presenter::showDialog(*form), c.accepted);
        EXPECT_EQ(s.FolderDlgCancelled, c.cancelled);
        EXPECT_EQ(s.ChosenFolder, c.accepted ? path(recA / "sub") : path(recA));
        EXPECT_EQ(chooser(), nullptr);
        deleteUnloaded();
        EXPECT_TRUE(guard.isNull()) << "the closed chooser is deleted";
    }
}

// In the second case key 1 exists only in the browser's title section. The notice must then show
// empty texts, which proves that the lookup does not fall back to the same key elsewhere.
TEST_F(FolderChooser, TheFileMoveNoticeTakesCaptionAndLabelFromItsOwnSection)
{
    struct Case {
        const char* what;
        std::string uiText;
        QString shown;
    };
    const Case cases[] = {
        {"the notice's text", "[TITLE_BROWSER]\n1=Browser\n[WORK_FILEMOVEMSG_A]\n1=Moving, wait\n", "Moving, wait"},
        {"no text of its own: empty, never another section's", "[TITLE_BROWSER]\n1=Browser\n", ""},
    };
    app::workforms::registerWorkForms();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The text has to be in place before the notice is got, and the unloading at the end of
        // each case makes the next get build it with the new text.
        useUiText(c.uiText);
        QWidget* notice = app::core::forms::get(QStringLiteral("frmWork_FileMoveMsg"));
        ASSERT_NE(notice, nullptr);
        const auto* label = notice->findChild<QLabel*>(QStringLiteral("lblFileMoveMsg"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(notice->windowTitle(), c.shown);
        EXPECT_EQ(label->text(), c.shown);
        app::core::forms::unload(QStringLiteral("frmWork_FileMoveMsg"));
        deleteUnloaded();
    }
}

}  // namespace
}  // namespace apptest

// The presenter with a script installed: every kind of prompt reaches the
// script as a record and its answer becomes the call's result; answers that
// do not fit fall back to the default; the text forms hosts read and print.

#include "platform/presenter/presenter.h"

#include <QDialog>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace platform::presenter;

// A script that keeps every prompt and answers with `next`.
struct Recorder {
    std::vector<Prompt> prompts;
    // Handed back for every prompt while this Recorder is installed, so a test sets it before
    // making the call.
    Answer next;
    // Declared last, so the script goes in after prompts and next are built and is taken out
    // before they are destroyed. The lambda holds this, so a Recorder must stay at the address
    // where it was built.
    ScopedScript scope{[this](const Prompt& p) {
        prompts.push_back(p);
        return next;
    }};
};

std::string str(const QString& s)
{
    return s.toStdString();
}

// Turns a button into text, so that message results fit the same string column as paths, colours
// and fonts in the tables below.
std::string button(Button b)
{
    return buttonName(b);
}

TEST(PresenterScript, EveryKindOfPromptReachesTheScriptAsARecord)
{
    struct Case {
        const char* what;
        // Stored as a function so that building the table asks nothing; the call runs in the loop,
        // once that case's script is installed.
        std::function<std::string()> ask;  // the call's result as text
        // Filled in the order kind, caption, text, buttons, default button, icon, filter.
        // messageBox() and question() take the text before the caption, so the two strings appear
        // swapped between a call and its record.
        Prompt expected;
        Answer answer;
        std::string result;
    };
    const QFont font("DejaVu Sans Mono", 9);
    QFont big("DejaVu Serif");
    // Sized in pixels while the starting font is sized in points. A point-sized QFont reports -1
    // from pixelSize(), so "31 DejaVu Serif" can come from the script's answer but not from the
    // starting font.
    big.setPixelSize(31);
    // The default button is given as an index: 1 in Yes, No, Cancel selects No, while 7 is past
    // the end of three buttons and selects Abort. The message and question cases answer with a
    // button other than the default, so a call that ignored the script would give the wrong
    // result.
    const Case cases[] = {
        {"message box, second button default",
         [] { return button(messageBox(nullptr, "Lost <b>it</b>\n2", "Cap", Buttons::YesNoCancel,
                                       Icon::Exclamation, 1)); },
         {PromptKind::Message, "Cap", "Lost <b>it</b>\n2", {Button::Yes, Button::No, Button::Cancel}, Button::No,
          Icon::Exclamation, {}},
         {Button::Cancel, {}}, "Cancel"},
        {"message box, default index out of range takes the first",
         [] { return button(messageBox(nullptr, "t", "c", Buttons::AbortRetryIgnore, Icon::Critical, 7)); },
         {PromptKind::Message, "c", "t", {Button::Abort, Button::Retry, Button::Ignore}, Button::Abort,
          Icon::Critical, {}},
         {Button::Retry, {}}, "Retry"},
        {"question",
         [] { return button(question(nullptr, "Delete?", "Files")); },
         {PromptKind::Question, "Files", "Delete?", {Button::Yes, Button::No}, Button::Yes, Icon::Question, {}},
         {Button::No, {}}, "No"},
        {"open file",
         [] { return chooseOpenFile(nullptr, "Open", "/tmp/a.rec", "Recordings (*.rec)").value_or("<none>").toStdString(); },
         {PromptKind::OpenFile, "Open", "/tmp/a.rec", {Button::Ok, Button::Cancel}, Button::Ok, Icon::None,
          "Recordings (*.rec)"},
         {Button::Ok, "/tmp/b.rec"}, "/tmp/b.rec"},
        {"save file, starting name kept",
         [] { return chooseSaveFile(nullptr, "Save", "/tmp/s.rec", {}).value_or("<none>").toStdString(); },
         {PromptKind::SaveFile, "Save", "/tmp/s.rec", {Button::Ok, Button::Cancel}, Button::Ok, Icon::None, {}},
         {Button::Ok, {}}, "/tmp/s.rec"},
        {"folder, cancelled",
         [] { return chooseFolder(nullptr, "Folder", "/tmp").value_or("<none>").toStdString(); },
         {PromptKind::Folder, "Folder", "/tmp", {Button::Ok, Button::Cancel}, Button::Ok, Icon::None, {}},
         {Button::Cancel, {}}, "<none>"},
        {"font",
         [&] {
             const auto f = chooseFont(nullptr, "Font", font);
             return f ? std::to_string(f->pixelSize()) + " " + f->family().toStdString() : "<none>";
         },
         {PromptKind::Font, "Font", font.toString(), {Button::Ok, Button::Cancel}, Button::Ok, Icon::None, {}},
         {Button::Ok, big.toString()}, "31 DejaVu Serif"},
        {"colour",
         [] { return chooseColour(nullptr, "Colour", QColor(1, 2, 3)).value_or(QColor()).name().toStdString(); },
         {PromptKind::Colour, "Colour", "#010203", {Button::Ok, Button::Cancel}, Button::Ok, Icon::None, {}},
         {Button::Ok, "#a0b0c0"}, "#a0b0c0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new Recorder for each case starts with no prompts, and its script is gone before the
        // next case installs one.
        Recorder recorder;
        recorder.next = c.answer;
        EXPECT_EQ(c.ask(), c.result);
        // Must stop the test on failure, because prompts[0] is read next. It also catches a call
        // that asks twice.
        ASSERT_EQ(recorder.prompts.size(), 1u);
        const Prompt& p = recorder.prompts[0];
        EXPECT_EQ(p.kind, c.expected.kind);
        EXPECT_EQ(str(p.caption), str(c.expected.caption));
        EXPECT_EQ(str(p.text), str(c.expected.text));
        EXPECT_EQ(p.buttons, c.expected.buttons);
        EXPECT_EQ(p.defaultButton, c.expected.defaultButton);
        EXPECT_EQ(p.icon, c.expected.icon);
        EXPECT_EQ(str(p.filter), str(c.expected.filter));
    }
}

TEST(PresenterScript, ADialogIsNamedByItsObjectNameAndTakesItsResultFromTheScript)
{
    QDialog dialog;
    dialog.setObjectName("AboutBox");
    dialog.setWindowTitle("About");
    // The same dialog is used for both passes, with Ok first. A new QDialog already has the result
    // Rejected, so the Cancel pass proves something only because it has to replace the Accepted
    // left by the first.
    for (const auto& [answer, accepted] : {std::pair{Button::Ok, true}, std::pair{Button::Cancel, false}}) {
        Recorder recorder;
        recorder.next = {answer, {}};
        EXPECT_EQ(showDialog(dialog), accepted);
        EXPECT_EQ(dialog.result(), accepted ? QDialog::Accepted : QDialog::Rejected);
        ASSERT_EQ(recorder.prompts.size(), 1u);
        EXPECT_EQ(recorder.prompts[0].kind, PromptKind::Dialog);
        EXPECT_EQ(str(recorder.prompts[0].caption), "About");
        EXPECT_EQ(str(recorder.prompts[0].text), "AboutBox");
        // A dialog defaults to Cancel, unlike the file, font and colour prompts above, which
        // record Ok.
        EXPECT_EQ(recorder.prompts[0].defaultButton, Button::Cancel);
        EXPECT_FALSE(dialog.isVisible());
    }
}

TEST(PresenterScript, AnAnswerThatDoesNotFitGivesTheDefaultAnswer)
{
    struct Case {
        const char* what;
        std::function<std::string()> ask;
        Answer answer;
        std::string result;
    };
    // Each result is the default for that call: index 1 of Ok, Cancel gives Cancel, and a question
    // gives Yes. Where a value is expected, a bad one falls back to the starting value, so the
    // colour stays #090909. An invalid QColor would print #000000, which tells a kept colour from
    // a call that returned nothing. The open file call has no starting path, so Ok leaves it
    // nothing to return.
    const Case cases[] = {
        {"a button the box does not offer",
         [] { return button(messageBox(nullptr, "t", "c", Buttons::OkCancel, Icon::None, 1)); },
         {Button::Yes, {}}, "Cancel"},
        {"no button at all", [] { return button(question(nullptr, "t", "c")); }, {}, "Yes"},
        {"OK without a value where there is none to keep",
         [] { return chooseOpenFile(nullptr, "c", {}, {}).value_or("<none>").toStdString(); },
         {Button::Ok, {}}, "<none>"},
        {"a colour that is none",
         [] { return chooseColour(nullptr, "c", QColor(9, 9, 9)).value_or(QColor()).name().toStdString(); },
         {Button::Ok, "not-a-colour"}, "#090909"},
        {"a font that is none",
         [] { return chooseFont(nullptr, "c", QFont("DejaVu Sans", 11)).value_or(QFont()).family().toStdString(); },
         {Button::Ok, ","}, "DejaVu Sans"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Recorder recorder;
        recorder.next = c.answer;
        EXPECT_EQ(c.ask(), c.result);
    }
}

TEST(PresenterScript, DefaultAnswersAndTheTextForms)
{
    Prompt box;
    box.kind = PromptKind::Message;
    box.buttons = {Button::Abort, Button::Retry, Button::Ignore};
    box.defaultButton = Button::Retry;
    // Left without text, so there is no path to keep and the default answer is Cancel, even though
    // Ok is offered. The two prompts copied from it add a text; for the save prompt that turns the
    // default into Ok with that path.
    Prompt open;
    open.kind = PromptKind::OpenFile;
    open.buttons = {Button::Ok, Button::Cancel};
    Prompt save = open;
    save.kind = PromptKind::SaveFile;
    save.text = "/tmp/x.rec";
    Prompt colour = open;
    colour.kind = PromptKind::Colour;
    colour.text = "#102030";

    EXPECT_EQ(defaultAnswer(box), (Answer{Button::Retry, {}}));
    EXPECT_EQ(defaultAnswer(open), (Answer{Button::Cancel, {}}));
    EXPECT_EQ(defaultAnswer(save), (Answer{Button::Ok, "/tmp/x.rec"}));

    struct Case {
        const Prompt* prompt;
        const char* text;
        std::optional<Answer> answer;  // nullopt: does not fit
        // Compared only when the text fits, so the rows with nullopt leave it empty.
        const char* printed;           // answerText of the answer
    };
    // Button names match in any letter case, and a name counts only if the prompt offers it. Other
    // text becomes the value of an Ok answer when the kind takes one, as with "/tmp/my file.rec",
    // but "Yes" is refused rather than taken for a path. Plain "OK" on the save prompt gives an
    // answer with no value, and answerText() then prints the kept path "/tmp/x.rec". "#ff00" has
    // four digits, which is no colour form QColor reads.
    const Case cases[] = {
        {&box, "ignore", Answer{Button::Ignore, {}}, "Ignore"},
        {&box, "RETRY", Answer{Button::Retry, {}}, "Retry"},
        {&box, "OK", std::nullopt, ""},
        {&box, "/tmp/file", std::nullopt, ""},
        {&open, "Cancel", Answer{Button::Cancel, {}}, "Cancel"},
        {&open, "/tmp/my file.rec", Answer{Button::Ok, "/tmp/my file.rec"}, "/tmp/my file.rec"},
        {&open, "ok", std::nullopt, ""},  // nothing to keep
        {&open, "Yes", std::nullopt, ""},
        {&save, "OK", Answer{Button::Ok, {}}, "/tmp/x.rec"},
        {&colour, "#ff0000", Answer{Button::Ok, "#ff0000"}, "#ff0000"},
        {&colour, "#ff00", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QString why;
        // why has to be filled whenever no answer comes back, since it is the reason a host can
        // show.
        const std::optional<Answer> answer = answerFromText(*c.prompt, c.text, &why);
        EXPECT_EQ(answer, c.answer);
        if (answer)
            EXPECT_EQ(str(answerText(*c.prompt, *answer)), c.printed);
        else
            EXPECT_FALSE(why.isEmpty());
    }
}

TEST(PresenterScript, ScopedScriptsNestAndPutBackTheOneBefore)
{
    std::vector<std::string> heard;
    auto named = [&](std::string name, Button b) {
        // name and b are copied because they are parameters of named() and end when it returns;
        // heard outlives both scripts and is shared by reference.
        return [&heard, name, b](const Prompt&) {
            heard.push_back(name);
            return Answer{b, {}};
        };
    };
    {
        // While inner is installed it alone hears the prompt; outer is not called as well. When
        // inner's scope ends, the next box reaches outer again, which gives the order inner,
        // outer.
        ScopedScript outer(named("outer", Button::Ok));
        {
            ScopedScript inner(named("inner", Button::Cancel));
            EXPECT_EQ(messageBox(nullptr, "t", "c", Buttons::OkCancel), Button::Cancel);
        }
        EXPECT_EQ(messageBox(nullptr, "t", "c", Buttons::OkCancel), Button::Ok);
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"inner", "outer"}));
    // Once outer is gone too, the result of setScript() tests false, which shows that the state
    // before the first script was put back.
    EXPECT_FALSE(setScript({})) << "no script is left installed";
}

TEST(PresenterScript, APromptOffTheGuiThreadTakesTheDefaultWithoutAsking)
{
    Recorder recorder;
    // Ok differs from the default, Cancel at index 1, so a worker that did reach the script would
    // show in got.
    recorder.next = {Button::Ok, {}};
    Button got = Button::None;
    // Starts with a value, so an empty result afterwards must have come from chooseOpenFile().
    std::optional<QString> file = QString("unset");
    std::thread worker([&] {
        got = messageBox(nullptr, "t", "c", Buttons::OkCancel, Icon::None, 1);
        file = chooseOpenFile(nullptr, "c", {}, {});
    });
    // got and file are written by the worker without a lock; joining first is what makes reading
    // them here well defined.
    worker.join();
    EXPECT_EQ(got, Button::Cancel);
    EXPECT_FALSE(file);
    EXPECT_TRUE(recorder.prompts.empty());
}

}  // namespace

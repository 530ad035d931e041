// The interpreter answers a control's prompts: each prompt prints with its
// answer, queued answers are taken in order, a prompt without one takes its
// default button, and an answer that does not fit is an error of the line
// that raised the prompt.

#include "platform/automation/dispatch.h"
#include "platform/presenter/presenter.h"
#include "script_host.h"

#include <gtest/gtest.h>

#include <span>
#include <sstream>
#include <string>
#include <vector>

namespace axhost {
namespace {

namespace presenter = platform::presenter;
using platform::automation::bindTo;
using platform::automation::DispatchTable;
using platform::automation::Variant;
using platform::automation::VarType;

// A control whose methods raise prompts through the presenter.
class PromptingControl : public platform::automation::AutomationObject {
public:
    // The table is built on the first call and shared by all objects of the class. That works
    // because the handlers capture nothing: they get the object and the arguments passed in.
    const DispatchTable& dispatchTable() const override
    {
        static const DispatchTable table = [] {
            DispatchTable t;
            using Args = std::span<Variant>;
            // Ask(Text, Buttons, Default) -> the number of the button pressed.
            t.addMethod(1, "Ask", {{"Text", VarType::String}, {"Buttons", VarType::I2}, {"Default", VarType::I2}},
                        VarType::I2, bindTo<PromptingControl>([](PromptingControl&, Args a) {
                            // The script passes the button set and the default as plain numbers,
                            // and the pressed button goes back as one: OK is 1, Retry 4, Ignore 5
                            // and No 7 in the tests below.
                            const auto button = presenter::messageBox(
                                nullptr, QString::fromStdString(a[0].asString()), "Ask",
                                static_cast<presenter::Buttons>(a[1].asI2()), presenter::Icon::Exclamation,
                                a[2].asI2());
                            return Variant(static_cast<std::int16_t>(button));
                        }));
            // OpenFile(Start) -> the chosen file, "" when cancelled.
            t.addMethod(2, "OpenFile", {{"Start", VarType::String}}, VarType::String,
                        bindTo<PromptingControl>([](PromptingControl&, Args a) {
                            const auto file = presenter::chooseOpenFile(
                                nullptr, "Open", QString::fromStdString(a[0].asString()), "Recordings (*.rec)");
                            // A cancelled dialog gives no file, which becomes an empty string
                            // because the method's return type is String.
                            return Variant(file.value_or(QString()).toStdString());
                        }));
            // PickColour() -> #rrggbb, "" when cancelled.
            t.addMethod(3, "PickColour", {}, VarType::String, bindTo<PromptingControl>([](PromptingControl&, Args) {
                            // The start colour 1, 2, 3 is what the prompt shows as "#010203" and
                            // what comes back when no answer is queued.
                            const auto colour = presenter::chooseColour(nullptr, "Colour", QColor(1, 2, 3));
                            return Variant(colour ? colour->name().toStdString() : std::string());
                        }));
            return t;
        }();
        return table;
    }
};

// Building the host is enough to route the presenter's prompts to it; the tests make no further
// call for that. Its callback collects prompt lines and results in one vector, so their order can
// be compared.
class ScriptPromptsTest : public ::testing::Test {
protected:
    PromptingControl control;
    std::vector<std::string> out;
    ScriptHost host{control, [this](const std::string& line) { out.push_back(line); }};

    bool run(const std::string& script)
    {
        std::istringstream in(script);
        return host.run(in);
    }
};

TEST_F(ScriptPromptsTest, QueuedAnswersAreTakenInOrderThenTheDefaults)
{
    // Three answers are queued by two commands, and the first three prompts use them up; a
    // button's name matches in lower case too. The default index counts from zero, so 2 in Abort
    // Retry Ignore is Ignore. A file prompt without an answer takes its start file, or Cancel when
    // that is empty, and a colour prompt keeps its start colour.
    ASSERT_TRUE(run("answer no \"/tmp/a b.rec\"\n"
                    "answer Retry\n"
                    "call Ask \"Sure?\\nReally\" 3 1\n"  // Yes No Cancel, No default
                    "call OpenFile \"\"\n"
                    "call Ask \"Again\" 5 0\n"           // Retry Cancel
                    "call Ask \"Once more\" 2 2\n"       // Abort Retry Ignore, Ignore default
                    "call OpenFile /tmp/start.rec\n"
                    "call OpenFile \"\"\n"
                    "call PickColour\n"));
    EXPECT_EQ(out, (std::vector<std::string>{
                       "prompt: message \"Ask\" \"Sure?\\nReally\" -> No",
                       "Ask -> 7 (I2)",
                       "prompt: open-file \"Open\" \"\" -> \"/tmp/a b.rec\"",
                       "OpenFile -> \"/tmp/a b.rec\" (String)",
                       "prompt: message \"Ask\" \"Again\" -> Retry",
                       "Ask -> 4 (I2)",
                       "prompt: message \"Ask\" \"Once more\" -> Ignore",
                       "Ask -> 5 (I2)",
                       "prompt: open-file \"Open\" \"/tmp/start.rec\" -> \"/tmp/start.rec\"",
                       "OpenFile -> \"/tmp/start.rec\" (String)",
                       "prompt: open-file \"Open\" \"\" -> Cancel",
                       "OpenFile -> \"\" (String)",
                       "prompt: colour \"Colour\" \"#010203\" -> \"#010203\"",
                       "PickColour -> \"#010203\" (String)",
                   }));
}

TEST_F(ScriptPromptsTest, AnAnswerThatDoesNotFitIsAnErrorOfThePromptingLine)
{
    EXPECT_FALSE(run("answer Yes Cancel\n"
                     "call Ask \"OK only\" 0 0\n"
                     "call PickColour\n"
                     "answer chartreuse-ish\n"
                     "call PickColour\n"));
    EXPECT_EQ(out, (std::vector<std::string>{
                       "prompt: message \"Ask\" \"OK only\" -> OK",
                       "error: line 2: answer \"Yes\" does not fit the message \"Ask\": the prompt has no button 'Yes'",
                       "Ask -> 1 (I2)",
                       "prompt: colour \"Colour\" \"#010203\" -> Cancel",
                       "PickColour -> \"\" (String)",
                       "prompt: colour \"Colour\" \"#010203\" -> \"#010203\"",
                       "error: line 5: answer \"chartreuse-ish\" does not fit the colour \"Colour\": "
                       "'chartreuse-ish' names no colour",
                       "PickColour -> \"#010203\" (String)",
                   }));
    EXPECT_TRUE(host.failed());
}

TEST_F(ScriptPromptsTest, AnswerNeedsAReplyAndTheHostLeavesThePresenterAsItFoundIt)
{
    EXPECT_FALSE(run("answer\n"));
    EXPECT_EQ(out, (std::vector<std::string>{"error: line 1: usage: answer <reply>..."}));

    // While the host lives, its script answers; after it, the one before.
    int outerCalls = 0;
    // Installed after the fixture's host, so it answers in that host's place from here on. It
    // counts its calls and otherwise behaves like a prompt without a queued answer.
    presenter::ScopedScript outer([&](const presenter::Prompt& p) {
        ++outerCalls;
        return presenter::defaultAnswer(p);
    });
    {
        // The vector is declared before the host whose callback fills it, so it outlives the host.
        // The inner block matters: the end of inner is what hands the prompts back to outer.
        std::vector<std::string> lines;
        ScriptHost inner(control, [&](const std::string& line) { lines.push_back(line); });
        EXPECT_EQ(presenter::messageBox(nullptr, "t", "c"), presenter::Button::Ok);
        // The call takes the text before the caption, but the printed line has the caption first.
        EXPECT_EQ(lines, (std::vector<std::string>{"prompt: message \"c\" \"t\" -> OK"}));
    }
    // Still 0, because inner answered the prompt alone and did not pass it on.
    EXPECT_EQ(outerCalls, 0);
    presenter::messageBox(nullptr, "t", "c");
    // One call now: with inner gone, the prompt reached outer and not the fixture's host, which
    // was there even earlier.
    EXPECT_EQ(outerCalls, 1);
}

}  // namespace
}  // namespace axhost

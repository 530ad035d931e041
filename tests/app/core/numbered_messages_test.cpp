// Every row of the numbered-message table: which section the text comes
// from, the buttons, icon and default button of the box, how the prompt is
// built, and what the caller gets back; and the numbers that show nothing.

#include "app/core/numbered_messages.h"
#include "app_core_fixture.h"

#include <set>

namespace apptest {
namespace {

using app::core::ShowMessage;
using platform::presenter::Icon;

// How the expected prompt is put together from the section text and the caller's extra text. Where
// there are two parts, one newline joins them, and the order matters: ExtraThenText gives "File
// A\nMSG_QUESTION 102", TextThenExtra gives "MSG_CRITICAL 304\nFile A".
enum class Form { Text, ExtraThenText, TextThenRetry, TextThenExtra };

// One group of message numbers that share the same box. Each number of the group is shown and
// checked on its own.
struct Row {
    const char* name;
    std::vector<int> numbers;
    const char* section;
    // Compared as a list, so the order counts too. More than one button is also how the test
    // decides that the box offers Cancel.
    std::vector<Button> buttons;
    Icon icon;
    Button defaultButton;
    Form form;
    // When false, the caller must get kAnswerNone although a button was pressed. It can't be
    // derived from the buttons: errors and information both offer OK alone, but only information
    // returns the answer.
    bool returnsAnswer;
};

const std::vector<Button> kOkCancel{Button::Ok, Button::Cancel};
const std::vector<Button> kOk{Button::Ok};

// Both ends are included, and the numbers in except are left out. range(301, 326, {304}) gives 25
// numbers: 301 to 303 and 305 to 326.
std::vector<int> range(int first, int last, std::set<int> except = {})
{
    std::vector<int> numbers;
    for (int n = first; n <= last; ++n)
        if (!except.count(n))
            numbers.push_back(n);
    return numbers;
}

// A number left out of a range either has a row of its own (213, 223, 304) or must show nothing
// (237). A new message belongs in one row only, and has to leave the list of numbers without a row
// further down.
const Row kRows[] = {
    {"questions", {100, 101, 103, 106, 107, 108, 109, 112, 114, 115, 116, 117, 118, 119}, "MSG_QUESTION", kOkCancel,
     Icon::Question, Button::Ok, Form::Text, true},
    {"questions with extra text", {102, 104}, "MSG_QUESTION", kOkCancel, Icon::Question, Button::Ok,
     Form::ExtraThenText, true},
    {"question defaulting to Cancel", {105}, "MSG_QUESTION", kOkCancel, Icon::Question, Button::Cancel, Form::Text,
     true},
    {"warning question defaulting to Cancel", {201}, "MSG_EXCLAMATION", kOkCancel, Icon::Exclamation,
     Button::Cancel, Form::ExtraThenText, true},
    {"warning question", {213}, "MSG_EXCLAMATION", kOkCancel, Icon::Exclamation, Button::Ok, Form::ExtraThenText,
     true},
    {"warning asking to retry", {223}, "MSG_EXCLAMATION", kOkCancel, Icon::Exclamation, Button::Ok,
     Form::TextThenRetry, true},
    {"warnings", range(202, 251, {213, 223, 237}), "MSG_EXCLAMATION", kOk, Icon::Exclamation, Button::Ok, Form::Text,
     false},
    {"errors", range(301, 326, {304}), "MSG_CRITICAL", kOk, Icon::Critical, Button::Ok, Form::Text, false},
    {"errors naming a file or folder", {304, 327, 328}, "MSG_CRITICAL", kOk, Icon::Critical, Button::Ok,
     Form::TextThenExtra, false},
    {"information", {401, 402}, "MSG_INFORMATION", kOk, Icon::Information, Button::Ok, Form::Text, true},
};

class NumberedMessages : public AppCoreTest {
protected:
    void SetUp() override
    {
        AppCoreTest::SetUp();
        // The caption expected of every box is entry 1 of this section.
        std::string file = "[TITLE_BROWSER]\n1=Console\n";
        for (const char* section : {"MSG_QUESTION", "MSG_EXCLAMATION", "MSG_CRITICAL", "MSG_INFORMATION"}) {
            file += std::string("[") + section + "]\n";
            // Every section holds a text for every number from 100 to 402, so a text taken from
            // the wrong section shows up as a wrong text. Numbers such as 110 or 237 have texts as
            // well, which proves that the table silences them and not a missing entry.
            for (int n = 100; n <= 402; ++n)
                file += std::to_string(n) + "=" + section + " " + std::to_string(n) + "\n";
        }
        useUiText(file);
    }

    // Builds the same "section number" text that SetUp writes to the file, so the two formats must
    // change together.
    static QString textOf(const char* section, int number)
    {
        return QStringLiteral("%1 %2").arg(QLatin1String(section)).arg(number);
    }
};

TEST_F(NumberedMessages, EveryRowShowsItsBoxAndReturnsWhatItShould)
{
    const QString extra = QStringLiteral("File A");
    for (const Row& row : kRows) {
        for (int number : row.numbers) {
            SCOPED_TRACE(std::string(row.name) + " " + std::to_string(number));
            // Cleared for each number, so that the count of one below covers this call alone.
            prompts.clear();
            // Cancel where the box offers it, else OK.
            const bool offersCancel = row.buttons.size() > 1;
            answers = {Answer{offersCancel ? Button::Cancel : Button::Ok, {}}};
            const int answer = ShowMessage(number, extra);

            // Has to stop the test on failure, since front() of an empty list is undefined.
            ASSERT_EQ(prompts.size(), 1u);
            const Prompt& p = prompts.front();
            EXPECT_EQ(p.caption, QStringLiteral("Console"));
            EXPECT_EQ(p.buttons, row.buttons);
            EXPECT_EQ(p.icon, row.icon);
            EXPECT_EQ(p.defaultButton, row.defaultButton);
            const QString text = textOf(row.section, number);
            switch (row.form) {
            case Form::Text:
                EXPECT_EQ(p.text, text);
                break;
            case Form::ExtraThenText:
                EXPECT_EQ(p.text, extra + QLatin1Char('\n') + text);
                break;
            case Form::TextThenRetry:
                // The second line comes from another section: 223 reads "MSG_EXCLAMATION
                // 223\nMSG_QUESTION 110". Number 110 shows nothing when it is asked for by itself.
                EXPECT_EQ(p.text, text + QLatin1Char('\n') + textOf("MSG_QUESTION", 110));
                break;
            case Form::TextThenExtra:
                EXPECT_EQ(p.text, text + QLatin1Char('\n') + extra);
                break;
            }
            // Traced for three numbers: 304 returns no answer, 100 was answered with Cancel, and
            // 401 has no Cancel and so gives OK.
            const int expected = !row.returnsAnswer ? app::core::kAnswerNone
                                 : offersCancel     ? app::core::kAnswerCancel
                                                    : app::core::kAnswerOk;
            EXPECT_EQ(answer, expected);
        }
    }
}

TEST_F(NumberedMessages, OkAnswersReachTheCaller)
{
    // 105 and 201 default to Cancel, so an OK here shows that the result follows the button
    // pressed and not the default one.
    for (int number : {100, 105, 201, 213, 223}) {
        answers = {Answer{Button::Ok, {}}};
        EXPECT_EQ(ShowMessage(number), app::core::kAnswerOk) << number;
    }
}

TEST_F(NumberedMessages, NumbersWithoutARowShowNothingAndReturnNothing)
{
    // Most of these sit at an edge or in a hole of the table: 99, 252, 329 and 403 lie just
    // outside a range, 110, 111, 113 and 237 inside one.
    for (int number : {-1, 0, 99, 110, 111, 113, 120, 150, 200, 237, 252, 300, 329, 400, 403, 1000}) {
        EXPECT_EQ(ShowMessage(number, QStringLiteral("extra")), app::core::kAnswerNone) << number;
        EXPECT_TRUE(prompts.empty()) << number;
    }
}

TEST_F(NumberedMessages, OnlyTheExtraTextRowsShowTheExtraText)
{
    // 316 is a plain error, so the text passed with it must be dropped.
    ShowMessage(316, QStringLiteral("TimeOut"));
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].text, textOf("MSG_CRITICAL", 316));
}

TEST_F(NumberedMessages, AMessageThatCanNameAFolderShowsItsTextAloneWithoutOne)
{
    for (int number : {304, 327, 328}) {
        prompts.clear();
        ShowMessage(number);
        ASSERT_EQ(prompts.size(), 1u);
        // Without an extra text the joining newline goes too, so nothing trails the message.
        EXPECT_EQ(prompts[0].text, textOf("MSG_CRITICAL", number));
    }
}

TEST_F(NumberedMessages, WithoutTheUiTextFileTheBoxIsShownEmpty)
{
    app::core::session().LocalizeFile = dir / "missing" / "Lumo.ini";
    ShowMessage(324);
    // 102 puts the extra text first, so its newline stays even though the message text after it is
    // empty.
    ShowMessage(102, QStringLiteral("File A"));
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_EQ(prompts[0].text, QString());
    EXPECT_EQ(prompts[0].caption, QString());
    EXPECT_EQ(prompts[1].text, QStringLiteral("File A\n"));
}

}  // namespace
}  // namespace apptest

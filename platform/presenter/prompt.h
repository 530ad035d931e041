#pragma once
// One prompt as a script sees it (a message box, a question, a dialog or a
// chooser for a file, folder, font or colour) and the answer that closes it,
// with the text forms that hosts print and read.

#include <QString>

#include <optional>
#include <string_view>
#include <vector>

namespace platform::presenter {

enum class PromptKind { Message, Question, Dialog, OpenFile, SaveFile, Folder, Font, Colour };

// The buttons, numbered as a message box reports the button pressed.
enum class Button { None = 0, Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

// The button sets of a message box (numbered as the platform numbered them);
// each shows its buttons in the order of its name.
enum class Buttons { Ok = 0, OkCancel = 1, AbortRetryIgnore = 2, YesNoCancel = 3, YesNo = 4, RetryCancel = 5 };

enum class Icon { None, Critical, Question, Exclamation, Information };

struct Prompt {
    PromptKind kind = PromptKind::Message;
    QString caption;
    // Message and question: the message, always shown as plain text.
    // Dialog: the dialog's object name. Chooser: the starting value (a file
    // or folder path, a font in QFont::toString() form, a colour #rrggbb).
    QString text;
    std::vector<Button> buttons;  // in the order shown; dialogs and choosers: OK, Cancel
    Button defaultButton = Button::None;
    Icon icon = Icon::None;       // message and question
    QString filter;               // file choosers: Qt name filters, ";;" between them
};

struct Answer {
    Button button = Button::None;
    // A chooser closed with OK: the value chosen; empty keeps the starting
    // value.
    QString value;
    // The script leaves this prompt to the user: it is shown as without a
    // script, and the button and value are not used.
    bool shownToUser = false;

    friend bool operator==(const Answer&, const Answer&) = default;
};

bool isChooser(PromptKind kind);

// "message", "question", "dialog", "open-file", "save-file", "folder",
// "font", "colour".
const char* kindName(PromptKind kind);
// "OK", "Cancel", "Abort", "Retry", "Ignore", "Yes", "No" ("" for None).
const char* buttonName(Button button);
// A button by name, compared without case.
std::optional<Button> buttonFromName(std::string_view name);
std::vector<Button> buttonsOf(Buttons buttons);

// What pressing Enter gives: the default button; for a chooser OK with its
// starting value, or Cancel when there is no starting value.
Answer defaultAnswer(const Prompt& prompt);

// False when `answer` cannot close `prompt`: a button that it does not offer,
// or (font and colour choosers) a value that names no font or colour. The
// reason goes to `why`.
bool fits(const Prompt& prompt, const Answer& answer, QString* why = nullptr);

// The answer a script's text gives: the name of an offered button, or for a
// chooser any other text as the value chosen with OK. Null (the reason in
// `why`) when it does not fit the prompt.
std::optional<Answer> answerFromText(const Prompt& prompt, const QString& text, QString* why = nullptr);

// The text of an answer: the value chosen with OK for a chooser (the
// starting value when the answer keeps it), else the button's name.
QString answerText(const Prompt& prompt, const Answer& answer);

}  // namespace platform::presenter

/*
 * Holds the rules that tie an Answer to its Prompt: which answer is the default, which ones can
 * close the prompt, and how answers are read from and written as text. answerFromText() first
 * looks for a button name, then takes other text as a chooser's value, and passes the result
 * through fits(). isChooser() decides throughout whether an answer's value counts or just its
 * button. The functions keep no state between calls.
 */
#include "platform/presenter/prompt.h"

#include <QColor>
#include <QFont>

#include <algorithm>
#include <array>
#include <utility>

namespace platform::presenter {

namespace {

// Read in both directions, by buttonName() and buttonFromName(). The array size must equal the
// number of rows: a larger one would add rows with a null name, which the name comparison would
// then read.
constexpr std::array<std::pair<Button, const char*>, 7> kButtonNames{{
    {Button::Ok, "OK"},
    {Button::Cancel, "Cancel"},
    {Button::Abort, "Abort"},
    {Button::Retry, "Retry"},
    {Button::Ignore, "Ignore"},
    {Button::Yes, "Yes"},
    {Button::No, "No"},
}};

// Folds only A to Z, whatever the locale. The sizes are compared first because std::equal takes
// the length from `a` and would otherwise read past a shorter `b`.
bool equalsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

bool offers(const Prompt& prompt, Button button)
{
    return std::find(prompt.buttons.begin(), prompt.buttons.end(), button) != prompt.buttons.end();
}

// Whether `value` can be the result of the chooser `kind`.
bool validValue(PromptKind kind, const QString& value, QString* why)
{
    if (kind == PromptKind::Font) {
        QFont font;
        if (font.fromString(value))
            return true;
        if (why)
            *why = QStringLiteral("'%1' names no font").arg(value);
        return false;
    }
    if (kind == PromptKind::Colour) {
        // QColor reads colour names such as "red" as well as "#rrggbb", so both forms pass.
        if (QColor(value).isValid())
            return true;
        if (why)
            *why = QStringLiteral("'%1' names no colour").arg(value);
        return false;
    }
    // Paths are accepted as given; whether the file or folder exists is not checked.
    return true;
}

}  // namespace

bool isChooser(PromptKind kind)
{
    switch (kind) {
    case PromptKind::OpenFile:
    case PromptKind::SaveFile:
    case PromptKind::Folder:
    case PromptKind::Font:
    case PromptKind::Colour:
        return true;
    case PromptKind::Message:
    case PromptKind::Question:
    case PromptKind::Dialog:
        break;
    }
    return false;
}

const char* kindName(PromptKind kind)
{
    switch (kind) {
    case PromptKind::Message:
        return "message";
    case PromptKind::Question:
        return "question";
    case PromptKind::Dialog:
        return "dialog";
    case PromptKind::OpenFile:
        return "open-file";
    case PromptKind::SaveFile:
        return "save-file";
    case PromptKind::Folder:
        return "folder";
    case PromptKind::Font:
        return "font";
    case PromptKind::Colour:
        return "colour";
    }
    return "";
}

const char* buttonName(Button button)
{
    for (const auto& [b, name] : kButtonNames)
        if (b == button)
            return name;
    return "";
}

// The whole name must match: "ok" finds OK, but " ok" with a space finds nothing.
std::optional<Button> buttonFromName(std::string_view name)
{
    for (const auto& [b, text] : kButtonNames)
        if (equalsNoCase(name, text))
            return b;
    return std::nullopt;
}

// The order matters beyond display, since a message box's default index counts into this list.
std::vector<Button> buttonsOf(Buttons buttons)
{
    switch (buttons) {
    case Buttons::Ok:
        return {Button::Ok};
    case Buttons::OkCancel:
        return {Button::Ok, Button::Cancel};
    case Buttons::AbortRetryIgnore:
        return {Button::Abort, Button::Retry, Button::Ignore};
    case Buttons::YesNoCancel:
        return {Button::Yes, Button::No, Button::Cancel};
    case Buttons::YesNo:
        return {Button::Yes, Button::No};
    case Buttons::RetryCancel:
        return {Button::Retry, Button::Cancel};
    }
    // Reached only by a value outside the enum; the list is thus never empty, which
    // messagePrompt() needs when it takes the first button.
    return {Button::Ok};
}

Answer defaultAnswer(const Prompt& prompt)
{
    if (isChooser(prompt.kind))
        return prompt.text.isEmpty() ? Answer{Button::Cancel, {}} : Answer{Button::Ok, prompt.text};
    // A default button that is not offered gives way to the first button, and an empty list gives
    // None.
    if (offers(prompt, prompt.defaultButton))
        return {prompt.defaultButton, {}};
    return {prompt.buttons.empty() ? Button::None : prompt.buttons.front(), {}};
}

bool fits(const Prompt& prompt, const Answer& answer, QString* why)
{
    if (!offers(prompt, answer.button)) {
        if (why)
            *why = QStringLiteral("the prompt has no button '%1'").arg(QString::fromLatin1(buttonName(answer.button)));
        return false;
    }
    // Past this point only a chooser closed with OK remains; for other answers the value is
    // ignored, even when it is set.
    if (!isChooser(prompt.kind) || answer.button != Button::Ok)
        return true;
    // The starting value is checked like a given one, so an OK that keeps a start naming no font
    // is refused too.
    const QString& value = answer.value.isEmpty() ? prompt.text : answer.value;
    if (value.isEmpty()) {
        if (why)
            *why = QStringLiteral("OK needs a value: the chooser has none to keep");
        return false;
    }
    return validValue(prompt.kind, value, why);
}

std::optional<Answer> answerFromText(const Prompt& prompt, const QString& text, QString* why)
{
    Answer answer;
    // Button names win over values, even for choosers. With start "/a", "ok" keeps "/a" and "/b"
    // chooses "/b", but "Retry" is read as a button and refused by fits(), since a chooser offers
    // only OK and Cancel. Empty text is no button, so a chooser treats it as OK with the starting
    // value.
    if (const std::optional<Button> button = buttonFromName(text.toStdString())) {
        answer.button = *button;
    } else if (isChooser(prompt.kind)) {
        answer = {Button::Ok, text};
    } else {
        if (why)
            *why = QStringLiteral("'%1' is no button").arg(text);
        return std::nullopt;
    }
    if (!fits(prompt, answer, why))
        return std::nullopt;
    return answer;
}

// A cancelled chooser gives the word "Cancel", so a caller that wants a value must test the button
// first, as chosenValue() does.
QString answerText(const Prompt& prompt, const Answer& answer)
{
    if (isChooser(prompt.kind) && answer.button == Button::Ok)
        return answer.value.isEmpty() ? prompt.text : answer.value;
    return QString::fromLatin1(buttonName(answer.button));
}

}  // namespace platform::presenter

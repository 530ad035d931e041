/*
 * Shows a message box for a number and turns the button pressed into an answer code. ShowMessage
 * asks rowOf for a Row, which fixes the text section, buttons, icon, default button, layout and
 * whether the answer counts. It then builds the prompt from the UI text as the layout says, shows
 * the box through the presenter and maps the button with answerOf. A number without a row ends the
 * call before any text is read.
 */
#include "app/core/numbered_messages.h"

#include "app/core/ui_text.h"
#include "platform/presenter/presenter.h"

#include <optional>

namespace app::core {

namespace {

using platform::presenter::Button;
using platform::presenter::Buttons;
using platform::presenter::Icon;

enum class Layout {
    Text,            // the message's text
    ExtraThenText,   // the extra text, a line break, the text
    TextThenRetry,   // the text, a line break, the text of [MSG_QUESTION] 110
    TextThenExtra,   // the text, a line break, the extra text (a file's name); the text alone without one
};

// One kind of box, shared by the numbers that look and answer alike; the number itself is not held
// here, as ShowMessage uses it as the text key.
struct Row {
    const char* section;
    Buttons buttons;
    Icon icon;
    int defaultIndex;   // 0 the first button, 1 the second
    Layout layout;
    // When false, ShowMessage returns kAnswerNone even after OK was pressed, so that answer alone
    // does not tell whether a box was shown.
    bool returnsAnswer;
};

const Row kQuestion{"MSG_QUESTION", Buttons::OkCancel, Icon::Question, 0, Layout::Text, true};
const Row kQuestionWithExtra{"MSG_QUESTION", Buttons::OkCancel, Icon::Question, 0, Layout::ExtraThenText, true};
// Index 1 makes Cancel the default button, so pressing Enter at once declines.
const Row kQuestionCancelFirst{"MSG_QUESTION", Buttons::OkCancel, Icon::Question, 1, Layout::Text, true};
const Row kWarningAskCancelFirst{"MSG_EXCLAMATION", Buttons::OkCancel, Icon::Exclamation, 1, Layout::ExtraThenText,
                                 true};
const Row kWarningAsk{"MSG_EXCLAMATION", Buttons::OkCancel, Icon::Exclamation, 0, Layout::ExtraThenText, true};
const Row kWarningAskRetry{"MSG_EXCLAMATION", Buttons::OkCancel, Icon::Exclamation, 0, Layout::TextThenRetry, true};
const Row kWarning{"MSG_EXCLAMATION", Buttons::Ok, Icon::Exclamation, 0, Layout::Text, false};
const Row kCritical{"MSG_CRITICAL", Buttons::Ok, Icon::Critical, 0, Layout::Text, false};
const Row kCriticalNaming{"MSG_CRITICAL", Buttons::Ok, Icon::Critical, 0, Layout::TextThenExtra, false};
const Row kInformation{"MSG_INFORMATION", Buttons::Ok, Icon::Information, 0, Layout::Text, true};

// The row of a message number; nullopt for a number that shows nothing.
std::optional<Row> rowOf(int number)
{
    switch (number) {
    case 100: case 101: case 103: case 106: case 107: case 108: case 109:
    case 112: case 114: case 115: case 116: case 117: case 118: case 119:
        return kQuestion;
    case 102: case 104:
        return kQuestionWithExtra;
    case 105:
        return kQuestionCancelFirst;
    case 201:
        return kWarningAskCancelFirst;
    case 213:
        return kWarningAsk;
    case 223:
        return kWarningAskRetry;
    // 237 must be named here, since the range 202 to 251 below would otherwise show it as a
    // warning.
    case 237:
        return std::nullopt;
    // The first of these, 304, needs its case because the range 301 to 326 would show it without
    // the folder's name; 327 and 328 lie outside that range and would show nothing.
    case kMessageUnusableFolder:
    case kMessageUnreadableCameraFile:
    case kMessageUnusableProgramFolder:
        return kCriticalNaming;
    default:
        break;
    }
    if (number >= 202 && number <= 251)
        return kWarning;
    if (number >= 301 && number <= 326)
        return kCritical;
    if (number == 401 || number == 402)
        return kInformation;
    // Gaps such as 110, 111 and 113 end here, though the text of 110 is still used by the
    // TextThenRetry layout.
    return std::nullopt;
}

int answerOf(Button button)
{
    switch (button) {
    case Button::Ok:
        return kAnswerOk;
    case Button::Cancel:
        return kAnswerCancel;
    default:
        return kAnswerNone;
    }
}

}  // namespace

int ShowMessage(int number, const QString& extra)
{
    const std::optional<Row> row = rowOf(number);
    if (!row)
        return kAnswerNone;

    // The platform's line break; the boxes show plain text.
    const QString lineBreak = QStringLiteral("\n");
    const QString text = GetLangText(QLatin1String(row->section), QString::number(number));
    QString prompt;
    switch (row->layout) {
    case Layout::Text:
        prompt = text;
        break;
    case Layout::ExtraThenText:
        prompt = extra + lineBreak + text;
        break;
    case Layout::TextThenRetry:
        prompt = text + lineBreak + GetLangText(QStringLiteral("MSG_QUESTION"), QStringLiteral("110"));
        break;
    case Layout::TextThenExtra:
        // Without an extra no line break is added, so the box does not end in an empty line.
        prompt = extra.isEmpty() ? text : text + lineBreak + extra;
        break;
    }
    const QString title = GetLangText(QStringLiteral("TITLE_BROWSER"), QStringLiteral("1"));

    const Button pressed =
        platform::presenter::messageBox(nullptr, prompt, title, row->buttons, row->icon, row->defaultIndex);
    return row->returnsAnswer ? answerOf(pressed) : kAnswerNone;
}

}  // namespace app::core

/*
 * Turns each request for a message box, dialog or chooser into a Prompt and passes it to present()
 * with a lambda that shows the Qt dialog. present() takes the answer from the installed script,
 * from the lambda or from defaultAnswer(), and the caller converts that Answer to a button, bool,
 * path, font or colour. The script is shared by the whole process, under a mutex held only to copy
 * or swap it. The lambdas can capture by reference, as present() runs them before it returns or
 * not at all.
 */
#include "platform/presenter/presenter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

#include <mutex>
#include <utility>

namespace platform::presenter {

namespace {

std::mutex& scriptMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The caller must hold scriptMutex() for as long as it uses the returned reference.
Script& installed()
{
    static Script script;
    return script;
}

// Returns a copy, so the script runs after the lock is released. It can then open prompts or call
// setScript() itself without blocking on the mutex, which is not recursive, and replacing it does
// not destroy the one being run.
Script currentScript()
{
    std::lock_guard lock(scriptMutex());
    return installed();
}

// Answers `prompt` through the script, else through `show` (the Qt dialog).
template <typename Show>
Answer present(const Prompt& prompt, Show&& show)
{
    // Without an application object there is no GUI thread to compare with, so this check is
    // passed over and a script may still answer.
    const QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
        qCritical("presenter: %s \"%s\" asked off the GUI thread; not shown, default answer taken",
                  kindName(prompt.kind), qUtf8Printable(prompt.caption));
        return defaultAnswer(prompt);
    }
    const Script script = currentScript();
    const Answer answer = script ? script(prompt) : Answer{};
    // An empty script also yields an Answer with shownToUser false, so the script itself has to be
    // tested too; otherwise a prompt without a script would never reach the dialog.
    if (script && !answer.shownToUser) {
        QString why;
        if (fits(prompt, answer, &why))
            return answer;
        qWarning("presenter: the script's answer to %s \"%s\" does not fit (%s); default answer taken",
                 kindName(prompt.kind), qUtf8Printable(prompt.caption), qUtf8Printable(why));
        return defaultAnswer(prompt);
    }
    // The cast gives null both for no application and for one that is not a QApplication, which Qt
    // needs before it can create widgets.
    if (!qobject_cast<const QApplication*>(app)) {
        qCritical("presenter: %s \"%s\" cannot be shown without a QApplication; default answer taken",
                  kindName(prompt.kind), qUtf8Printable(prompt.caption));
        return defaultAnswer(prompt);
    }
    return std::forward<Show>(show)();
}

// The value a chooser's answer gives: nullopt unless closed with OK.
std::optional<QString> chosenValue(const Prompt& prompt, const Answer& answer)
{
    if (answer.button != Button::Ok)
        return std::nullopt;
    // answerText() puts in the starting value when the answer has none: with start "/a/b.rec", an
    // OK with an empty value gives "/a/b.rec".
    const QString value = answerText(prompt, answer);
    if (value.isEmpty())
        return std::nullopt;
    return value;
}

// Qt's static file choosers return an empty string when cancelled, so an empty value becomes
// Cancel here. An OK with no value would instead mean "keep the starting value".
Answer closedWith(const QString& value)
{
    if (value.isEmpty())
        return {Button::Cancel, {}};
    return {Button::Ok, value};
}

QMessageBox::StandardButton standardButton(Button button)
{
    switch (button) {
    case Button::Ok:
        return QMessageBox::Ok;
    case Button::Cancel:
        return QMessageBox::Cancel;
    case Button::Abort:
        return QMessageBox::Abort;
    case Button::Retry:
        return QMessageBox::Retry;
    case Button::Ignore:
        return QMessageBox::Ignore;
    case Button::Yes:
        return QMessageBox::Yes;
    case Button::No:
        return QMessageBox::No;
    case Button::None:
        break;
    }
    return QMessageBox::NoButton;
}

QMessageBox::Icon messageIcon(Icon icon)
{
    switch (icon) {
    case Icon::Critical:
        return QMessageBox::Critical;
    case Icon::Question:
        return QMessageBox::Question;
    case Icon::Exclamation:
        return QMessageBox::Warning;
    case Icon::Information:
        return QMessageBox::Information;
    case Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

Answer showMessageBox(QWidget* parent, const Prompt& prompt)
{
    // The box starts without buttons; the loop adds them one by one to keep each pointer beside
    // its Button, which is how clickedButton() is mapped back after exec().
    QMessageBox box(messageIcon(prompt.icon), prompt.caption, prompt.text, QMessageBox::NoButton, parent);
    // The default format, Qt::AutoText, would render a text that looks like markup as rich text.
    box.setTextFormat(Qt::PlainText);
    std::vector<std::pair<QAbstractButton*, Button>> shown;
    for (Button b : prompt.buttons) {
        QPushButton* button = box.addButton(standardButton(b));
        shown.emplace_back(button, b);
        if (b == prompt.defaultButton)
            box.setDefaultButton(button);
    }
    box.exec();
    for (const auto& [button, b] : shown)
        if (button == box.clickedButton())
            return {b, {}};
    // Closed without a button (only possible where Esc may close the box).
    return defaultAnswer(prompt);
}

Prompt messagePrompt(PromptKind kind, const QString& text, const QString& caption, Buttons buttons, Icon icon,
                     int defaultIndex)
{
    Prompt prompt;
    prompt.kind = kind;
    prompt.caption = caption;
    prompt.text = text;
    prompt.buttons = buttonsOf(buttons);
    prompt.icon = icon;
    const auto index = static_cast<std::size_t>(defaultIndex);
    // The sign is tested first because a negative index turns into a huge unsigned one. For
    // YesNoCancel, index 1 gives No, while 3 and -1 both give Yes. front() relies on buttonsOf()
    // returning at least one button.
    prompt.defaultButton =
        defaultIndex >= 0 && index < prompt.buttons.size() ? prompt.buttons[index] : prompt.buttons.front();
    return prompt;
}

Prompt chooserPrompt(PromptKind kind, const QString& caption, const QString& start, const QString& filter = {})
{
    Prompt prompt;
    prompt.kind = kind;
    prompt.caption = caption;
    prompt.text = start;
    prompt.buttons = {Button::Ok, Button::Cancel};
    // Agrees with defaultAnswer(), which decides for choosers by the starting text and does not
    // read this field.
    prompt.defaultButton = start.isEmpty() ? Button::Cancel : Button::Ok;
    prompt.filter = filter;
    return prompt;
}

}  // namespace

// The old script is moved out to the caller, so it is destroyed after the lock is released, not
// under it.
Script setScript(Script script)
{
    std::lock_guard lock(scriptMutex());
    return std::exchange(installed(), std::move(script));
}

ScopedScript::ScopedScript(Script script) : previous_(setScript(std::move(script))) {}

// Nested scopes must end in reverse order of creation: the inner one puts back the outer script,
// then the outer one puts back what was there before. In another order a script could be put back
// after its scope had ended.
ScopedScript::~ScopedScript()
{
    setScript(std::move(previous_));
}

Button messageBox(QWidget* parent, const QString& text, const QString& caption, Buttons buttons, Icon icon,
                  int defaultIndex)
{
    const Prompt prompt = messagePrompt(PromptKind::Message, text, caption, buttons, icon, defaultIndex);
    return present(prompt, [&] { return showMessageBox(parent, prompt); }).button;
}

// Differs from messageBox() in the prompt's kind as well as the icon, so a script can tell a
// question from a message box that merely uses Icon::Question.
Button question(QWidget* parent, const QString& text, const QString& caption, Buttons buttons, int defaultIndex)
{
    const Prompt prompt = messagePrompt(PromptKind::Question, text, caption, buttons, Icon::Question, defaultIndex);
    return present(prompt, [&] { return showMessageBox(parent, prompt); }).button;
}

bool showDialog(QDialog& dialog)
{
    Prompt prompt;
    prompt.kind = PromptKind::Dialog;
    prompt.caption = dialog.windowTitle();
    prompt.text = dialog.objectName();
    prompt.buttons = {Button::Ok, Button::Cancel};
    prompt.defaultButton = Button::Cancel;
    bool shown = false;
    const Answer answer = present(prompt, [&] {
        shown = true;
        return Answer{dialog.exec() == QDialog::Accepted ? Button::Ok : Button::Cancel, {}};
    });
    // exec() stores the result itself, so only an answer given without showing the dialog has to
    // be stored here, for callers that read dialog.result(). setResult() just records the code; it
    // does not call accept() or reject().
    if (!shown)
        dialog.setResult(answer.button == Button::Ok ? QDialog::Accepted : QDialog::Rejected);
    return answer.button == Button::Ok;
}

std::optional<QString> chooseOpenFile(QWidget* parent, const QString& caption, const QString& start,
                                      const QString& filter)
{
    const Prompt prompt = chooserPrompt(PromptKind::OpenFile, caption, start, filter);
    return chosenValue(prompt, present(prompt, [&] {
        return closedWith(QFileDialog::getOpenFileName(parent, caption, start, filter, nullptr,
                                                       QFileDialog::DontUseNativeDialog));
    }));
}

std::optional<QString> chooseSaveFile(QWidget* parent, const QString& caption, const QString& start,
                                      const QString& filter, bool confirmOverwrite)
{
    const Prompt prompt = chooserPrompt(PromptKind::SaveFile, caption, start, filter);
    QFileDialog::Options options = QFileDialog::DontUseNativeDialog;
    // This option reaches the Qt dialog only. An answer from a script or the default may name an
    // existing file without any question being asked.
    if (!confirmOverwrite)
        options |= QFileDialog::DontConfirmOverwrite;
    return chosenValue(prompt, present(prompt, [&] {
        return closedWith(QFileDialog::getSaveFileName(parent, caption, start, filter, nullptr, options));
    }));
}

std::optional<QString> chooseFolder(QWidget* parent, const QString& caption, const QString& start)
{
    const Prompt prompt = chooserPrompt(PromptKind::Folder, caption, start);
    return chosenValue(prompt, present(prompt, [&] {
        return closedWith(QFileDialog::getExistingDirectory(
            parent, caption, start, QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog));
    }));
}

std::optional<QFont> chooseFont(QWidget* parent, const QString& caption, const QFont& initial)
{
    const Prompt prompt = chooserPrompt(PromptKind::Font, caption, initial.toString());
    // Holds the font picked in the dialog so that it is returned as it is, not rebuilt from its
    // text form.
    std::optional<QFont> shownChoice;
    const Answer answer = present(prompt, [&]() -> Answer {
        // getFont() returns a font even when cancelled (the initial one), so only `ok` tells the
        // two cases apart.
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, initial, parent, caption, QFontDialog::DontUseNativeDialog);
        if (!ok)
            return {Button::Cancel, {}};
        shownChoice = chosen;
        return {Button::Ok, chosen.toString()};
    });
    if (shownChoice)
        return shownChoice;
    const std::optional<QString> value = chosenValue(prompt, answer);
    if (!value)
        return std::nullopt;
    QFont font;
    // A script's value has already been parsed this way in fits(); a default answer carries the
    // text made by initial.toString().
    font.fromString(*value);
    return font;
}

std::optional<QColor> chooseColour(QWidget* parent, const QString& caption, const QColor& initial)
{
    // An invalid initial colour gives an empty start, so the default answer is Cancel and the
    // result nullopt. A valid red starts as "#ff0000". HexRgb leaves out alpha, so a colour kept
    // from `initial` or picked in the dialog comes back opaque.
    const Prompt prompt =
        chooserPrompt(PromptKind::Colour, caption, initial.isValid() ? initial.name(QColor::HexRgb) : QString());
    const std::optional<QString> value = chosenValue(prompt, present(prompt, [&]() -> Answer {
        const QColor chosen = QColorDialog::getColor(initial, parent, caption, QColorDialog::DontUseNativeDialog);
        // getColor() reports a cancelled dialog as an invalid colour.
        if (!chosen.isValid())
            return {Button::Cancel, {}};
        return {Button::Ok, chosen.name(QColor::HexRgb)};
    }));
    if (!value)
        return std::nullopt;
    return QColor(*value);
}

}  // namespace platform::presenter

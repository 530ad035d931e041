#pragma once
// The presenter: every message box, question, dialog and chooser (file,
// folder, font, colour) of the controls and the program goes through here.
//
// In normal use each call shows the Qt dialog, modal, and returns what the
// user chose; message texts are always shown as plain text, never as rich
// text, since they may come from files, cameras or the network.
//
// A test or a host installs a script instead: it receives every prompt as a
// record (prompt.h) and returns the answer at once, so nothing ever waits for
// a user. An answer that does not fit the prompt (a button it does not offer,
// a value that names no font or colour) is replaced by the prompt's default
// answer, with a warning in the log. A script can also leave a prompt to the
// user (Answer::shownToUser): it is then shown as without a script.
//
// Prompts are shown on the GUI thread only: a call from any other thread, or
// without a QApplication, shows nothing and takes the default answer (logged
// as critical).

#include "platform/presenter/prompt.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <functional>
#include <optional>

class QDialog;
class QWidget;

namespace platform::presenter {

using Script = std::function<Answer(const Prompt& prompt)>;

// Installs `script` for every prompt of the process from now on; an empty
// one shows the dialogs again. Returns the script it replaced.
Script setScript(Script script);

// Installs a script for its lifetime, then puts back the one it replaced.
class ScopedScript {
public:
    explicit ScopedScript(Script script);
    ~ScopedScript();
    ScopedScript(const ScopedScript&) = delete;
    ScopedScript& operator=(const ScopedScript&) = delete;

private:
    Script previous_;
};

// A message box: the button pressed. `defaultIndex` picks the default button
// of the set (0 the first; out of range: the first).
Button messageBox(QWidget* parent, const QString& text, const QString& caption, Buttons buttons = Buttons::Ok,
                  Icon icon = Icon::None, int defaultIndex = 0);
// A question: a message box with the question icon.
Button question(QWidget* parent, const QString& text, const QString& caption, Buttons buttons = Buttons::YesNo,
                int defaultIndex = 0);

// Runs a ready-made modal dialog (its object name identifies it to scripts):
// true when it was accepted. A script's OK accepts it, Cancel rejects it.
bool showDialog(QDialog& dialog);

// Choosers: the chosen value, or nullopt when cancelled. `filter` holds Qt
// name filters ("Recordings (*.rec)", several separated by ";;").
std::optional<QString> chooseOpenFile(QWidget* parent, const QString& caption, const QString& start,
                                      const QString& filter);
// The save chooser asks before it names an existing file unless the caller
// asks its own question (`confirmOverwrite` false).
std::optional<QString> chooseSaveFile(QWidget* parent, const QString& caption, const QString& start,
                                      const QString& filter, bool confirmOverwrite = true);
std::optional<QString> chooseFolder(QWidget* parent, const QString& caption, const QString& start);
std::optional<QFont> chooseFont(QWidget* parent, const QString& caption, const QFont& initial);
std::optional<QColor> chooseColour(QWidget* parent, const QString& caption, const QColor& initial);

}  // namespace platform::presenter

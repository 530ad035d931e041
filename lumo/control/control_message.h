#pragma once
// The camera control's own message boxes: a warning with an OK button,
// shown through the presenter (platform/presenter), which hosts and tests
// can answer from a script.

#include <QString>

#include <functional>

class QWidget;

namespace lumo {

void showControlMessage(QWidget* parent, const QString& text);

// For callers written before the presenter: installs a presenter script that
// hands the text of every message box to `presenter` and answers each
// prompt with its default answer; an empty one removes the script. New code
// installs a presenter script itself.
using ControlMessagePresenter = std::function<void(const QString& text)>;
void setControlMessagePresenter(ControlMessagePresenter presenter);

}  // namespace lumo

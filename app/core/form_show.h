#pragma once
// Showing a form by name, modal or modeless, for the menus and buttons that
// open the program's dialogs. A form whose name has no loader is not
// shown and nothing else happens: the caller's item then does nothing.

#include <QString>

#include <functional>

class QWidget;

namespace app::core {

enum class Showing { Modal, Modeless };

// True when the form `name` is loaded or has a loader.
bool formAvailable(const QString& name);

// Loads the form `name` when needed, lets `prepare` fill it in, then shows
// it. Modeless: shown and raised, the call returns at once. Modal: the call
// returns once the form is closed (a dialog through the presenter, so
// scripts answer it), also when it hid behind a page of its own and was
// shown again meanwhile; the form is then unloaded, so the next showing
// loads it afresh. False when the form cannot be had.
bool showForm(const QString& name, Showing how, const std::function<void(QWidget&)>& prepare = {});

}  // namespace app::core

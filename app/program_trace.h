#pragma once
// The program's trace for tests and scripted runs (--trace): every form
// shown or hidden (with the items of its filled lists when it is shown) and
// every prompt, and each popup menu with where its items are on the
// screen, one line each on standard output; each
// prompt is answered with its default answer, so nothing waits for a user.

#include <QObject>
#include <QSet>
#include <QStringList>

namespace app {

class ProgramTrace : public QObject {
    Q_OBJECT

public:
    // Installs itself on the application and as the presenter's script.
    // The dialogs named in `shownToUser` (object names) and the prompts of
    // the kinds named there ("folder", "message", ...; see
    // platform::presenter::kindName) are shown as usual instead of being
    // answered; their trace line ends in "-> shown".
    explicit ProgramTrace(const QStringList& shownToUser = {});
    ~ProgramTrace() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Menus shown and not yet painted.
    QSet<const QObject*> menusToTell_;
};

// One line on standard output, flushed.
void traceLine(const QString& line);

}  // namespace app

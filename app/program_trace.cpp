#include "app/program_trace.h"

#include "platform/presenter/presenter.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QWidget>

#include <cstdio>

namespace app {

namespace {

using platform::presenter::Answer;
using platform::presenter::Prompt;

// A text as one quoted field: backslash, quote and line breaks escaped.
QString quoted(const QString& text)
{
    QString out = QStringLiteral("\"");
    for (QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            out += QLatin1Char('\\') + QString(c);
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else
            out += c;
    }
    return out + QLatin1Char('"');
}

// True when `prompt` is one the trace leaves to the user: a dialog named by
// its object name, or every prompt of a kind named by its kind's name.
bool leftToUser(const Prompt& prompt, const QStringList& names)
{
    if (names.contains(QLatin1String(platform::presenter::kindName(prompt.kind))))
        return true;
    return prompt.kind == platform::presenter::PromptKind::Dialog && names.contains(prompt.text);
}

Answer answerByDefault(const Prompt& prompt, const QStringList& shownToUser)
{
    Answer answer = platform::presenter::defaultAnswer(prompt);
    answer.shownToUser = leftToUser(prompt, shownToUser);
    traceLine(QStringLiteral("prompt %1 %2 %3 -> %4")
                  .arg(QLatin1String(platform::presenter::kindName(prompt.kind)), quoted(prompt.caption),
                       quoted(prompt.text),
                       answer.shownToUser ? QStringLiteral("shown")
                                          : platform::presenter::answerText(prompt, answer)));
    return answer;
}

bool isForm(const QObject* object)
{
    const auto* widget = qobject_cast<const QWidget*>(object);
    return widget && widget->isWindow() && widget->objectName().startsWith(QLatin1String("frm"));
}

}  // namespace

void traceLine(const QString& line)
{
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

namespace {

// The items of every filled list of a form that is being shown, one line
// per list: "list <form>.<list>: <item> | <item>".
void traceList(const QObject* form, const QObject* list, const QStringList& items)
{
    if (items.isEmpty())
        return;
    traceLine(QStringLiteral("list %1.%2: %3")
                  .arg(form->objectName(), list->objectName(), items.join(QLatin1String(" | "))));
}

void traceLists(QObject* form)
{
    for (const QComboBox* list : form->findChildren<QComboBox*>()) {
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items.append(list->itemText(i));
        traceList(form, list, items);
    }
    for (const QListWidget* list : form->findChildren<QListWidget*>()) {
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items.append(list->item(i)->text());
        traceList(form, list, items);
    }
}

// A popup menu once it is on the screen: each item's object name and the
// centre of its row in screen pixels, "menu <menu>: <item>@<x>,<y> | ...",
// so a test can point at an item instead of guessing it from pixels.
void traceMenu(const QMenu* menu)
{
    QStringList items;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator() || !action->isVisible())
            continue;
        const QPoint centre = menu->mapToGlobal(menu->actionGeometry(action).center());
        items.append(QStringLiteral("%1@%2,%3").arg(action->objectName()).arg(centre.x()).arg(centre.y()));
    }
    traceLine(QStringLiteral("menu %1: %2").arg(menu->objectName(), items.join(QLatin1String(" | "))));
}

}  // namespace

ProgramTrace::ProgramTrace(const QStringList& shownToUser)
{
    QCoreApplication::instance()->installEventFilter(this);
    platform::presenter::setScript([shownToUser](const Prompt& prompt) { return answerByDefault(prompt, shownToUser); });
}

ProgramTrace::~ProgramTrace()
{
    platform::presenter::setScript({});
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool ProgramTrace::eventFilter(QObject* watched, QEvent* event)
{
    if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) && isForm(watched))
        traceLine(QStringLiteral("%1 %2").arg(event->type() == QEvent::Show ? QLatin1String("shown")
                                                                             : QLatin1String("hidden"),
                                              watched->objectName()));
    if (event->type() == QEvent::Show && isForm(watched))
        traceLists(watched);
    // A menu is told at its first paint after showing, when the X server
    // has mapped it and pointer clicks reach it.
    if (auto* menu = qobject_cast<QMenu*>(watched)) {
        if (event->type() == QEvent::Show)
            menusToTell_.insert(menu);
        else if (event->type() == QEvent::Paint && menusToTell_.remove(menu))
            traceMenu(menu);
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace app

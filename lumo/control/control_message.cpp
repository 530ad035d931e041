/*
 * Sends the control's warnings through the presenter, and adapts a plain text callback into a
 * presenter script.
 */
#include "lumo/control/control_message.h"

#include "platform/presenter/presenter.h"

#include <utility>

namespace lumo {

namespace presenter = platform::presenter;

void showControlMessage(QWidget* parent, const QString& text)
{
    presenter::messageBox(parent, text, QString(), presenter::Buttons::Ok, presenter::Icon::Exclamation);
}

void setControlMessagePresenter(ControlMessagePresenter p)
{
    if (!p) {
        presenter::setScript({});
        return;
    }
    presenter::setScript([p = std::move(p)](const presenter::Prompt& prompt) {
        // Prompts of other kinds bypass the callback but still get their default answer.
        if (prompt.kind == presenter::PromptKind::Message)
            p(prompt.text);
        return presenter::defaultAnswer(prompt);
    });
}

}  // namespace lumo

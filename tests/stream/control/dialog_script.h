#pragma once
// A presenter script for the dialog tests: it records every prompt, answers
// message boxes with OK, and lets a test act on a dialog (by its object
// name) before answering it, as a user would fill it in and press a button.

#include "platform/presenter/presenter.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

namespace streamtest {

using platform::presenter::Answer;
using platform::presenter::Button;
using platform::presenter::Prompt;
using platform::presenter::PromptKind;

template <class Dialog>
Dialog* findDialog(const QString& objectName)
{
    for (QWidget* widget : QApplication::allWidgets())
        if (widget->objectName() == objectName)
            if (auto* dialog = dynamic_cast<Dialog*>(widget))
                return dialog;
    return nullptr;
}

class DialogScript {
public:
    using DialogAction = std::function<Button(QDialog&)>;

    DialogScript() : scoped_([this](const Prompt& prompt) { return answer(prompt); }) {}

    // What to do when the dialog of this object name is shown.
    void onDialog(const QString& objectName, DialogAction action) { actions_[objectName] = std::move(action); }
    // The value a folder chooser returns (empty: cancel it).
    QString folderChoice;

    std::vector<Prompt> prompts;

    std::vector<QString> messages() const
    {
        std::vector<QString> texts;
        for (const Prompt& p : prompts)
            if (p.kind == PromptKind::Message)
                texts.push_back(p.text);
        return texts;
    }

private:
    Answer answer(const Prompt& prompt)
    {
        prompts.push_back(prompt);
        switch (prompt.kind) {
        case PromptKind::Dialog: {
            auto it = actions_.find(prompt.text);
            QDialog* dialog = findDialog<QDialog>(prompt.text);
            if (it == actions_.end() || !dialog)
                return {Button::Cancel, {}};
            return {it->second(*dialog), {}};
        }
        case PromptKind::Folder:
            if (folderChoice.isEmpty())
                return {Button::Cancel, {}};
            return {Button::Ok, folderChoice};
        default:
            return {Button::Ok, {}};
        }
    }

    std::map<QString, DialogAction> actions_;
    platform::presenter::ScopedScript scoped_;
};

}  // namespace streamtest

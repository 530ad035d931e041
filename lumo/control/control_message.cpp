#include "lumo/control/control_message.h"

#include <QMessageBox>

#include <utility>

namespace lumo {

namespace {
ControlMessagePresenter& presenter()
{
    static ControlMessagePresenter instance;
    return instance;
}
}  // namespace

void setControlMessagePresenter(ControlMessagePresenter p)
{
    presenter() = std::move(p);
}

void showControlMessage(QWidget* parent, const QString& text)
{
    if (const auto& p = presenter()) {
        p(text);
        return;
    }
    QMessageBox box(QMessageBox::Warning, QString(), text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace lumo

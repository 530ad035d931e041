#pragma once
// The camera control's own message boxes. They go through one presenter so
// that hosts and tests can take them over; without one, a modal box shows.

#include <QString>

#include <functional>

class QWidget;

namespace lumo {

using ControlMessagePresenter = std::function<void(const QString& text)>;

void setControlMessagePresenter(ControlMessagePresenter presenter);
void showControlMessage(QWidget* parent, const QString& text);

}  // namespace lumo

#pragma once
// The camera control's widget (objectName "Lumo"): what a host places on its
// form. It paints through the control's OnDraw.

#include <QWidget>

namespace lumo {

class CLumoCtrl;

class LumoView : public QWidget {
    Q_OBJECT

public:
    explicit LumoView(CLumoCtrl& control);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CLumoCtrl& control_;
};

}  // namespace lumo

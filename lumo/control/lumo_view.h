#pragma once
// The camera control's widget (objectName "Lumo"): what a host places on its
// form. It paints through the control's OnDraw and turns mouse input over it
// into the control's stock events (MouseDown, MouseMove, MouseUp, Click,
// DblClick).

#include <QWidget>

#include <cstdint>

class QMouseEvent;

namespace lumo {

class CLumoCtrl;

class LumoView : public QWidget {
    Q_OBJECT

public:
    explicit LumoView(CLumoCtrl& control);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    CLumoCtrl& control_;
    // Stock bits of the buttons pressed over the control and not released.
    std::int16_t buttonsDown_ = 0;
    // The left button's press was the second of a double click: its release
    // gives no Click.
    bool leftEndsDoubleClick_ = false;
};

}  // namespace lumo

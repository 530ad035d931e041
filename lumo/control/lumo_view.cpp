#include "lumo/control/lumo_view.h"

#include "lumo/control/lumo_ctrl.h"

#include <QPainter>

namespace lumo {

LumoView::LumoView(CLumoCtrl& control) : control_(control)
{
    setObjectName(QStringLiteral("Lumo"));
}

QSize LumoView::sizeHint() const
{
    return {CLumoCtrl::kLocalDisplayWidth, CLumoCtrl::kLocalDisplayHeight};
}

void LumoView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    control_.OnDraw(painter, rect());
}

}  // namespace lumo

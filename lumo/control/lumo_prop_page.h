#pragma once
// CLumoPropPage: the camera control's property page (ProgID LUMO.PropPage.1),
// an empty page captioned "General" of 250 x 62 dialog units. It has no
// members.

#include "platform/automation/automation_object.h"

#include <QSize>

class QFont;

namespace lumo {

class CLumoPropPage : public platform::automation::AutomationObject {
    Q_OBJECT

public:
    static constexpr int kWidthDialogUnits = 250;
    static constexpr int kHeightDialogUnits = 62;

    CLumoPropPage();
    ~CLumoPropPage() override;

    const platform::automation::DispatchTable& dispatchTable() const override;

    // Dialog units to pixels for a font: a horizontal unit is a quarter of
    // the font's average character width, a vertical unit an eighth of its
    // height.
    static QSize dialogUnitsToPixels(int widthUnits, int heightUnits, const QFont& font);
};

}  // namespace lumo

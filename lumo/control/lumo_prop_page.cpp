/*
 * Builds the property page as a bare widget whose fixed size is computed once, from the widget's
 * own font, and gives automation an empty dispatch table.
 */
#include "lumo/control/lumo_prop_page.h"

#include <QFont>
#include <QFontMetrics>
#include <QWidget>

namespace lumo {

CLumoPropPage::CLumoPropPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("LumoPropPage"));
    page->setWindowTitle(QStringLiteral("General"));
    page->setFixedSize(dialogUnitsToPixels(kWidthDialogUnits, kHeightDialogUnits, page->font()));
    setWidget(page);
}

CLumoPropPage::~CLumoPropPage() = default;

const platform::automation::DispatchTable& CLumoPropPage::dispatchTable() const
{
    static const platform::automation::DispatchTable table;
    return table;
}

QSize CLumoPropPage::dialogUnitsToPixels(int widthUnits, int heightUnits, const QFont& font)
{
    const QFontMetrics metrics(font);
    // The average width of the Latin letters, as dialog layouts measure it.
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Dividing by 26 gives twice the average of the 52 letters, and the halving then rounds up:
    // 390 pixels give 15, then 8 for a true average of 7.5.
    const int averageWidth = (letters / 26 + 1) / 2;
    const int height = metrics.height();
    // Multiplying first keeps the fraction: 250 units at width 7 give 437 pixels, not 434.
    return {widthUnits * averageWidth / 4, heightUnits * height / 8};
}

}  // namespace lumo

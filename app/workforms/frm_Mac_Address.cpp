/*
 * Builds a small fixed-size dialog holding one centred label and one button, and fills the label
 * while still in the constructor, so the text is settled before the box can be shown. Pressing the
 * button ends the dialog with the accepted result.
 */
#include "app/workforms/frm_Mac_Address.h"

#include "app/core/hosted_control.h"
#include "app/core/twips.h"
#include "app/core/ui_text.h"

#include <QLabel>
#include <QPushButton>

namespace app::workforms {

using namespace app::core;

const QString frm_Mac_Address::kFailureText = QString::fromUtf8("取得失敗");

frm_Mac_Address::frm_Mac_Address() : Label1(new QLabel(this)), Command1(new QPushButton(this))
{
    setObjectName(QStringLiteral("frm_Mac_Address"));
    setFixedSize(twipsToPixels(QSize(3600, 1500)));
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextFormat(Qt::PlainText);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setGeometry(twipsToPixels(QRect(240, 240, 3120, 360)));
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(twipsToPixels(QRect(1200, 840, 1200, 360)));
    Command1->setText(GetLangText(QStringLiteral("BUTTON_A"), QStringLiteral("1")));
    connect(Command1, &QPushButton::clicked, this, &frm_Mac_Address::Command1_Click);
    Form_Load();
}

void frm_Mac_Address::Form_Load()
{
    // The call hands its answer back in this slot, so args must outlive it.
    std::vector<platform::automation::Variant> args{platform::automation::Variant(std::string())};
    const std::int16_t status = CallLumo1("GetMacAddress", args);
    // A zero status alone is not enough: asString is reached only when the slot still holds a
    // string.
    if (status == 0 && args[0].type() == platform::automation::VarType::String)
        Label1->setText(QString::fromStdString(args[0].asString()));
    else
        Label1->setText(kFailureText);
}

void frm_Mac_Address::Command1_Click()
{
    accept();
}

}  // namespace app::workforms

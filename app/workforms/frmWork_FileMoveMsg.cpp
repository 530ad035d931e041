#include "app/workforms/frmWork_FileMoveMsg.h"

#include "app/core/twips.h"
#include "app/core/ui_text.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

namespace app::workforms {

using namespace app::core;

frmWork_FileMoveMsg::frmWork_FileMoveMsg()
    : QWidget(nullptr, Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint), lblMsg(new QLabel(this))
{
    setObjectName(QStringLiteral("frmWork_FileMoveMsg"));
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    lblMsg->setTextFormat(Qt::PlainText);
    setFixedSize(twipsToPixels(QSize(4800, 900)));
    lblMsg->setGeometry(twipsToPixels(QRect(240, 240, 4320, 360)));
    const QString text = GetLangText(QStringLiteral("WORK_FILEMOVEMSG_A"), QStringLiteral("1"));
    lblMsg->setText(text);
    setWindowTitle(GetLangText(QStringLiteral("TITLE_BROWSER"), QStringLiteral("1")));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
}

}  // namespace app::workforms

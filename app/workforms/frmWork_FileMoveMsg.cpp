/*
 * Puts up a fixed-size notice with one text, complete once the constructor returns. It has no
 * timer and no handlers, so whoever creates it must also show it and take it away.
 */
#include "app/workforms/frmWork_FileMoveMsg.h"

#include "app/core/twips.h"
#include "app/core/ui_text.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

namespace app::workforms {

using namespace app::core;

frmWork_FileMoveMsg::frmWork_FileMoveMsg()
    : QWidget(nullptr, Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint), lblFileMoveMsg(new QLabel(this))
{
    setObjectName(QStringLiteral("frmWork_FileMoveMsg"));
    lblFileMoveMsg->setObjectName(QStringLiteral("lblFileMoveMsg"));
    lblFileMoveMsg->setTextFormat(Qt::PlainText);
    setFixedSize(twipsToPixels(QSize(4800, 900)));
    lblFileMoveMsg->setGeometry(twipsToPixels(QRect(240, 240, 4320, 360)));
    // The caption and the label say the same.
    const QString text = GetLangText(QStringLiteral("WORK_FILEMOVEMSG_A"), QStringLiteral("1"));
    lblFileMoveMsg->setText(text);
    setWindowTitle(text);
    // Centres on the whole primary screen: at 1920 pixels wide, a 320-pixel window starts at x =
    // 800. Without a screen the position stays unset.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
}

}  // namespace app::workforms

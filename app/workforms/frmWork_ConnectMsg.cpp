/*
 * Shows connect progress and turns a user's cancel into the session flag ConnectCancel. Cancel and
 * the title bar both raise the flag, unload the form by name and then call wakeWaits; an unload by
 * code leaves the flag alone. Those ends meet in Form_QueryUnload, which enables the main window
 * again, and in Form_Unload, which sets unloaded_ so that a second close does nothing.
 */
#include "app/workforms/frmWork_ConnectMsg.h"

#include "app/core/connect_wait.h"
#include "app/core/form_controls.h"
#include "app/core/forms.h"
#include "app/core/session_state.h"
#include "app/core/twips.h"
#include "app/core/ui_text.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

namespace app::workforms {

using namespace app::core;

namespace {

const QString kFormName = QStringLiteral("frmWork_ConnectMsg");

// Geometry in twips.
const QSize kFormSize(4800, 1650);
const QRect kLabelRect(240, 180, 4320, 300);
const QRect kProgressRect(240, 600, 4320, 300);
const QRect kCancelRect(3360, 1080, 1200, 390);

void enableActiveMainWindow()
{
    // SmallPanel picks which of the two panels is active; if that one is not loaded, nothing is
    // enabled.
    if (QWidget* main = forms::loaded(session().SmallPanel ? kSmallPanel : kBigPanel))
        main->setEnabled(true);
}

}  // namespace

frmWork_ConnectMsg::frmWork_ConnectMsg()
    : QWidget(nullptr, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      lblConnect(new QLabel(this)),
      prgConnect(new QProgressBar(this)),
      cmdCancel(new QPushButton(this)),
      TimerConnectCancel(this, QStringLiteral("TimerConnectCancel"), false, 50)
{
    setObjectName(kFormName);
    lblConnect->setObjectName(QStringLiteral("lblConnect"));
    prgConnect->setObjectName(QStringLiteral("prgConnect"));
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    lblConnect->setTextFormat(Qt::PlainText);
    setFixedSize(twipsToPixels(kFormSize));
    lblConnect->setGeometry(twipsToPixels(kLabelRect));
    prgConnect->setGeometry(twipsToPixels(kProgressRect));
    cmdCancel->setGeometry(twipsToPixels(kCancelRect));
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    TimerConnectCancel.setHandler([this] { TimerConnectCancel_Timer(); });
    Form_Load();
}

frmWork_ConnectMsg::~frmWork_ConnectMsg() = default;

void frmWork_ConnectMsg::Form_Load()
{
    const QString caption = GetLangText(QStringLiteral("WORK_CONNECTMSG_A"), QStringLiteral("1"));
    setWindowTitle(caption);
    lblConnect->setText(caption);
    cmdCancel->setText(GetLangText(QStringLiteral("BUTTON_A"), QStringLiteral("2")));
    // Clears a cancel left from an earlier connect, so the notice must be created before the
    // connect starts looking at the flag.
    session().ConnectCancel = false;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
    prgConnect->setRange(0, 120);
    prgConnect->setValue(0);
    repaint();
}

void frmWork_ConnectMsg::showConnectProgress(int value)
{
    // QProgressBar ignores a value outside 0 to 120, leaving the bar where it was.
    prgConnect->setValue(value);
}

void frmWork_ConnectMsg::cmdCancel_Click()
{
    // The flag goes up before the unload, because unloadByCode does not raise it, and before
    // wakeWaits, so that a woken wait finds it set.
    session().ConnectCancel = true;
    TimerConnectCancel.setEnabled(true);
    forms::unload(kFormName);
    wakeWaits();
}

void frmWork_ConnectMsg::closeEvent(QCloseEvent* event)
{
    // Closed from the title bar: the same as Cancel.
    event->ignore();
    // The event is ignored so that forms::unload, not Qt, takes the window away; after an unload
    // there is nothing left to do.
    if (unloaded_)
        return;
    Form_QueryUnload(true);
    forms::unload(kFormName);
    wakeWaits();
}

void frmWork_ConnectMsg::unloadByCode()
{
    // Makes repeated unloads harmless: the main window is enabled and the timer stopped on the
    // first one only.
    if (unloaded_)
        return;
    Form_QueryUnload(false);
    Form_Unload();
}

void frmWork_ConnectMsg::Form_QueryUnload(bool userClose)
{
    if (userClose)
        session().ConnectCancel = true;
    enableActiveMainWindow();
}

void frmWork_ConnectMsg::Form_Unload()
{
    unloaded_ = true;
    TimerConnectCancel.setEnabled(false);
}

void frmWork_ConnectMsg::TimerConnectCancel_Timer()
{
    // Stopped first, so that one start of the timer gives one unload.
    TimerConnectCancel.setEnabled(false);
    forms::unload(kFormName);
}

void frmWork_ConnectMsg::advanceConnectProgress()
{
    // Stops at the maximum: from 0 twelve calls fill the bar, and at 115 the next call gives 120,
    // not 125.
    prgConnect->setValue(std::min(prgConnect->value() + 10, prgConnect->maximum()));
}

}  // namespace app::workforms

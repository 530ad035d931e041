/*
 * Builds the wait notice complete in its constructor: two texts, a stack of hidden icon labels in
 * one spot, and a timer that is started last. Turning the icon means hiding one label and showing
 * the next, with frame_ naming the one on show; Form_Load, WaitIconKurukuru and Form_Unload all
 * rely on that index being right.
 */
#include "app/workforms/frmWait.h"

#include "app/core/bitmaps.h"
#include "app/core/session_state.h"
#include "app/core/twips.h"
#include "app/core/ui_text.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>

namespace app::workforms {

using namespace app::core;

namespace {

// Geometry in twips.
const QRect kIconRect(240, 240, 600, 600);
const QRect kLabel1Rect(1080, 180, 3600, 360);
const QRect kLabel2Rect(1080, 600, 3600, 360);
const QSize kFormSize(4920, 1100);

}  // namespace

frmWait::frmWait()
    : QWidget(nullptr, Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint),
      Label1(new QLabel(this)),
      Label2(new QLabel(this)),
      Image1{},
      Timer1(this, QStringLiteral("Timer1"), false, 100)
{
    setObjectName(QStringLiteral("frmWait"));
    setFixedSize(twipsToPixels(kFormSize));
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2->setObjectName(QStringLiteral("Label2"));
    Label1->setGeometry(twipsToPixels(kLabel1Rect));
    Label2->setGeometry(twipsToPixels(kLabel2Rect));
    Label1->setTextFormat(Qt::PlainText);
    Label2->setTextFormat(Qt::PlainText);
    // Image1 has eight slots, so kWaitIconFrames must not exceed eight.
    for (int i = 0; i < kWaitIconFrames; ++i) {
        QLabel* image = new QLabel(this);
        image->setObjectName(QStringLiteral("Image1_%1").arg(i));
        image->setGeometry(twipsToPixels(kIconRect));
        image->setScaledContents(true);
        image->setPixmap(QPixmap::fromImage(waitIconFrame(i)));
        image->hide();
        Image1[static_cast<std::size_t>(i)] = image;
    }
    Timer1.setHandler([this] { WaitIconKurukuru(); });
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
    Form_Load();
}

frmWait::~frmWait()
{
    Form_Unload();
}

void frmWait::Form_Load()
{
    // Read once, here: a WaitMessageNo set after the form is created does not change the text.
    Label1->setText(GetLangText(QStringLiteral("WAIT_A"), QString::number(session().WaitMessageNo)));
    Label2->setText(GetLangText(QStringLiteral("WAIT_A"), QStringLiteral("0")));
    frame_ = 0;
    Image1[0]->show();
    repaint();
    Timer1.setEnabled(true);
}

void frmWait::Form_Unload()
{
    // Runs from the destructor body, while the child labels still exist; QWidget's own destructor
    // deletes them later.
    Timer1.setEnabled(false);
    Image1[static_cast<std::size_t>(frame_)]->hide();
}

void frmWait::WaitIconKurukuru()
{
    Image1[static_cast<std::size_t>(frame_)]->hide();
    // The remainder wraps the last frame back to 0, keeping the index inside Image1.
    frame_ = static_cast<std::int16_t>((frame_ + 1) % kWaitIconFrames);
    Image1[static_cast<std::size_t>(frame_)]->show();
    // Paints at once instead of queueing, so the icon also turns for a caller that does not return
    // to the event loop.
    repaint();
}

}  // namespace app::workforms

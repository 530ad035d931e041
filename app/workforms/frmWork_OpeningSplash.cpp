/*
 * Plays a run of numbered bitmaps and then replaces itself with the main window. tmrMovie advances
 * the frames and disables itself at the end; tmrOpeningSplash polls for that and calls handOver. A
 * key or a click on the logo calls handOver directly, so handedOver_ lets only the first of these
 * routes through.
 */
#include "app/workforms/frmWork_OpeningSplash.h"

#include "app/core/bitmaps.h"
#include "app/core/form_controls.h"
#include "app/core/forms.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QScreen>

namespace app::workforms {

using namespace app::core;

namespace {

constexpr std::int16_t kFirstCounter = 1301;
// Exclusive end: the counter runs from 1301 to 1317, which with the offset of 20 shows bitmaps
// 1321 to 1337.
constexpr std::int16_t kEndCounter = 1318;
constexpr int kFrameOffset = 20;
constexpr int kMovieIntervalMs = 50;

}  // namespace

frmWork_OpeningSplash::frmWork_OpeningSplash()
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint),
      imgTalmyre(new QLabel(this)),
      tmrMovie(this, QStringLiteral("tmrMovie"), true, 0),
      tmrOpeningSplash(this, QStringLiteral("tmrOpeningSplash"), true, 500)
{
    setObjectName(QStringLiteral("frmWork_OpeningSplash"));
    imgTalmyre->setObjectName(QStringLiteral("imgTalmyre"));
    imgTalmyre->setGeometry(0, 0, kLogoWidth, kLogoHeight);
    imgTalmyre->installEventFilter(this);
    setFixedSize(kLogoWidth, kLogoHeight);
    setFocusPolicy(Qt::StrongFocus);
    tmrMovie.setHandler([this] { tmrMovie_Timer(); });
    tmrOpeningSplash.setHandler([this] { tmrOpeningSplash_Timer(); });
    Form_Load();
}

void frmWork_OpeningSplash::Form_Load()
{
    counter_ = kFirstCounter;
    tmrMovie.setEnabled(true);
    // Replaces the interval of 0 given in the constructor.
    tmrMovie.setInterval(kMovieIntervalMs);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
    showFrame(counter_ + kFrameOffset);
}

void frmWork_OpeningSplash::showFrame(int number)
{
    shownFrame_ = number;
    imgTalmyre->setPixmap(QPixmap::fromImage(bitmapResource(number)));
}

void frmWork_OpeningSplash::tmrMovie_Timer()
{
    // The first tick shows 1321 again, as Form_Load already did. Seventeen ticks show a frame and
    // the eighteenth stops the timer, nominally after 900 ms.
    if (counter_ < kEndCounter) {
        showFrame(counter_ + kFrameOffset);
        ++counter_;
        return;
    }
    tmrMovie.setInterval(0);
    tmrMovie.setEnabled(false);
}

void frmWork_OpeningSplash::tmrOpeningSplash_Timer()
{
    // At 500 ms the movie is normally still running, so the hand-over falls on the second tick, at
    // about one second.
    if (!tmrMovie.enabled())
        handOver();
}

void frmWork_OpeningSplash::imgTalmyre_Click()
{
    handOver();
}

void frmWork_OpeningSplash::keyPressEvent(QKeyEvent*)
{
    handOver();
}

bool frmWork_OpeningSplash::eventFilter(QObject* watched, QEvent* event)
{
    // Counts as a click only when the left button is released inside the logo; dragging off it
    // before release cancels.
    if (watched == imgTalmyre && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton
        && imgTalmyre->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
        imgTalmyre_Click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void frmWork_OpeningSplash::handOver()
{
    if (handedOver_)
        return;
    handedOver_ = true;
    // Both timers stop before the unload, so no later tick acts on a splash that has handed over.
    tmrMovie.setEnabled(false);
    tmrOpeningSplash.setEnabled(false);
    forms::unload(objectName());
    if (QWidget* main = forms::get(kBigPanel))
        main->show();
}

}  // namespace app::workforms

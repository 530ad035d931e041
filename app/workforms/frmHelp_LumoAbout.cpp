/*
 * Builds a fixed-size box in code, fills its texts from the language table and plays a picture
 * sequence once. The constructor places the widgets and sets the timer handler before Form_Load
 * starts the timer, so the first tick finds both ready. Each tick draws one picture and moves
 * frame_ on, until a tick past the last one stops the timer.
 */
#include "app/workforms/frmHelp_LumoAbout.h"

#include "app/core/bitmaps.h"
#include "app/core/forms.h"
#include "app/core/twips.h"
#include "app/core/ui_text.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

namespace app::workforms {

using namespace app::core;

namespace {

constexpr int kLastShownFrame = 1317;  // + 20: the last picture, 1337
const QString kSection = QStringLiteral("HELP_LUMOABOUT_A");

}  // namespace

ProgramVersion programVersion()
{
    return {1, 0, 0};
}

QString aboutVersionLine(const ProgramVersion& version)
{
    return GetLangText(kSection, QStringLiteral("1")) + QStringLiteral("  ") + GetLangText(kSection, QStringLiteral("2"))
        + QStringLiteral("  ") + QStringLiteral("%1.%2.%3").arg(version.major).arg(version.minor).arg(version.revision);
}

frmHelp_LumoAbout::frmHelp_LumoAbout()
    : QWidget(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      Image1(new QLabel(this)),
      lblVersion(new QLabel(this)),
      cmdOk(new QPushButton(this)),
      tmrMovie(this, QStringLiteral("tmrMovie"), false, 50)
{
    setObjectName(QStringLiteral("frmHelp_LumoAbout"));
    Image1->setObjectName(QStringLiteral("Image1"));
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    lblVersion->setTextFormat(Qt::PlainText);
    Image1->setGeometry(10, 10, kLogoWidth, kLogoHeight);
    lblVersion->setGeometry(10, 20 + kLogoHeight, kLogoWidth, 24);
    cmdOk->setGeometry(kLogoWidth - 90, 54 + kLogoHeight, 100, 28);
    // The button ends at kLogoHeight + 54 + 28 = kLogoHeight + 82, and 10 more make the bottom
    // margin; its right edge, kLogoWidth + 10, lines up with the picture's.
    setFixedSize(kLogoWidth + 20, kLogoHeight + 92);
    tmrMovie.setHandler([this] { tmrMovie_Timer(); });
    connect(cmdOk, &QPushButton::clicked, this, [] { forms::unload(QStringLiteral("frmHelp_LumoAbout")); });
    Form_Load();
}

void frmHelp_LumoAbout::showPicture(int number)
{
    Image1->setPixmap(QPixmap::fromImage(bitmapResource(number)));
    shown_ = number;
}

void frmHelp_LumoAbout::Form_Load()
{
    frame_ = kLogoStill;
    tmrMovie.setInterval(50);
    tmrMovie.setEnabled(true);
    showPicture(kLogoStill);
    setWindowTitle(GetLangText(kSection, QStringLiteral("3")));
    lblVersion->setText(aboutVersionLine(programVersion()));
    cmdOk->setText(GetLangText(QStringLiteral("BUTTON_A"), QStringLiteral("1")));
    // Centres on the whole primary screen, using the fixed size set in the constructor; without a
    // screen the box is not moved.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
}

void frmHelp_LumoAbout::closeEvent(QCloseEvent* event)
{
    event->accept();
    // Stopped before the unload, so that no further tick draws into a box on its way out.
    tmrMovie.setEnabled(false);
    forms::unload(QStringLiteral("frmHelp_LumoAbout"));
}

void frmHelp_LumoAbout::tmrMovie_Timer()
{
    // frame_ runs 20 behind the picture: 1317 shows 1337 and becomes 1318, so the next tick ends
    // here with 1337 still on show.
    if (frame_ > kLastShownFrame) {
        tmrMovie.setInterval(0);
        tmrMovie.setEnabled(false);
        return;
    }
    showPicture(frame_ + 20);
    ++frame_;
}

}  // namespace app::workforms

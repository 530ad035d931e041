/*
 * Shows an alarm text in a window whose size follows the wrapped text. The constructor builds the
 * label and the button and then runs Form_Load(), which picks the text from the session state,
 * lets fitText() size everything and only then centres the window, since centring needs the final
 * size. Both OK and reject() end the dialog and unload it by its form name, so the next alarm
 * starts from a fresh load.
 */
#include "app/recording/frmAlarmMsg.h"

#include "app/core/forms.h"
#include "app/core/session_state.h"
#include "app/core/text_helpers.h"
#include "app/core/twips.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace app::recording {

namespace {

// These values are compared with LastAlarmType in the session state, so they must match what is
// stored there.
constexpr int kAlarmInput1 = 1;
constexpr int kAlarmInput2 = 2;
constexpr int kMotion = 100;

// Design values in twips: the label wraps at its width, the window is that
// much wider, and the button keeps its distance from the outer bottom.
constexpr int kLabelWidth = 3420;
constexpr int kLabelTop = 150;
constexpr int kWidthBesideLabel = 2000;
constexpr int kHeightBesideLabel = 1335;
constexpr int kButtonWidth = 1335;
constexpr int kButtonHeight = 330;
constexpr int kButtonHalfWidth = 670;  // half the button, rounded up
constexpr int kButtonAboveBottom = 510;

}  // namespace

frmAlarmMsg::frmAlarmMsg(const QString& formName, int kind)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      Label1(new QLabel(this)),
      Command1(new QPushButton(this)),
      kind_(kind)
{
    setObjectName(formName);
    core::forms::registerLoading(formName, this);
    // The input windows hold the alarm handling until the operator closes
    // them; the motion window does not.
    setModal(kind != kMotion);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextFormat(Qt::PlainText);
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label1->setWordWrap(true);
    Label1->setAutoFillBackground(true);
    QPalette palette = Label1->palette();
    palette.setColor(QPalette::Window, QColor(0xE0, 0xE0, 0xE0));
    Label1->setPalette(palette);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setText(QStringLiteral("OK"));
    Command1->setDefault(true);
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    Form_Load();
}

void frmAlarmMsg::Form_Load()
{
    const core::SessionState& s = core::session();
    setWindowTitle(QStringLiteral("ALARM"));
    // A window loaded while another kind of alarm is the latest one stays without text, so it does
    // not show a message that belongs to the other kind.
    if (s.LastAlarmType == kind_)
        fitText(core::TrimBlanks(kind_ == kMotion ? s.MotionAlarmMsgText : s.AlarmMessage));
    else
        fitText(QString());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        const QSize outer = outerSize();
        move(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
    }
    raise();
}

void frmAlarmMsg::fitText(const QString& text)
{
    using core::twipsToPixelsX;
    using core::twipsToPixelsY;
    const core::SessionState& s = core::session();
    const int labelWidth = twipsToPixelsX(kLabelWidth);
    Label1->setText(text);
    // heightForWidth() can return a negative value when a widget has no height for that width; the
    // limit keeps it out of the sums below.
    const int labelHeight = std::max(0, Label1->heightForWidth(labelWidth));
    const int outerWidth = labelWidth + twipsToPixelsX(kWidthBesideLabel);
    const int outerHeight = labelHeight + twipsToPixelsY(kHeightBesideLabel);
    Label1->setGeometry(outerWidth / 2 - labelWidth / 2, twipsToPixelsY(kLabelTop), labelWidth, labelHeight);
    const int buttonHeight = twipsToPixelsY(kButtonHeight);
    // The button follows the text. In twips its top lies at label height + 1335 - 330 - 510 =
    // label height + 495, which is 345 below the label's lower edge at label height + 150,
    // whatever the number of lines.
    Command1->setGeometry(outerWidth / 2 - twipsToPixelsX(kButtonHalfWidth),
                          outerHeight - buttonHeight - twipsToPixelsY(kButtonAboveBottom),
                          twipsToPixelsX(kButtonWidth), buttonHeight);
    // The sizes above are outer ones; the window's inside leaves room for
    // the title bar and the borders.
    setFixedSize(outerWidth - 2 * s.FrameWidth, outerHeight - s.CaptionHeight - 2 * s.FrameWidth);
}

// Adds back what fitText() took off for the title bar and borders, so the two must use the same
// terms.
QSize frmAlarmMsg::outerSize() const
{
    const core::SessionState& s = core::session();
    return {width() + 2 * s.FrameWidth, height() + s.CaptionHeight + 2 * s.FrameWidth};
}

void frmAlarmMsg::Command1_Click()
{
    done(Accepted);
    core::forms::unload(objectName());
}

// Replaces the plain QDialog behaviour, which would only hide the window and leave the form
// loaded.
void frmAlarmMsg::reject()
{
    done(Rejected);
    core::forms::unload(objectName());
}

void registerAlarmMessageForms()
{
    const std::pair<const char*, int> windows[] = {
        {"frmAlarmMsg1", kAlarmInput1}, {"frmAlarmMsg2", kAlarmInput2}, {"frmAlarmMsgMD", kMotion}};
    for (const auto& window : windows) {
        const QString formName = QLatin1String(window.first);
        const int kind = window.second;
        // The loader captures name and kind by value, because it runs after this loop and its
        // variables are gone.
        core::forms::setLoader(formName, [formName, kind] { return new frmAlarmMsg(formName, kind); });
    }
}

}  // namespace app::recording

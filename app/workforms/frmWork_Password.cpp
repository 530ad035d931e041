/*
 * Asks for a password and leaves the outcome in the session. The constructor lays out either
 * variant, chosen by live_, and Form_Load fills in the texts and resets the session flags. The
 * buttons only end the dialog; askPassword then runs cmdOk_Click or cmdCancel_Click according to
 * the presenter's answer, so a scripted answer takes the same path as a real click. The live
 * variant records OK or Cancel but stores and checks no password.
 */
#include "app/workforms/frmWork_Password.h"

#include "app/core/camera_passwords.h"
#include "app/core/forms.h"
#include "app/core/session_state.h"
#include "app/core/twips.h"
#include "app/core/ui_text.h"
#include "app/core/wire_text.h"
#include "platform/presenter/presenter.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QValidator>

#include <initializer_list>

namespace app::workforms {

using namespace app::core;

namespace {

const QString kCport = QStringLiteral("frmWork_Password_Cport");
const QString kLive = QStringLiteral("frmWork_Password_Live");
const QString kSection = QStringLiteral("WORK_PASSWORD_CPORT_A");

// Text the camera's 8-byte field carries whole: characters of its
// single-byte encoding, at most eight.
class WireFieldValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        // Invalid, unlike Intermediate, makes the line edit refuse the edit, so a character
        // outside the encoding or a ninth one never appears in the box.
        return fitsWireEncoding(input) && input.size() <= kPasswordLength ? Acceptable : Invalid;
    }
};

QLabel* makeLabel(QWidget* parent, const QString& name, const QRect& twips)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(twipsToPixels(twips));
    return label;
}

QLineEdit* makeBox(QWidget* parent, const char* name, const QRect& twips)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setGeometry(twipsToPixels(twips));
    box->setMaxLength(kPasswordLength);
    box->setValidator(new WireFieldValidator(box));
    return box;
}

}  // namespace

frmWork_Password_Cport::frmWork_Password_Cport(bool live)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      live_(live)
{
    setObjectName(live ? kLive : kCport);
    setModal(true);
    setFixedSize(twipsToPixels(QSize(4560, live ? 2580 : 2280)));
    // The live form has a second prompt line of 300 twips, so everything below it moves down by
    // that much and the form is 300 taller: the password box sits at 1080 or at 1380.
    const int shift = live ? 300 : 0;
    lblLabel[0] = makeLabel(this, live ? QStringLiteral("lblLabel(0)") : QStringLiteral("lblLabel"),
                            QRect(240, 180, 4080, 300));
    // On the other form this entry stays null, so code that walks lblLabel must test for it.
    if (live)
        lblLabel[1] = makeLabel(this, QStringLiteral("lblLabel(1)"), QRect(240, 480, 4080, 300));
    lblLabel_UserName = makeLabel(this, QStringLiteral("lblLabel_UserName"), QRect(240, 660 + shift, 1500, 300));
    lblLabel_Password = makeLabel(this, QStringLiteral("lblLabel_Password"), QRect(240, 1140 + shift, 1500, 300));
    txtUserName = makeBox(this, "txtUserName", QRect(1800, 600 + shift, 2520, 360));
    txtPassword = makeBox(this, "txtPassword", QRect(1800, 1080 + shift, 2520, 360));
    txtPassword->setEchoMode(QLineEdit::Password);
    cmdOk = new QPushButton(this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdOk->setGeometry(twipsToPixels(QRect(1800, 1680 + shift, 1200, 390)));
    cmdCancel = new QPushButton(this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(twipsToPixels(QRect(3120, 1680 + shift, 1200, 390)));
    // Enter and Esc do only what the buttons do.
    cmdOk->setAutoDefault(false);
    cmdCancel->setAutoDefault(false);
    // Connected to accept and reject, not to cmdOk_Click and cmdCancel_Click: askPassword calls
    // those after the dialog ends, and connecting them here as well would run them twice.
    connect(cmdOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    // A full box hands the focus on.
    connect(txtUserName, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.size() >= kPasswordLength)
            txtPassword->setFocus();
    });
    connect(txtPassword, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.size() >= kPasswordLength)
            cmdOk->setFocus();
    });
    Form_Load();
}

void frmWork_Password_Cport::Form_Load()
{
    SessionState& s = session();
    s.PasswordDlgOk = true;
    // The live form leaves PasswordEntered as it found it, here and in both button handlers.
    if (!live_)
        s.PasswordEntered = false;
    setWindowTitle(GetLangText(kSection, QStringLiteral("1")));
    if (live_) {
        lblLabel[0]->setText(GetLangText(kSection, QStringLiteral("5")));
        lblLabel[1]->setText(GetLangText(kSection, QStringLiteral("2")));
    } else {
        lblLabel[0]->setText(GetLangText(kSection, QStringLiteral("2")));
    }
    lblLabel_UserName->setText(GetLangText(kSection, QStringLiteral("3")));
    lblLabel_Password->setText(GetLangText(kSection, QStringLiteral("4")));
    cmdOk->setText(GetLangText(QStringLiteral("BUTTON_A"), QStringLiteral("1")));
    cmdCancel->setText(GetLangText(QStringLiteral("BUTTON_A"), QStringLiteral("2")));
    // Has to follow the texts, whose length decides the wrapping, and precede the centring, which
    // uses the final height.
    fitPrompt();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
}

void frmWork_Password_Cport::fitPrompt()
{
    // Height added so far, carried from one prompt to the next. If the first prompt is 20 high and
    // needs 50, grown is 30 and the second moves down 30; if that one needs 35 instead of 20,
    // grown is 45, and the controls and the form's height change by 45.
    int grown = 0;
    for (QLabel* prompt : lblLabel) {
        if (!prompt)
            continue;
        prompt->move(prompt->x(), prompt->y() + grown);
        // Wrapping must be on before heightForWidth is asked, since a label without it reports no
        // height for a width.
        prompt->setWordWrap(true);
        const int needed = prompt->heightForWidth(prompt->width());
        if (needed > prompt->height()) {
            grown += needed - prompt->height();
            prompt->resize(prompt->width(), needed);
        }
    }
    if (grown == 0)
        return;
    for (QWidget* below : std::initializer_list<QWidget*>{lblLabel_UserName, lblLabel_Password, txtUserName,
                                                          txtPassword, cmdOk, cmdCancel})
        below->move(below->x(), below->y() + grown);
    setFixedSize(width(), height() + grown);
}

void frmWork_Password_Cport::cmdOk_Click()
{
    SessionState& s = session();
    if (live_)
        return;
    // The typed text as the eight-byte field; the camera check here is the
    // dialog's own, its result is the caller's to find out again.
    const QString typed = wireField(txtPassword->text(), kPasswordLength);
    // AskLevel2 decides both which session password is overwritten and which level is checked; the
    // other level's password stays as it was.
    if (s.AskLevel2) {
        s.PasswordLevel2 = typed;
        checkPasswordOnCamera(2, s.PasswordLevel2);
    } else {
        s.PasswordLevel1 = typed;
        checkPasswordOnCamera(1, s.PasswordLevel1);
    }
    s.PasswordCancelled = false;
    s.PasswordDlgOk = true;
    // Means that a password was typed, not that the camera accepted it: the result of the check
    // does not affect these flags.
    s.PasswordEntered = true;
}

void frmWork_Password_Cport::cmdCancel_Click()
{
    SessionState& s = session();
    // The stored passwords are not touched by a cancel.
    s.PasswordDlgOk = false;
    if (live_)
        return;
    s.PasswordEntered = false;
    s.PasswordCancelled = true;
}

bool frmWork_Password_Cport::askPassword()
{
    const bool ok = platform::presenter::showDialog(*this);
    // The handlers must run before the box is cleared, because cmdOk_Click reads the password from
    // it.
    if (ok)
        cmdOk_Click();
    else
        cmdCancel_Click();
    // The typed password does not stay in a widget.
    txtPassword->clear();
    return ok;
}

void registerPasswordForms()
{
    // Only the loaders are stored here; a dialog is built when its loader is called. The names are
    // the same constants the constructor uses as object names, so lookup and object name agree.
    forms::setLoader(kCport, [] { return new frmWork_Password_Cport(false); });
    forms::setLoader(kLive, [] { return new frmWork_Password_Live(); });
}

}  // namespace app::workforms

/*
 * Edits the RTSP and RTP client ports together with the flags that say whether each is used. The
 * constructor loads the fields from the caller's settings, and updateEnabled then keeps each edit
 * in step with its check box and the read-only state. cmdOK_Click checks first and stores last,
 * writing straight into the settings the dialog holds by reference, so those must outlive it.
 */
#include "stream/control/ditails_dialog.h"

#include "stream/control/port_fields.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace stream::control {

DitailsDialog::DitailsDialog(StreamSettingsCopy& settings, bool readOnly, QWidget* parent)
    : ModalDialog(parent), settings_(settings), readOnly_(readOnly)
{
    setObjectName(QStringLiteral("Ditails"));
    setWindowTitle(QStringLiteral("Ditails"));

    auto* note = new QLabel(QStringLiteral("Change the RTSP port (for control commands) and the RTP port (for the "
                                           "audio and video data) of Gantrel communication.\n"
                                           "Please confirm correct value to Network Administrator."),
                            this);
    note->setObjectName(QStringLiteral("lblNote"));
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);

    chkUseRtspPort = new QCheckBox(QStringLiteral("Use this port number."), this);
    chkUseRtspPort->setObjectName(QStringLiteral("chkUseRtspPort"));
    // A flag with any non-zero value shows as checked, and OK stores it back as 1.
    chkUseRtspPort->setChecked(settings.useSpecificRtspPort != 0);
    txtRtspPort = makeDigitsEdit(this, QStringLiteral("txtRtspPort"), settings.clientRtspPort);
    chkUseRtpPort = new QCheckBox(QStringLiteral("Use this port number."), this);
    chkUseRtpPort->setObjectName(QStringLiteral("chkUseRtpPort"));
    chkUseRtpPort->setChecked(settings.useSpecificRtpPort != 0);
    txtRtpPort = makeDigitsEdit(this, QStringLiteral("txtRtpPort"), settings.clientRtpPort);

    auto* grid = new QGridLayout;
    grid->addWidget(chkUseRtspPort, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("RTSP port:"), this), 0, 1);
    grid->addWidget(txtRtspPort, 0, 2);
    grid->addWidget(chkUseRtpPort, 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("RTP port:"), this), 1, 1);
    grid->addWidget(txtRtpPort, 1, 2);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addLayout(grid);
    layout->addWidget(buttons);

    // A click on a box enables or disables its edit at once (also when code
    // sets the box, as the forms runtime does).
    connect(chkUseRtspPort, &QCheckBox::toggled, this, [this] { updateEnabled(); });
    connect(chkUseRtpPort, &QCheckBox::toggled, this, [this] { updateEnabled(); });
    // The boxes were set before their signals were connected, so the starting state has to be
    // applied here.
    updateEnabled();
}

void DitailsDialog::updateEnabled()
{
    chkUseRtspPort->setEnabled(!readOnly_);
    chkUseRtpPort->setEnabled(!readOnly_);
    // Disabling an edit keeps its text, so unchecking and checking the box again brings the same
    // number back.
    txtRtspPort->setEnabled(!readOnly_ && chkUseRtspPort->isChecked());
    txtRtpPort->setEnabled(!readOnly_ && chkUseRtpPort->isChecked());
}

bool DitailsDialog::cmdOK_Click()
{
    // A read-only OK closes the dialog without checking or storing.
    if (readOnly_)
        return true;
    // Both ports are checked even when their boxes are clear, because both numbers are stored
    // below.
    const auto rtsp = checkedPort(this, *txtRtspPort, QStringLiteral("RTSP port"));
    if (!rtsp)
        return false;
    const auto rtp = checkedPort(this, *txtRtpPort, QStringLiteral("RTP port"));
    if (!rtp)
        return false;
    const bool useRtsp = chkUseRtspPort->isChecked();
    // With castHttpPort at 8080, an RTSP port of 8080 is refused while its box is checked but
    // accepted while it is clear. The box's present state counts here, not the stored flag.
    if (useRtsp && *rtsp == settings_.castHttpPort) {
        showExclamation(this, QString::fromLatin1(kSamePortMessage));
        return false;
    }
    // No setting is touched before this point, so a refused OK leaves all four as they were. The
    // numbers are stored even for a clear box, which keeps them for a later use.
    settings_.useSpecificRtspPort = useRtsp ? 1 : 0;
    settings_.clientRtspPort = *rtsp;
    settings_.useSpecificRtpPort = chkUseRtpPort->isChecked() ? 1 : 0;
    settings_.clientRtpPort = *rtp;
    return true;
}

}  // namespace stream::control

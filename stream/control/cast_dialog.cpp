/*
 * Edits the port and client limit of an HTTP cast and lists the URLs built from this computer's
 * name and addresses. The constructor resolves the host, fills the fields from the caller's
 * settings, wires the widgets and then builds the list; later edits of the port rebuild it.
 * Nothing is written to the settings until cmdOK_Click, reached through the base class's accept or
 * run, has passed its checks. The settings are held by reference, so they must outlive the dialog.
 */
#include "stream/control/cast_dialog.h"

#include "stream/control/ditails_dialog.h"
#include "stream/control/port_fields.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace stream::control {

CastDialog::CastDialog(StreamSettingsCopy& settings, bool readOnly, HostResolver resolver, QWidget* parent)
    : ModalDialog(parent), settings_(settings), readOnly_(readOnly)
{
    setObjectName(QStringLiteral("Cast"));
    setWindowTitle(QStringLiteral("Cast"));
    // Calling an empty std::function would throw, so without a resolver the host keeps no name and
    // no addresses. The result is stored, so the lookup runs once per dialog and not on each
    // rebuild.
    if (resolver)
        host_ = resolver();

    auto* note = new QLabel(
        QStringLiteral("Change HTTP port network broadcasting.\nPlease confirm correct value to Network Administrator."),
        this);
    note->setTextFormat(Qt::PlainText);

    txtHttpPort = makeDigitsEdit(this, QStringLiteral("txtHttpPort"), settings.castHttpPort);
    txtMaxClients = makeDigitsEdit(this, QStringLiteral("txtMaxClients"), settings.maxCastClients);
    udMaxClients = new QSpinBox(this);
    udMaxClients->setObjectName(QStringLiteral("udMaxClients"));
    udMaxClients->setRange(kMinCastClients, kMaxCastClients);
    // Set before the signals are connected, so clamping a stored value to the range does not
    // rewrite the edit.
    udMaxClients->setValue(static_cast<int>(settings.maxCastClients));
    // Shows only its arrows: the number is the edit beside it.
    udMaxClients->setFixedWidth(18);
    cmdFindFreePort = new QPushButton(QStringLiteral("find free port"), this);
    cmdFindFreePort->setObjectName(QStringLiteral("cmdFindFreePort"));
    lstUrls = new QListWidget(this);
    lstUrls->setObjectName(QStringLiteral("lstUrls"));
    lstUrls->setContextMenuPolicy(Qt::CustomContextMenu);
    cmdCopy = new QPushButton(QStringLiteral("Copy"), this);
    cmdCopy->setObjectName(QStringLiteral("cmdCopy"));
    cmdCopy->hide();

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("HTTP port:"), this), 0, 0);
    grid->addWidget(txtHttpPort, 0, 1);
    grid->addWidget(cmdFindFreePort, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Max clients:"), this), 1, 0);
    grid->addWidget(txtMaxClients, 1, 1);
    grid->addWidget(udMaxClients, 1, 2, Qt::AlignLeft);
    grid->addWidget(new QLabel(QStringLiteral("internet URL:"), this), 2, 0);
    grid->addWidget(lstUrls, 3, 0, 1, 3);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // accept is virtual, so this pointer reaches ModalDialog::accept, which closes the dialog only
    // once cmdOK_Click returns true.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addLayout(grid);
    layout->addWidget(cmdCopy);
    layout->addWidget(buttons);

    // The up-down and its edit follow each other, as a buddy pair does.
    connect(udMaxClients, &QSpinBox::valueChanged, this, [this](int value) {
        // Compares numbers, not text: typing "05" moves the spin box to 5, whose signal then finds
        // 5 in the edit and leaves the typed zero alone.
        if (fieldNumber(txtMaxClients->text(), kMaxCastClients) != std::optional<std::uint32_t>(value))
            txtMaxClients->setText(QString::number(value));
    });
    connect(txtMaxClients, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Half-typed text leaves the spin box where it was: an empty edit reads as 0, below the
        // minimum, and 11 gives no number.
        if (auto count = fieldNumber(text, kMaxCastClients); count && *count >= kMinCastClients)
            udMaxClients->setValue(static_cast<int>(*count));
    });
    connect(txtHttpPort, &QLineEdit::textChanged, this, [this] { rebuildUrls(); });
    connect(cmdFindFreePort, &QPushButton::clicked, this, [this] { cmdFindFreePort_Click(); });
    connect(lstUrls, &QListWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // exec returns after the menu has closed and a chosen action has fired, so the menu can be
        // destroyed at the end of this block.
        if (auto menu = listContextMenu())
            menu->exec(lstUrls->viewport()->mapToGlobal(at));
    });

    // The URL list is left out, so its lines can still be copied in a read-only dialog.
    for (QWidget* input : {static_cast<QWidget*>(txtHttpPort), static_cast<QWidget*>(txtMaxClients),
                           static_cast<QWidget*>(udMaxClients), static_cast<QWidget*>(cmdFindFreePort)})
        input->setEnabled(!readOnly);
    // The port's text was set before its signal was connected, so the first list has to be built
    // here.
    rebuildUrls();
}

void CastDialog::rebuildUrls()
{
    // With runningCastPort at 8080, typing 9000 leaves the URLs at 8080.
    const QString port = settings_.runningCastPort != 0 ? QString::number(settings_.runningCastPort)
                                                         : txtHttpPort->text();
    lstUrls->clear();
    auto add = [&](const std::string& host) {
        // Both values go in through one arg call, so a percent sign in the host is not taken for a
        // place marker.
        lstUrls->addItem(QStringLiteral("http://%1:%2").arg(QString::fromStdString(host), port));
    };
    add(host_.hostName);
    for (const std::string& address : host_.ipv4)
        add(address);
}

void CastDialog::cmdFindFreePort_Click()
{
    const std::optional<std::uint16_t> port = findPort_ ? findPort_() : std::nullopt;
    if (!port) {
        showExclamation(this, QString::fromLatin1(kFreePortFailedMessage));
        return;
    }
    // The edit's change rebuilds the list; an unchanged text still does.
    txtHttpPort->setText(QString::number(*port));
    rebuildUrls();
}

std::unique_ptr<QMenu> CastDialog::listContextMenu()
{
    // Qt tracks the current item apart from the selection, so a current line may be unselected;
    // both are tested.
    if (!lstUrls->currentItem() || !lstUrls->currentItem()->isSelected())
        return nullptr;
    auto menu = std::make_unique<QMenu>(this);
    menu->setObjectName(QStringLiteral("mnuUrls"));
    QAction* copy = menu->addAction(cmdCopy->text());
    connect(copy, &QAction::triggered, this, [this] { copySelectedLine(); });
    return menu;
}

void CastDialog::copySelectedLine()
{
    if (QListWidgetItem* item = lstUrls->currentItem(); item && item->isSelected())
        QApplication::clipboard()->setText(item->text());
}

bool CastDialog::cmdOK_Click()
{
    if (readOnly_)
        return true;
    const auto clients = fieldNumber(txtMaxClients->text(), kMaxCastClients);
    if (!clients || *clients < kMinCastClients) {
        showExclamation(this, QString::fromLatin1(kClientCountMessage));
        return false;
    }
    const auto port = checkedPort(this, *txtHttpPort, QStringLiteral("HTTP port"));
    if (!port)
        return false;
    // The RTSP port clashes only while it is in use. DitailsDialog makes the same test from its
    // side against castHttpPort.
    if (settings_.useSpecificRtspPort != 0 && *port == settings_.clientRtspPort) {
        showExclamation(this, QString::fromLatin1(kSamePortMessage));
        return false;
    }
    // Stored together after the last check, so a refused OK leaves both settings as they were.
    settings_.castHttpPort = *port;
    settings_.maxCastClients = *clients;
    return true;
}

}  // namespace stream::control

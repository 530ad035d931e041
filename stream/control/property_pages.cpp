/*
 * Builds the control's property pages and the tabbed dialog that shows them. A page's exchange
 * method passes its bound fields to small helpers, which get or put one property through the
 * control's dispatch table and convert it to text, a list position or a number. The sheet creates
 * its tabs from the class table and loads each page as it is made; Apply saves all pages before it
 * loads them again. Pages keep no link to the control, but the sheet holds it by reference, so the
 * control must outlive the sheet.
 */
#include "stream/control/property_pages.h"

#include "platform/automation/dispatch.h"
#include "platform/presenter/presenter.h"
#include "stream/control/property_dialog.h"
#include "stream/control/quimbrel_ctrl.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <optional>
#include <string_view>
#include <variant>

namespace stream::control {

using platform::automation::AutomationObject;
using platform::automation::InvokeError;
using platform::automation::MemberKind;
using platform::automation::Variant;

namespace {

// A property named by DISPID, or by a name looked up without case.
using PropertyKey = std::variant<std::int32_t, std::string_view>;

std::optional<Variant> readProperty(AutomationObject& control, PropertyKey key)
{
    std::vector<Variant> args;
    Variant result;
    const InvokeError error = std::holds_alternative<std::int32_t>(key)
                                  ? invoke(control, std::get<std::int32_t>(key), MemberKind::PropertyGet, args, result)
                                  : invoke(control, std::get<std::string_view>(key), MemberKind::PropertyGet, args,
                                           result);
    if (error != InvokeError::None)
        return std::nullopt;
    return result;
}

// The value goes in as the put's single argument. The error code is not passed on, so a refused
// write shows only when the property is read again, as cmdApply_Click does.
void writeProperty(AutomationObject& control, PropertyKey key, Variant value)
{
    std::vector<Variant> args{std::move(value)};
    Variant result;
    if (std::holds_alternative<std::int32_t>(key))
        invoke(control, std::get<std::int32_t>(key), MemberKind::PropertyPut, args, result);
    else
        invoke(control, std::get<std::string_view>(key), MemberKind::PropertyPut, args, result);
}

void exchangeText(AutomationObject& control, PageExchange direction, PropertyKey key, QLineEdit* edit)
{
    // Ports travel as text too, because the control declares them as string properties. Saving "
    // 8554 " as the server port stores "8554", which the next load puts into the field.
    if (direction == PageExchange::Save) {
        writeProperty(control, key, Variant(edit->text().toStdString()));
    } else if (auto value = readProperty(control, key)) {
        edit->setText(QString::fromStdString(value->asString()));
    }
}

// A list bound by index: the property's value is the item's position.
void exchangeIndex(AutomationObject& control, PageExchange direction, std::int32_t dispid, QComboBox* list)
{
    // A list with no selection gives index -1. The control's WindowSize, Zoom and AutoPlay setters
    // refuse it, so saving such a page keeps the old value.
    if (direction == PageExchange::Save) {
        writeProperty(control, dispid, Variant(static_cast<std::int32_t>(list->currentIndex())));
    } else if (auto value = readProperty(control, dispid)) {
        // WindowSize may be 0 to 3 while its list has two items. A value of 2 fails the test
        // against count 2 and selects nothing; a later save sends -1, and the control keeps 2.
        const std::int32_t index = value->asI4();
        // A value the list has no item for selects nothing.
        list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
    }
}

QLineEdit* makeEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

QComboBox* makeList(QWidget* parent, const char* name, const QStringList& items)
{
    auto* list = new QComboBox(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->addItems(items);
    return list;
}

}  // namespace

// ---- General ----

CQuimbrelPropPage::CQuimbrelPropPage(QWidget* parent) : PropertyPage(parent)
{
    setObjectName(QStringLiteral("CQuimbrelPropPage"));
    txtServerIpAddress = makeEdit(this, "txtServerIpAddress");
    txtServerRtspPort = makeEdit(this, "txtServerRtspPort");
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Server IP Sddress:"), txtServerIpAddress);
    form->addRow(QStringLiteral("Server RTSP Port:"), txtServerRtspPort);
}

void CQuimbrelPropPage::exchange(AutomationObject& control, PageExchange direction)
{
    // The address is bound by name, as the page was written against it.
    exchangeText(control, direction, std::string_view("ServerIPAddress"), txtServerIpAddress);
    // With no port set, the control answers with the default from its settings. Typing "abc" and
    // applying leaves the port as it was, and the reload replaces the typed text.
    exchangeText(control, direction, kDispidServerRtspPort, txtServerRtspPort);
}

// ---- Ditails ----

CQuimbrelDitailPropPage::CQuimbrelDitailPropPage(QWidget* parent) : PropertyPage(parent)
{
    setObjectName(QStringLiteral("CQuimbrelDitailPropPage"));
    txtClientRtspPort = makeEdit(this, "txtClientRtspPort");
    txtClientRtpPort = makeEdit(this, "txtClientRtpPort");
    txtClientHttpPort = makeEdit(this, "txtClientHttpPort");
    spnMaxClient = new QSpinBox(this);
    spnMaxClient->setObjectName(QStringLiteral("spnMaxClient"));
    // This matches the 0 to 10 that SetMaxConnectCount accepts, so the box cannot send a count the
    // control refuses, and setValue clamps a loaded one.
    spnMaxClient->setRange(0, kMaxClients);

    auto* client = new QGroupBox(QStringLiteral("Client"), this);
    auto* clientForm = new QFormLayout(client);
    clientForm->addRow(QStringLiteral("RTSP port:"), txtClientRtspPort);
    clientForm->addRow(QStringLiteral("RTP port:"), txtClientRtpPort);
    auto* cast = new QGroupBox(QStringLiteral("Cast"), this);
    auto* castForm = new QFormLayout(cast);
    castForm->addRow(QStringLiteral("HTTP port:"), txtClientHttpPort);
    castForm->addRow(QStringLiteral("Max client:"), spnMaxClient);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(client);
    layout->addWidget(cast);
}

void CQuimbrelDitailPropPage::exchange(AutomationObject& control, PageExchange direction)
{
    // Client ports do not stay blank: empty text comes back from the control as "default" on the
    // reload.
    exchangeText(control, direction, kDispidClientRtspPort, txtClientRtspPort);
    exchangeText(control, direction, kDispidClientRtpPort, txtClientRtpPort);
    exchangeText(control, direction, kDispidClientHttpPort, txtClientHttpPort);
    if (direction == PageExchange::Save)
        writeProperty(control, kDispidMaxConnectCount, Variant(static_cast<std::int32_t>(spnMaxClient->value())));
    else if (auto value = readProperty(control, kDispidMaxConnectCount))
        spnMaxClient->setValue(value->asI4());
}

// ---- Layout ----

CQuimbrelLayoutPropPage::CQuimbrelLayoutPropPage(QWidget* parent) : PropertyPage(parent)
{
    setObjectName(QStringLiteral("CQuimbrelLayoutPropPage"));
    cboWindowSize = makeList(this, "cboWindowSize", {QStringLiteral("Full"), QStringLiteral("Small")});
    // The order of the items is the property's meaning, since the position is stored: 0 is the
    // settings' default and 4 is fit to window. It must stay in step with kRates in
    // CQuimbrelCtrl::applyZoom.
    cboZoom = makeList(this, "cboZoom",
                       {QStringLiteral("default"), QStringLiteral("Half size"), QStringLiteral("Real size"),
                        QStringLiteral("Double size"), QStringLiteral("Fit to window"), QStringLiteral("Custom")});
    auto* window = new QGroupBox(QStringLiteral("Window size"), this);
    (new QVBoxLayout(window))->addWidget(cboWindowSize);
    auto* zoom = new QGroupBox(QStringLiteral("Zoom"), this);
    (new QVBoxLayout(zoom))->addWidget(cboZoom);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(window);
    layout->addWidget(zoom);
    // The loop variable is a reference to the array slot, so the new pointers replace the nulls in
    // spnAreas. The boxes are in no layout but have the page as parent, which deletes them.
    for (QSpinBox*& field : spnAreas) {
        field = new QSpinBox(this);
        field->setRange(-1, 1 << 16);
        field->hide();
    }
}

void CQuimbrelLayoutPropPage::exchange(AutomationObject& control, PageExchange direction)
{
    exchangeIndex(control, direction, kDispidWindowSize, cboWindowSize);
    exchangeIndex(control, direction, kDispidZoom, cboZoom);
}

// ---- Other ----

CQuimbrelOtherPropPage::CQuimbrelOtherPropPage(QWidget* parent) : PropertyPage(parent)
{
    setObjectName(QStringLiteral("CQuimbrelOtherPropPage"));
    // Positions 0 to 3 are the values SetAutoPlay accepts, so an item added here needs a wider
    // range there.
    cboAutoPlay = makeList(this, "cboAutoPlay",
                           {QStringLiteral("Stop"), QStringLiteral("View"), QStringLiteral("Capture"),
                            QStringLiteral("Cast")});
    txtFolderPath = makeEdit(this, "txtFolderPath");
    cmdBrowse = new QPushButton(QStringLiteral("Browse..."), this);
    cmdBrowse->setObjectName(QStringLiteral("cmdBrowse"));
    auto* folder = new QHBoxLayout;
    folder->addWidget(txtFolderPath);
    folder->addWidget(cmdBrowse);
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Auto play:"), cboAutoPlay);
    form->addRow(QStringLiteral("Capture folder path:"), folder);
    connect(cmdBrowse, &QPushButton::clicked, this, [this] { cmdBrowse_Click(); });
}

void CQuimbrelOtherPropPage::exchange(AutomationObject& control, PageExchange direction)
{
    exchangeIndex(control, direction, kDispidAutoPlay, cboAutoPlay);
    exchangeText(control, direction, kDispidFolderPath, txtFolderPath);
}

void CQuimbrelOtherPropPage::cmdBrowse_Click()
{
    // A chosen folder goes into the edit alone; the control gets it with the next save. Without a
    // choice the typed path stays.
    if (auto folder = platform::presenter::chooseFolder(this, QString::fromLatin1(kFolderBrowserTitle),
                                                        txtFolderPath->text()))
        txtFolderPath->setText(*folder);
}

// ---- classes ----

const std::vector<PropertyPageClass>& propertyPageClasses()
{
    // Built on the first call and kept for the rest of the run, so callers may hold the reference.
    // Each create function returns a page without a parent, which the caller has to give an owner.
    static const std::vector<PropertyPageClass> classes = {
        {"CQuimbrelPropPage", "{E6CE2EAA-B358-4F44-A589-249DF9832B08}", "QUIMBREL.QuimbrelPropPage.1", "General",
         "LumoStream Property Page", [] { return new CQuimbrelPropPage; }},
        {"CQuimbrelLayoutPropPage", "{E2C991E5-AD0B-400D-9005-1E463D5269DF}", "Quimbrel.CQuimbrelLayoutPropPage",
         "Layout", "Layout", [] { return new CQuimbrelLayoutPropPage; }},
        {"CQuimbrelDitailPropPage", "{78C683E8-51E6-4370-838D-C4D6496D8DB2}", "Quimbrel.CQuimbrelDitailPropPage",
         "Ditails", "Ditails", [] { return new CQuimbrelDitailPropPage; }},
        {"CQuimbrelOtherPropPage", "{25CE95D1-CC66-451A-924D-1E0480FAB333}", "Quimbrel.CQuimbrelOtherPropPage",
         "Other", "Other", [] { return new CQuimbrelOtherPropPage; }},
    };
    return classes;
}

const platform::automation::DispatchTable& PropertyPageObject::dispatchTable() const
{
    static const platform::automation::DispatchTable none;
    return none;
}

// ---- the tabbed dialog ----

QuimbrelPropertySheet::QuimbrelPropertySheet(AutomationObject& control, QWidget* parent)
    : ModalDialog(parent), control_(control)
{
    setObjectName(QStringLiteral("PropertyPages"));
    setWindowTitle(QStringLiteral("Quimbrel Properties"));
    tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("tabs"));
    for (const PropertyPageClass& pageClass : propertyPageClasses()) {
        PropertyPage* page = pageClass.create();
        // addTab makes the tab widget the page's owner. The pointers kept in pages own nothing and
        // are valid as long as tabs is.
        tabs->addTab(page, QString::fromLatin1(pageClass.caption));
        pages.push_back(page);
        page->exchange(control_, PageExchange::Load);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply,
                                         this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Apply has a role of its own and triggers neither accepted nor rejected, so it needs this
    // connection; button() is not null because Apply was requested above.
    connect(buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, this, [this] { cmdApply_Click(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(buttons);
}

void QuimbrelPropertySheet::cmdApply_Click()
{
    // Two passes make sure each field is read after the last write, so a property changed as a
    // side effect of a later page's save is shown as well.
    for (PropertyPage* page : pages)
        page->exchange(control_, PageExchange::Save);
    // The control may have refused a value: the fields show what it kept.
    for (PropertyPage* page : pages)
        page->exchange(control_, PageExchange::Load);
}

bool QuimbrelPropertySheet::cmdOK_Click()
{
    // The result is true whatever the control kept, so a refused entry does not count as a failed
    // OK.
    cmdApply_Click();
    return true;
}

bool showPropertyPages(AutomationObject& control, QWidget* parent)
{
    QuimbrelPropertySheet sheet(control, parent);
    return sheet.run();
}

}  // namespace stream::control

#pragma once
// The control's four property pages (General, Ditails, Layout, Other). Each
// page exchanges its fields with the control's automation properties through
// the control's dispatch table, so it works on any instance a host holds.
// A host shows them as one tabbed dialog (the properties verb); each page is
// also a class of its own in the class-factory table and the registration.

#include "platform/automation/automation_object.h"
#include "stream/control/modal_dialog.h"

#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace stream::control {

enum class PageExchange { Load, Save };

class PropertyPage : public QWidget {
public:
    explicit PropertyPage(QWidget* parent) : QWidget(parent) {}
    // Load: the properties into the fields; Save: the fields into the
    // properties. A property the control does not answer leaves its field
    // (or the property) as it was.
    virtual void exchange(platform::automation::AutomationObject& control, PageExchange direction) = 0;
};

class CQuimbrelPropPage : public PropertyPage {
public:
    explicit CQuimbrelPropPage(QWidget* parent = nullptr);
    void exchange(platform::automation::AutomationObject& control, PageExchange direction) override;

    QLineEdit* txtServerIpAddress;  // 232
    QLineEdit* txtServerRtspPort;   // 233
};

class CQuimbrelDitailPropPage : public PropertyPage {
public:
    static constexpr int kMaxClients = 10;

    explicit CQuimbrelDitailPropPage(QWidget* parent = nullptr);
    void exchange(platform::automation::AutomationObject& control, PageExchange direction) override;

    QLineEdit* txtClientRtspPort;  // 209
    QLineEdit* txtClientRtpPort;   // 214
    QLineEdit* txtClientHttpPort;  // 221
    QSpinBox* spnMaxClient;        // 256 with its up-down 257: 0..10
};

class CQuimbrelLayoutPropPage : public PropertyPage {
public:
    explicit CQuimbrelLayoutPropPage(QWidget* parent = nullptr);
    void exchange(platform::automation::AutomationObject& control, PageExchange direction) override;

    QComboBox* cboWindowSize;  // 238: "Full", "Small"
    QComboBox* cboZoom;        // 239: "default" ... "Custom"
    // Source and destination area (left, top, width, height): hidden, they
    // exchange nothing.
    std::array<QSpinBox*, 8> spnAreas{};
};

class CQuimbrelOtherPropPage : public PropertyPage {
public:
    explicit CQuimbrelOtherPropPage(QWidget* parent = nullptr);
    void exchange(platform::automation::AutomationObject& control, PageExchange direction) override;
    void cmdBrowse_Click();

    QComboBox* cboAutoPlay;    // 248: "Stop", "View", "Capture", "Cast"
    QLineEdit* txtFolderPath;  // 249
    QPushButton* cmdBrowse;    // 250
};

// One page class as the class-factory table and the registration know it.
struct PropertyPageClass {
    const char* className;
    const char* clsid;
    const char* progId;
    const char* caption;          // the tab's title
    const char* registeredName;   // the caption string it is registered with
    std::function<PropertyPage*()> create;
};

// The control's pages in the order it lists them: General, Layout, Ditails,
// Other.
const std::vector<PropertyPageClass>& propertyPageClasses();

// The tabbed dialog of all four pages on one control: the pages load when it
// opens; OK and Apply save every page.
class QuimbrelPropertySheet : public ModalDialog {
public:
    explicit QuimbrelPropertySheet(platform::automation::AutomationObject& control, QWidget* parent = nullptr);

    bool cmdOK_Click() override;
    void cmdApply_Click();

    QTabWidget* tabs;
    std::vector<PropertyPage*> pages;

private:
    platform::automation::AutomationObject& control_;
};

// The properties verb: shows the pages of `control`; true after OK.
bool showPropertyPages(platform::automation::AutomationObject& control, QWidget* parent = nullptr);

// The object the class factory makes for a page class: it owns the page
// widget and has no members of its own.
class PropertyPageObject : public platform::automation::AutomationObject {
public:
    explicit PropertyPageObject(PropertyPage* page) { setWidget(page); }
    const platform::automation::DispatchTable& dispatchTable() const override;
    PropertyPage* page() const { return static_cast<PropertyPage*>(widget()); }
};

}  // namespace stream::control

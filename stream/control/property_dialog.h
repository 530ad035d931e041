#pragma once
// The "Property" dialog that the panel's settings button opens: default
// zoom and capture folder, and the ways to the "Ditails" and "Cast" dialogs
// and to the control's About dialog. It edits a settings copy; while the
// view runs it only shows the values.

#include "stream/control/host_addresses.h"
#include "stream/control/modal_dialog.h"
#include "stream/control/settings_copy.h"

#include <functional>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace stream::control {

inline constexpr const char* kFolderBrowserTitle = "Please select folder.";

class PropertyDialog : public ModalDialog {
public:
    PropertyDialog(StreamSettingsCopy& settings, bool readOnly, std::function<void()> aboutBox,
                   HostResolver resolver = resolveThisHost, QWidget* parent = nullptr);

    bool cmdOK_Click() override;
    void cmdBrowse_Click();
    void cmdDetails_Click();
    void cmdCast_Click();
    void cmdVersion_Click();

    QComboBox* cboZoom;        // 208: "Real size", "Fit to window"
    QLineEdit* txtFolder;      // 216
    QPushButton* cmdBrowse;    // 210
    QPushButton* cmdDetails;   // 211
    QPushButton* cmdCast;      // 227
    QPushButton* cmdVersion;   // 205
    QPlainTextEdit* txtUnused; // 231, hidden

private:
    StreamSettingsCopy& settings_;
    const bool readOnly_;
    std::function<void()> aboutBox_;
    HostResolver resolver_;
};

}  // namespace stream::control

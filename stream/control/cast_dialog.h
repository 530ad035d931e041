#pragma once
// The "Cast" dialog: the HTTP port and the client limit of the cast, and the
// URLs at which the cast can be reached ("http://<host or address>:<port>",
// the running cast's port while one runs). "find free port" asks the system
// for an unused TCP port; the list's context menu copies a line to the
// clipboard.

#include "stream/control/host_addresses.h"
#include "stream/control/modal_dialog.h"
#include "stream/control/settings_copy.h"

#include <memory>

class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QSpinBox;

namespace stream::control {

inline constexpr const char* kClientCountMessage = "Please enter an integer between 1 and 10 into 'Max clients'.";
inline constexpr const char* kFreePortFailedMessage = "Free port search failed.";
inline constexpr int kMinCastClients = 1;
inline constexpr int kMaxCastClients = 10;

class CastDialog : public ModalDialog {
public:
    CastDialog(StreamSettingsCopy& settings, bool readOnly, HostResolver resolver = resolveThisHost,
               QWidget* parent = nullptr);

    bool cmdOK_Click() override;
    void cmdFindFreePort_Click();
    // The list's context menu, with its one item; null when no line is
    // selected. Its item copies the selected line.
    std::unique_ptr<QMenu> listContextMenu();
    void copySelectedLine();

    // Lets a test stand in for the free-port search.
    void setFreePortSearch(std::function<std::optional<std::uint16_t>()> search) { findPort_ = std::move(search); }

    QLineEdit* txtHttpPort;       // 221
    QLineEdit* txtMaxClients;     // 222
    QSpinBox* udMaxClients;       // 224, the up-down of 222
    QPushButton* cmdFindFreePort; // 234
    QListWidget* lstUrls;         // 223
    QPushButton* cmdCopy;         // 228, hidden: its caption names the menu item

private:
    void rebuildUrls();

    StreamSettingsCopy& settings_;
    const bool readOnly_;
    HostAddresses host_;
    std::function<std::optional<std::uint16_t>()> findPort_ = findFreeTcpPort;
};

}  // namespace stream::control

#pragma once
// The "Ditails" dialog: the client RTSP and RTP ports of the stream-server
// road, each used only while its "Use this port number." box is checked.
// OK refuses an RTSP port in use that equals the cast's HTTP port, and a port
// above 65535 (it would reach another port once cut to 16 bits).

#include "stream/control/modal_dialog.h"
#include "stream/control/settings_copy.h"

class QCheckBox;
class QLineEdit;

namespace stream::control {

inline constexpr const char* kSamePortMessage =
    "Can't set same port number to HTTP port and RTSP port. Please set another port number.\n\nError code: 13";

class DitailsDialog : public ModalDialog {
public:
    DitailsDialog(StreamSettingsCopy& settings, bool readOnly, QWidget* parent = nullptr);

    bool cmdOK_Click() override;

    QCheckBox* chkUseRtspPort;  // 229
    QLineEdit* txtRtspPort;     // 209
    QCheckBox* chkUseRtpPort;   // 230
    QLineEdit* txtRtpPort;      // 214

private:
    void updateEnabled();

    StreamSettingsCopy& settings_;
    const bool readOnly_;
};

}  // namespace stream::control

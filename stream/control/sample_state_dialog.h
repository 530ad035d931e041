#pragma once
// The "Sample state" window: the graph's sample statistics, the reconnect
// count, the packet loss and the session's addresses, refreshed from the
// control's 200 ms timer, with the "Log" box that switches the debug log.
// Modeless; the control opens one at a time and hears when it closes.

#include "stream/graph/graph_statistics.h"

#include <QDialog>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace stream::control {

// What the control adds to the graph's statistics on each refresh.
struct SampleStateFeed {
    std::uint32_t reconnectCount = 0;
    std::int32_t lossRate = 0;       // percent
    std::int64_t totalLost = 0;      // packets
    // The effective session addresses: server, server RTSP port, client
    // RTSP port, client RTP port.
    std::string serverAddress;
    std::string serverRtspPort;
    std::string clientRtspPort;
    std::string clientRtpPort;
};

// "%s:%s  RTSP:%s  RTP:%s" of the feed's addresses.
QString sessionText(const SampleStateFeed& feed);

class SampleStateDialog : public QDialog {
public:
    struct Hooks {
        std::function<void(bool on)> logSwitched;  // the "Log" box was clicked
        std::function<void()> closed;              // the window is going away
    };

    SampleStateDialog(bool logging, Hooks hooks, QWidget* parent = nullptr);
    ~SampleStateDialog() override;

    // Timer 102's work: the statistics with the reconnect count (a full
    // refresh), then the "Property:" text when it changed.
    void feed(const graph::GraphStatistics& statistics, const SampleStateFeed& feed, std::uint32_t tickNow);

    // The full refresh from the first ten statistics values.
    void refresh(const std::array<std::int32_t, 16>& values, std::uint32_t reconnectCount, std::int32_t lossRate,
                 std::int64_t totalLost, std::uint32_t tickNow);
    // The "Property:" text; shown at once.
    void setPropertyText(const QString& text);
    const QString& propertyText() const { return propertyText_; }

    // The shown text of a field by its object name (tests and hosts read it).
    QString fieldText(const QString& name) const;

    QCheckBox* chkLog;  // 216

private:
    QLineEdit* addField(const QString& name);
    void notifyClosed();

    Hooks hooks_;
    QString propertyText_;
    bool closedTold_ = false;
};

}  // namespace stream::control

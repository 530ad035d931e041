#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace platform::net {

// Calls onReadable on the thread that created the notifier (the GUI thread,
// which must run a Qt event loop) whenever fd has something to read. It
// stands in for sockets that notified a window: the receive itself is then
// done there with a zero time-out.
//
// The notice is level-triggered: the callback must read until nothing is left
// (receiveFrom(..., 0ms) gives Timeout) or disable the notifier, otherwise it
// is called again at once.
//
// Lifetime: destroy (or disable) the notifier before the socket is closed; a
// closed descriptor number can be reused by an unrelated file at once. To
// destroy the notifier from inside its own callback use deleteLater().
class ReadNotifier : public QObject {
    Q_OBJECT

public:
    ReadNotifier(int fd, std::function<void()> onReadable, QObject* parent = nullptr);
    ~ReadNotifier() override;

    // A disabled notifier calls nothing; enabling it again while data waits
    // gives a call on the next turn of the event loop.
    void setEnabled(bool enabled);
    bool isEnabled() const;
    int fd() const { return fd_; }

private:
    void onActivated();

    int fd_;
    std::function<void()> onReadable_;
    QSocketNotifier* notifier_;  // child of this
};

}  // namespace platform::net

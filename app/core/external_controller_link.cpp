#include "app/core/external_controller_link.h"

#include "app/core/session_state.h"
#include "platform/window/link_record.h"
#include "platform/window/message_target.h"

#include <QByteArray>
#include <QPointer>
#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

namespace app::core {

namespace {

// One link: the hidden window (a message target read through a socket
// notifier) and our end of the socket pair. The window may go before the
// socket: a controller still linked through it must get its close request.
struct Link {
    std::int64_t handle = 0;
    QPointer<platform::MessageTarget> window;
    std::unique_ptr<QSocketNotifier> notifier;
    int socket = -1;
    int controllerEnd = -1;
    std::int64_t controllerId = 0;  // the id the controller last reported

    ~Link()
    {
        notifier.reset();
        delete window.data();
        for (int fd : {socket, controllerEnd})
            if (fd >= 0)
                ::close(fd);
    }
};

std::vector<std::unique_ptr<Link>>& links()
{
    static std::vector<std::unique_ptr<Link>> all;
    return all;
}

int dropped = 0;

// The link window whose controller reported the linked id last (0: none):
// only that link's end unlinks the controller. Another copy that never
// linked, or an old controller that outlived its close request, ends
// without touching the link of the controller linked now.
std::int64_t linkedWindow = 0;

Link* linkOfWindow(std::int64_t hwnd)
{
    for (const auto& link : links())
        if (link->handle == hwnd && link->window)
            return link.get();
    return nullptr;
}

// Links whose window has gone are kept only while their controller is the
// linked one (it must still hear SC_CLOSE); the others are dropped. A link
// may be dropped from inside its own reading: its notifier goes once
// control is back in the event loop.
void prune()
{
    const std::int64_t linked = session().ExtCtrlWnd;
    std::erase_if(links(), [linked](std::unique_ptr<Link>& link) {
        if (link->window || (linked != 0 && link->controllerId == linked))
            return false;
        if (link->notifier)
            link->notifier.release()->deleteLater();
        return true;
    });
}

bool sendOnLink(Link& link, std::uint32_t message, std::uint32_t wParam, std::uint32_t lParam,
                const QByteArray& text)
{
    if (link.socket < 0)
        return false;
    const std::vector<std::uint8_t> datagram = platform::linkDatagram(
        {message, wParam, lParam}, std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    return ::send(link.socket, datagram.data(), datagram.size(), MSG_DONTWAIT | MSG_NOSIGNAL)
           == static_cast<ssize_t>(datagram.size());
}

void destroyWindow(Link& link)
{
    if (!link.window)
        return;
    if (link.notifier)
        link.notifier->setEnabled(false);
    link.window->deleteLater();
    link.window = nullptr;
    prune();
}

// The controller on the link window `hwnd` (`link` while that window
// exists) reports `id`: a non-zero id links it; 0 ends its link, which
// unlinks the linked controller only when it linked through this window.
void reportControllerId(std::int64_t hwnd, Link* link, std::uint32_t id)
{
    SessionState& s = session();
    if (link)
        link->controllerId = id;
    if (id != 0) {
        s.ExtCtrlWnd = id;
        linkedWindow = hwnd;
    } else if (hwnd == linkedWindow) {
        s.ExtCtrlWnd = 0;
        linkedWindow = 0;
    }
}

void deliver(Link& link, const platform::LinkRecord& record)
{
    ExtControllerWndProc(link.handle, record.message, record.wParam, record.lParam);
}

// Reads what the controller sent: each datagram of the right size is a
// message, others are dropped and counted; the controller's end closed is
// WM_USER 0.
void readLink(std::int64_t hwnd)
{
    for (;;) {
        Link* link = linkOfWindow(hwnd);
        if (!link)
            return;
        std::uint8_t buffer[platform::kLinkRecordSize + 1];
        const ssize_t n = ::recv(link->socket, buffer, sizeof buffer, MSG_DONTWAIT | MSG_TRUNC);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return;
            deliver(*link, {kWmUser, 0, 0});
            return;
        }
        if (n == 0) {
            deliver(*link, {kWmUser, 0, 0});
            return;
        }
        const std::size_t size = static_cast<std::size_t>(n);
        const auto record = platform::readLinkRecord(std::span(buffer, std::min(size, sizeof buffer)));
        if (!record || size != platform::kLinkRecordSize) {
            ++dropped;
            continue;
        }
        deliver(*link, *record);
    }
}

}  // namespace

bool CreateExtControllerWindow()
{
    SessionState& s = session();
    s.ExtCtrlHostWnd = 0;
    int pair[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0)
        return false;
    auto link = std::make_unique<Link>();
    link->socket = pair[0];
    link->controllerEnd = pair[1];
    link->window = new platform::MessageTarget;
    link->handle = static_cast<std::int64_t>(link->window->id());
    const std::int64_t hwnd = link->handle;
    link->notifier = std::make_unique<QSocketNotifier>(link->socket, QSocketNotifier::Read);
    QObject::connect(link->notifier.get(), &QSocketNotifier::activated, [hwnd] { readLink(hwnd); });
    links().push_back(std::move(link));
    s.ExtCtrlHostWnd = hwnd;
    // The window's own making goes through its procedure and leaves it busy.
    s.ExtCtrlMsgBusy = true;
    s.ExtCtrlMsgWnd = hwnd;
    return true;
}

int extControllerEnd()
{
    SessionState& s = session();
    for (const auto& link : links())
        if (link->handle == s.ExtCtrlHostWnd && s.ExtCtrlHostWnd != 0)
            return link->controllerEnd;
    return -1;
}

void releaseExtControllerEnd()
{
    for (const auto& link : links())
        if (link->controllerEnd >= 0) {
            ::close(link->controllerEnd);
            link->controllerEnd = -1;
        }
}

std::int32_t ExtControllerWndProc(std::int64_t hwnd, std::uint32_t message, std::uint32_t wParam,
                                  std::uint32_t lParam)
{
    (void)lParam;
    SessionState& s = session();
    s.ExtCtrlMsgBusy = true;
    s.ExtCtrlMsgWnd = hwnd;
    Link* link = linkOfWindow(hwnd);
    switch (message) {
    case kWmUser:
        reportControllerId(hwnd, link, wParam);
        if (wParam == 0 && link)
            destroyWindow(*link);
        s.ExtCtrlMsgBusy = false;
        break;
    case kWmClose:
        if (link)
            destroyWindow(*link);
        s.ExtCtrlMsgBusy = false;
        break;
    case kWmSysCommand:
        // Taken without closing: the controller stays linked.
        s.ExtCtrlMsgBusy = false;
        break;
    case kWmNull:
        reportControllerId(hwnd, link, wParam);
        if (link)
            destroyWindow(*link);
        break;
    default:
        // WM_DESTROY and every other message: nothing to do.
        break;
    }
    return 0;
}

bool extControllerWindowExists(std::int64_t hwnd)
{
    return hwnd != 0 && linkOfWindow(hwnd) != nullptr;
}

bool DestroyExtControllerWindow(std::int64_t hwnd)
{
    Link* link = linkOfWindow(hwnd);
    if (!link)
        return false;
    destroyWindow(*link);
    return true;
}

bool sendToExtController(std::int64_t controllerId, std::uint32_t message, std::uint32_t wParam,
                         std::uint32_t lParam, const QByteArray& text)
{
    if (controllerId == 0)
        return false;
    for (auto it = links().rbegin(); it != links().rend(); ++it)
        if ((*it)->controllerId == controllerId)
            return sendOnLink(**it, message, wParam, lParam, text);
    return false;
}

bool sendOverExtControllerWindow(std::int64_t hwnd, std::uint32_t message, std::uint32_t wParam,
                                 std::uint32_t lParam, const QByteArray& text)
{
    Link* link = linkOfWindow(hwnd);
    return link && sendOnLink(*link, message, wParam, lParam, text);
}

void closeExtControllerLink()
{
    SessionState& s = session();
    if (s.ExtCtrlWnd != 0) {
        sendToExtController(s.ExtCtrlWnd, kWmSysCommand, kScClose, 0);
        s.ExtCtrlWnd = 0;
        s.ExtCtrlName.clear();
        s.ExtCtrlExe.clear();
        s.ExtCtrlPort = -1;
        linkedWindow = 0;
        prune();
    }
    if (s.ExtCtrlMsgBusy) {
        DestroyExtControllerWindow(s.ExtCtrlMsgWnd);
        s.ExtCtrlMsgBusy = false;
    }
}

int droppedExtControllerRecords()
{
    return dropped;
}

void resetExtControllerLinks()
{
    links().clear();
    dropped = 0;
    linkedWindow = 0;
}

}  // namespace app::core

#pragma once
// The link through which a started external controller program talks to
// this program: a hidden message window fed by one end of a local message
// socket pair; the controller holds the other end as its descriptor 3.
// Each datagram is one numbered message (platform/window/link_record.h).
//
// The controller links itself by sending WM_USER with its own id (any
// non-zero number; 0 ends the link), and closing the socket counts as that
// 0, so a controller that crashed can be started again. A link's end
// unlinks only the controller that linked through it: another copy, or an
// old controller ending late, leaves the linked one linked. The program asks a
// linked controller to close with WM_SYSCOMMAND / SC_CLOSE over the same
// socket. Everything runs on the GUI thread.

#include <QByteArray>

#include <cstdint>

namespace app::core {

inline constexpr std::uint32_t kWmNull = 0x0000;
inline constexpr std::uint32_t kWmDestroy = 0x0002;
inline constexpr std::uint32_t kWmSetText = 0x000C;
inline constexpr std::uint32_t kWmClose = 0x0010;
inline constexpr std::uint32_t kWmSysCommand = 0x0112;
inline constexpr std::uint32_t kWmTimer = 0x0113;
inline constexpr std::uint32_t kWmUser = 0x0400;
inline constexpr std::uint32_t kScClose = 0xF060;

// Makes a new hidden link window with its socket pair and keeps its handle
// (never 0) in ExtCtrlHostWnd, leaving the link busy (ExtCtrlMsgBusy, with
// ExtCtrlMsgWnd that window) until the controller speaks; false, with ExtCtrlHostWnd 0, when no pair
// could be made. Earlier links stay as they are.
bool CreateExtControllerWindow();

// The controller's end of the newest link, to be handed to the program as
// its descriptor 3; -1 when there is none. Our copy is closed by
// releaseExtControllerEnd() once the program was started (or failed to).
int extControllerEnd();
void releaseExtControllerEnd();

// The window procedure of the link window `hwnd`: the session's link state
// follows the message (WM_USER: the controller's id, 0 ends this link and
// unlinks its controller when it is the linked one; WM_CLOSE: the window
// goes; WM_NULL: the id, then the window goes;
// WM_SYSCOMMAND: nothing; other messages: nothing, the busy mark stays).
std::int32_t ExtControllerWndProc(std::int64_t hwnd, std::uint32_t message, std::uint32_t wParam,
                                  std::uint32_t lParam);

// True while the link window `hwnd` exists.
bool extControllerWindowExists(std::int64_t hwnd);
// Destroys the link window `hwnd`; false when it does not exist.
bool DestroyExtControllerWindow(std::int64_t hwnd);

// Sends a message (with `text` after it) to the controller that linked
// itself with `controllerId`; false when no link carries that controller
// or the socket refused the message.
bool sendToExtController(std::int64_t controllerId, std::uint32_t message, std::uint32_t wParam,
                         std::uint32_t lParam, const QByteArray& text = {});

// Sends a message through the link window `hwnd` to whatever holds the
// other end (the program started for it), linked or not yet.
bool sendOverExtControllerWindow(std::int64_t hwnd, std::uint32_t message, std::uint32_t wParam,
                                 std::uint32_t lParam, const QByteArray& text = {});

// The camera windows' closing steps for the controller: a linked one is
// sent SC_CLOSE and forgotten (name and path empty, port -1); a link
// window the last message left busy is destroyed.
void closeExtControllerLink();

// Datagrams of the wrong size dropped by all links so far.
int droppedExtControllerRecords();

// Drops every link (the program's end, and tests between cases).
void resetExtControllerLinks();

}  // namespace app::core

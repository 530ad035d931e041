#pragma once
// Program start-up: runs once on the GUI thread before the event loop.
//
// It takes the screen metrics, finds the program folder and its files,
// refuses a second instance (message 324), deletes the stale camera index
// file, shows the opening splash, puts the session state into its start
// values, counts the registered external controller programs, keeps the
// command line, makes the program folder the current directory, reads the
// settings file (handing the time stamp to the camera control, which loads
// the JPEG camera window hidden), loads the main control window hidden and
// hides the mailbox window. From then on everything happens in event
// handlers: the splash hands over to the main control window.

#include "app/core/instance_lock.h"

#include <QString>

namespace app::core {

struct SessionState;

enum class StartupResult {
    Started,   // the event loop is to run
    Refused,   // another instance runs: message 324 was shown, nothing else done
};

// `commandLine` is the program's argument text (a camera connection file
// path, or empty). `lock` receives the single-instance lock and must live as
// long as the program runs.
StartupResult Main(const QString& commandLine, InstanceLock& lock);

// The screen's metrics into the session, as Main takes them: the title bar
// height and border width of a window, and the twips per pixel.
void takeScreenMetrics(SessionState& s);

// The camera index file of the program folder, rebuilt by the main control
// window and deleted at start-up and shutdown.
inline constexpr const char* kCameraIndexFileName = "inf.$$$";

}  // namespace app::core

#pragma once
// Starting the external controller program of a type-20 camera: the link
// window made, the camera's level-2 password checked (and asked for), the
// program started with the camera's address, the link's descriptor number,
// the port and its own name on its command line. The password never goes
// on the command line, where every local user could read it: it is the
// first message on the link (WM_SETTEXT, the text after the three words).

#include <QString>
#include <QStringList>

namespace app::core {

inline constexpr int kControllerPort = 1024;

// What the menu item does: nothing without a camera, without a program, while
// a controller is linked or for a camera of another type than 20; else the
// controller is started (message 321 when it could not be).
void LaunchExternalController();

// The password as the controller gets it: for each character of the field,
// its code in the camera's single-byte encoding in upper-case hexadecimal
// without leading zeros, joined without separator.
QString controllerPasswordText(const QString& field);

// The program's words 2 to 5: the camera's address, the link's descriptor
// ("3", or "0" without a link), the port and the controller's name.
QStringList controllerArguments(bool linked);

// True for an absolute path of an executable regular file.
bool isRunnableProgram(const QString& path);

// Controller programs started by this program that still run (those that
// ended are reaped on the way; the reaping timer of started_programs.h
// calls it while any runs).
int runningExternalControllers();

}  // namespace app::core

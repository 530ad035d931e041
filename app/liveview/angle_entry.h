#pragma once
// The angle step's entry box, as both control windows have it: the typed
// keys it lets through, and taking the typed step (1 to 300 degrees) into
// the session, the open camera file and the step's label.

#include <QString>

#include <functional>

class QLabel;
class QLineEdit;

namespace app::liveview {

// The key procedure of an entry box: digits and Backspace pass; Enter
// passes unchanged while no camera is connected, else runs `enterAngle`
// when the box is shown and is dropped; every other key is dropped. The
// key that goes on, or 0.
int filterAngleKey(int keyAscii, const QLineEdit& box, const std::function<void()>& enterAngle);

// Writes `step` (bounded to 1 to 300) into `cameraFile` (section "step",
// key "pantil"); the session's Result is 1 when written, else 0.
void writeAngleStep(const QString& cameraFile, int step);

// Takes the step typed into `box`: a value of 300 or more becomes "300",
// one below 1 (or nothing typed) "1"; the step goes to the session and the
// open camera file, `label` shows it with the degree unit, and the box
// hides.
void takeAngleEntry(QLineEdit& box, QLabel& label);

}  // namespace app::liveview

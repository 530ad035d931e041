#pragma once
// The waits of the session procedures. They run a local event loop, so the
// controls' events, timers and the connecting notice's Cancel are handled
// while they wait; they never spin. Whoever changes what a wait is waiting
// for (the first picture arrived, Cancel pressed) calls wakeWaits(), and
// the waits look again at once.

#include <chrono>
#include <functional>

namespace app::core {

// Handles the window messages waiting in the queue once.
void processEvents();

// Waits, handling events, until `done` gives true or `bound` has passed;
// gives what `done` gives at the end.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds bound);

// Makes every running wait look at its condition again.
void wakeWaits();

}  // namespace app::core

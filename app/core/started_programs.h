#pragma once
// The programs this program starts and never waits for (external
// controllers, alarm programs) are reaped once they end, so that none stays
// a zombie while the program runs. Each owner tells how to reap its own
// programs; while any of them may still run, a timer of the GUI thread asks
// every owner, and reaps the children whose objects are gone, twice a
// second. Only the program's own known children are waited for, each by its
// process id: the end of a child another part of the program waits for is
// never taken from it.

#include <functional>

namespace app::core {

// Reaps the owner's programs that have ended; returns how many still run.
using ProgramReaper = std::function<int()>;

// Called by an owner once it started a program: keeps `reap` as the
// reaper of `owner` (a later call for the same owner replaces it) and
// starts the timer when it is not running.
void watchStartedPrograms(const char* owner, ProgramReaper reap);

// One round of the timer: every owner's reaper, then the children left
// running by objects that are gone. False once none of them runs (the
// timer then stops until the next start).
bool reapEndedPrograms();

}  // namespace app::core

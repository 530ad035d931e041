#pragma once
// Taking a snapshot: what the main control window's snapshot button does
// once it has seen a left-button click. The lowest free slot gets a
// temporary file of its own (private, in the program folder), the live
// control writes the still into it (the JPEG camera control, or the
// streaming control while the picture is MPEG-4), and the slot's snapshot
// window opens, modeless.

#include <filesystem>

namespace app::liveview {

// True while at least one of the sixteen slots is free.
bool snapshotSlotFree();

// Takes a snapshot when a slot is free and a camera is connected: the slot
// whose window opened, or 0 when none did (no free slot, no camera, or the
// window closed itself while loading, which leaves the slot free). When the
// snapshot took the last free slot, message 205 follows.
int TakeSnapshot();

// The temporary file of a slot whose name is set: the program folder, the
// slot's name and ".$$$"; empty when the slot has no plain name.
std::filesystem::path snapshotTempFile(int slot);

}  // namespace app::liveview

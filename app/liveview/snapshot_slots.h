#pragma once
// The snapshot slot tables (session().SnapSlotUsed, SnapFileNames,
// SnapOrder, entries from 1) and the names that go with a slot: the form
// that serves it and its temporary file. Pure functions over the tables.

#include <QString>

#include <array>
#include <cstdint>

namespace app::liveview {

inline constexpr int kSnapshotSlotCount = 16;

using SnapshotSlotFlags = std::array<std::int16_t, kSnapshotSlotCount + 1>;
// Positions 1 to 17: the slots of the open windows in the order they were
// opened, ended by the first 0 (position 17 stays 0).
using SnapshotOrder = std::array<std::int16_t, kSnapshotSlotCount + 2>;

// The lowest free slot 1 to 16, or 0 when every slot is taken.
int lowestFreeSlot(const SnapshotSlotFlags& used);

// The first order position 1 to 16 that holds 0; 0 when the list is full.
int firstFreeOrderPosition(const SnapshotOrder& order);

// Removes the first entry that holds `slot`, moving every later entry up one
// position; a list without it stays as it is.
void removeFromOrder(SnapshotOrder& order, int slot);

// "frmSnap1" to "frmSnap16".
QString snapshotFormName(int slot);
// The slot a form serves: the digits after "frmSnap"; 0 for anything else
// (no digits, a slot outside 1 to 16).
int slotOfFormName(const QString& formName);

// The temporary file's name without folder or extension: "BKD" for a still
// of the MPEG-4 picture (a bitmap), "KD" for a JPEG still, then the main
// control window's handle and the slot, in decimal: KD12343.
QString snapshotTempName(bool mpegStill, std::uint64_t mainWindowHandle, int slot);
inline constexpr const char* kSnapshotTempExtension = ".$$$";

// True when the temporary name holds a bitmap (it begins with "B").
bool isBitmapTempName(const QString& tempName);

}  // namespace app::liveview

/*
 * Searches the slot and order tables, closes gaps in the order, and converts between slots and
 * names. The searches start at index 1, which leaves 0 free to mean "none" both in the entries and
 * in the results.
 */
#include "app/liveview/snapshot_slots.h"

#include <algorithm>

namespace app::liveview {

namespace {

constexpr QLatin1StringView kFormPrefix("frmSnap");

}  // namespace

int lowestFreeSlot(const SnapshotSlotFlags& used)
{
    for (int slot = 1; slot <= kSnapshotSlotCount; ++slot)
        if (used[static_cast<std::size_t>(slot)] == 0)
            return slot;
    return 0;
}

int firstFreeOrderPosition(const SnapshotOrder& order)
{
    for (int position = 1; position <= kSnapshotSlotCount; ++position)
        if (order[static_cast<std::size_t>(position)] == 0)
            return position;
    return 0;
}

void removeFromOrder(SnapshotOrder& order, int slot)
{
    const auto first = order.begin() + 1;
    const auto found = std::find(first, order.end(), static_cast<std::int16_t>(slot));
    // Slot 0 is refused because 0 marks an empty position and the search would find one.
    if (slot == 0 || found == order.end())
        return;
    // Removing 1 from 3, 1, 2, 0 gives 3, 2, 0, 0. The move leaves the last entry in place, so it
    // is cleared separately.
    std::move(found + 1, order.end(), found);
    order.back() = 0;
}

QString snapshotFormName(int slot)
{
    return kFormPrefix + QString::number(slot);
}

int slotOfFormName(const QString& formName)
{
    if (!formName.startsWith(kFormPrefix))
        return 0;
    const QString digits = formName.mid(kFormPrefix.size());
    // Two ASCII digits at most, so toInt cannot overflow; digits of other scripts are refused.
    if (digits.isEmpty() || digits.size() > 2
        || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit() && c.unicode() < 128; }))
        return 0;
    const int slot = digits.toInt();
    return slot >= 1 && slot <= kSnapshotSlotCount ? slot : 0;
}

QString snapshotTempName(bool mpegStill, std::uint64_t mainWindowHandle, int slot)
{
    return QLatin1String(mpegStill ? "BKD" : "KD") + QString::number(mainWindowHandle) + QString::number(slot);
}

bool isBitmapTempName(const QString& tempName)
{
    return tempName.startsWith(QLatin1Char('B'));
}

}  // namespace app::liveview

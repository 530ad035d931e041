/*
 * Keeps a start tick per slot and tells whether a time window counted from it is still open; mode
 * 0 starts the window that mode 1 tests.
 */
#include "lumo/camera/resend_window.h"

#include "lumo/camera/ticks.h"

#include <atomic>

namespace lumo {

namespace {
std::atomic<std::uint32_t> g_slots[kResendSlotCount];
}

int ResendWindow(int slot, int mode, std::uint32_t window)
{
    if (slot < 0 || slot >= kResendSlotCount)
        return -1;
    if (mode == 0) {
        g_slots[slot].store(tickCount(), std::memory_order_relaxed);
        return 1;
    }
    if (mode != 1 || window == 0)
        return 0;
    // Unsigned difference: correct across the 32-bit tick wrap.
    const std::uint32_t elapsed = tickCount() - g_slots[slot].load(std::memory_order_relaxed);
    // A start of 0xFFFFFFF0 and a tick of 0x10 give 32 elapsed.
    return elapsed < window ? 1 : 0;
}

std::uint32_t resendSlotStart(int slot)
{
    if (slot < 0 || slot >= kResendSlotCount)
        return 0;
    return g_slots[slot].load(std::memory_order_relaxed);
}

}  // namespace lumo

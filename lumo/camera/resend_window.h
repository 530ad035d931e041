#pragma once
// The process-wide resend slots: ten start times shared by every channel of
// the process. Command exchanges use slot 0; the frame and block downloads use
// slots 1 to 3. Each slot is one atomic 32-bit value, so concurrent channels
// never tear a value; two channels that exchange at the same moment use the
// later start time, as they always did.

#include <cstdint>

namespace lumo {

constexpr int kResendSlotCount = 10;

// mode 0: store the current tick in the slot and return 1.
// mode 1: 1 while now is at or after the slot's start and before start +
//         window (0 for a window of 0), else 0.
// other modes: 0. A slot outside 0..9: -1.
int ResendWindow(int slot, int mode, std::uint32_t window);

// For tests: the raw start time of a slot.
std::uint32_t resendSlotStart(int slot);

}  // namespace lumo

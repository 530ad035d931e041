#pragma once

// Transport faults the simulator can put on its outgoing datagrams: drop,
// delay, duplicate, send from a foreign address, send a stale copy first,
// truncate, oversize and a set start flag in the flag word. Each fault applies to the next `count` datagrams
// (kAlways: until cleared), optionally only to those answering one command
// code (kAnyCommand: all). A delay stays until cleared or set to zero.
// Not thread-safe; the Simulator serialises calls.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/camsim/command_table.h"
#include "tools/camsim/wire.h"

namespace camsim {

inline constexpr int kAlways = -1;
inline constexpr int kAnyCommand = -1;
inline constexpr std::size_t kOversizeLength = 2000;

// One datagram to send, with how and when.
struct Outgoing {
    Datagram bytes;
    bool fromForeignAddress = false;
    std::chrono::milliseconds delay{0};
};

class FaultPlan {
public:
    void drop(int count, int command);
    void delay(std::chrono::milliseconds delay, int command);
    void duplicate(int count, int command);
    void foreignAddress(int count, int command);
    void staleSequenceFirst(int count, int command);
    void truncate(std::size_t length, int count, int command);
    void oversize(int count, int command);
    // The flag word (offset 2) says the start flag is set, whatever the
    // camera's state.
    void startFlagWord(int count, int command);
    void clear();

    // The datagrams to send for one reply datagram answering `command`,
    // in order. Empty when it is dropped.
    std::vector<Outgoing> apply(std::uint16_t command, const Datagram& reply);

private:
    struct Rule {
        int remaining = 0;  // 0 off, kAlways on, else datagrams left
        int command = kAnyCommand;
        bool take(std::uint16_t code);
    };

    Rule drop_;
    Rule duplicate_;
    Rule foreign_;
    Rule stale_;
    Rule truncate_;
    Rule oversize_;
    Rule startFlag_;
    std::size_t truncateLength_ = 0;
    std::chrono::milliseconds delay_{0};
    int delayCommand_ = kAnyCommand;
};

}  // namespace camsim

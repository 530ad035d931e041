/*
 * Turns one reply into the list of datagrams to send, applying the faults that are switched on.
 * Each setter replaces its rule outright, so a repeated call restarts the count, and apply()
 * spends the counts through Rule::take(). Changes to the bytes come first, so stale and duplicate
 * copies carry them too; the address and delay marks are put on the whole list last.
 */
#include "tools/camsim/fault_plan.h"

namespace camsim {

bool FaultPlan::Rule::take(std::uint16_t code)
{
    if (remaining == 0)
        return false;
    // A reply to another command does not use up the count.
    if (command != kAnyCommand && command != static_cast<int>(code))
        return false;
    // kAlways is negative, so it is never counted down.
    if (remaining > 0)
        --remaining;
    return true;
}

void FaultPlan::drop(int count, int command) { drop_ = {count, command}; }

void FaultPlan::delay(std::chrono::milliseconds delay, int command)
{
    delay_ = delay;
    delayCommand_ = command;
}

void FaultPlan::duplicate(int count, int command) { duplicate_ = {count, command}; }

void FaultPlan::foreignAddress(int count, int command) { foreign_ = {count, command}; }

void FaultPlan::staleSequenceFirst(int count, int command) { stale_ = {count, command}; }

void FaultPlan::truncate(std::size_t length, int count, int command)
{
    truncate_ = {count, command};
    truncateLength_ = length;
}

void FaultPlan::oversize(int count, int command) { oversize_ = {count, command}; }

void FaultPlan::startFlagWord(int count, int command) { startFlag_ = {count, command}; }

void FaultPlan::clear() { *this = FaultPlan(); }

std::vector<Outgoing> FaultPlan::apply(std::uint16_t command, const Datagram& reply)
{
    // A dropped reply leaves the counts of the other rules untouched.
    if (drop_.take(command))
        return {};

    Datagram bytes = reply;
    // take() runs first, so a reply already short enough still spends a count.
    if (truncate_.take(command) && bytes.size() > truncateLength_)
        bytes.resize(truncateLength_);
    if (oversize_.take(command))
        bytes.resize(kOversizeLength, 0);
    if (startFlag_.take(command) && bytes.size() >= 4)
        WireWriter(bytes).i16(kReplyFlagOffset, kFlagWordStartFlagSet);

    std::vector<Outgoing> out;
    if (stale_.take(command) && bytes.size() >= 2) {
        // The same reply under the sequence number before the right one.
        Datagram stale = bytes;
        // The cast wraps the number: 5 becomes 4, and 0 becomes 65535.
        WireWriter(stale).u16(0, static_cast<std::uint16_t>(WireReader(bytes).u16(0) - 1));
        out.push_back({std::move(stale)});
    }
    out.push_back({bytes});
    if (duplicate_.take(command))
        out.push_back({bytes});

    const bool foreign = foreign_.take(command);
    const bool delayed =
        delay_.count() > 0 && (delayCommand_ == kAnyCommand || delayCommand_ == command);
    for (Outgoing& o : out) {
        o.fromForeignAddress = foreign;
        if (delayed)
            o.delay = delay_;
    }
    return out;
}

}  // namespace camsim

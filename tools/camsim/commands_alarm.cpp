// Alarm registration, count, initial states, receiver list and output.

#include "tools/camsim/commands.h"

#include <algorithm>

namespace camsim {
namespace {

// Fills the command table with handlers that act on the alarm part of the shared CameraState and
// answer with a result word, 0 for success and 2 for a value that cannot be used. Registering and
// deregistering work on alarmPorts and alarmTargets, while the receiver list and the indirect
// deregistration use a separate list, alarmReceivers. Request parameters start at offset 12, and a
// handler that refuses returns before it changes any state.
constexpr std::int16_t kOk = 0;
constexpr std::int16_t kBadValue = 2;
// Highest count accepted: 10 is stored, 11 is answered with 2.
constexpr std::uint16_t kMaxCount = 10;
// Stride of the receiver list: 4 address bytes, 2 port bytes and 6 more up to the next entry.
constexpr std::size_t kEntryLength = 12;

// Returns void so that a handler can refuse in one statement, with return result(r, kBadValue).
void result(Response& r, std::int16_t word) { r.writer().i16(kReplyResultOffset, word); }

}  // namespace

void addAlarmCommands(CommandTable& table)
{
    table.add(headerCommand(code::kAlarmRegister, "alarm_register", 14,
                            [](const Request& q, CameraState& s, Response& r) {
                                const std::uint16_t port = q.reader().u16(12);
                                s.alarmPorts.push_back(port);
                                // The camera pushes its alarms to the address
                                // the registration came from.
                                s.alarmTargets.push_back({q.senderAddress, port});
                                result(r, kOk);
                            }));
    table.add(headerCommand(code::kAlarmDeregister, "alarm_deregister", 14,
                            [](const Request& q, CameraState& s, Response& r) {
                                auto it = std::find(s.alarmPorts.begin(), s.alarmPorts.end(), q.reader().u16(12));
                                // An unknown port has to leave here, because erasing the end
                                // iterator is undefined.
                                if (it == s.alarmPorts.end())
                                    return result(r, kBadValue);
                                s.alarmPorts.erase(it);
                                const std::uint16_t port = q.reader().u16(12);
                                // Targets match on port and sender address together, so another
                                // host registered with the same port keeps its target.
                                std::erase_if(s.alarmTargets, [&](const CameraState::AlarmTarget& t) {
                                    return t.port == port && t.address == q.senderAddress;
                                });
                                result(r, kOk);
                            }));
    // u16 1 at 12: set the count at 14 (above 10: 2); 0: report it at 6.
    table.add(headerCommand(code::kAlarmCount, "alarm_count", 16, [](const Request& q, CameraState& s, Response& r) {
        // Any selector other than 1 takes the report path below.
        if (q.reader().u16(12) == 1) {
            const std::uint16_t count = q.reader().u16(14);
            // Tested before the store, so a refused count leaves the earlier one in place.
            if (count > kMaxCount)
                return result(r, kBadValue);
            s.alarmCount = count;
            return result(r, kOk);
        }
        WireWriter w = r.writer();
        w.i16(4, kOk);
        w.u16(6, s.alarmCount);
    }));
    table.add(headerCommand(code::kAlarmSetInit, "alarm_set_init", 48,
                            [](const Request& q, CameraState& s, Response& r) {
                                // The block is stored without a look at its contents; a 48-byte
                                // request has room for 36 bytes from offset 12.
                                q.reader().copy(12, s.alarmInit);
                                result(r, kOk);
                            }));
    table.add(headerCommand(code::kAlarmGetInit, "alarm_get_init", 12,
                            [](const Request&, CameraState& s, Response& r) {
                                WireWriter w = r.writer();
                                w.i16(4, kOk);
                                w.bytes(6, s.alarmInit);
                            }));
    // The count at 6 (or the scripted one), then 12 bytes per receiver:
    // address, port, zero bytes.
    table.add(headerCommand(code::kAlarmGetList, "alarm_get_list", 12,
                            [](const Request&, CameraState& s, Response& r) {
                                WireWriter w = r.writer();
                                w.i16(4, kOk);
                                const std::size_t count = s.alarmReceivers.size();
                                // A scripted count of zero or more replaces only the reported
                                // number; the loop still writes the real entries. With two
                                // receivers and an override of 5, the reply says 5 but carries two
                                // entries. A negative override reports the real size.
                                w.u16(6, static_cast<std::uint16_t>(s.alarmListCountOverride >= 0
                                                                        ? s.alarmListCountOverride
                                                                        : static_cast<int>(count)));
                                for (std::size_t i = 0; i < count; ++i) {
                                    // Entry 0 starts at 8 and entry 1 at 20, with its port at 24
                                    // and its end at 32.
                                    const std::size_t at = 8 + i * kEntryLength;
                                    w.bytes(at, s.alarmReceivers[i].address);
                                    w.u16(at + 4, s.alarmReceivers[i].port);
                                    // Extends the reply over the rest of the entry, so that the
                                    // last one has its full length too.
                                    w.reserve(at + kEntryLength);
                                }
                            }));
    table.add(headerCommand(code::kAlarmDeregisterIndirect, "alarm_deregister_indirect", 18,
                            [](const Request& q, CameraState& s, Response& r) {
                                // The receiver to drop is named in the request, address at 12..15
                                // and port at 16..17, not taken from the sender as in
                                // alarm_deregister.
                                IPv4 address{};
                                q.reader().copy(12, address);
                                const std::uint16_t port = q.reader().u16(16);
                                auto it = std::find_if(s.alarmReceivers.begin(), s.alarmReceivers.end(),
                                                       [&](const auto& a) {
                                                           return a.address == address && a.port == port;
                                                       });
                                if (it == s.alarmReceivers.end())
                                    return result(r, kBadValue);
                                s.alarmReceivers.erase(it);
                                result(r, kOk);
                            }));
    table.add(headerCommand(code::kAlarmOutOn, "alarm_out_on", 12, [](const Request&, CameraState& s, Response& r) {
        s.alarmOutput = true;
        result(r, kOk);
    }));
    table.add(headerCommand(code::kAlarmOutOff, "alarm_out_off", 12, [](const Request&, CameraState& s, Response& r) {
        s.alarmOutput = false;
        result(r, kOk);
    }));
}

}  // namespace camsim

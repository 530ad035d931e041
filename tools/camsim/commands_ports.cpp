// Serial control ports 0..3: configuration, mode and pass-through.

#include "tools/camsim/commands.h"

namespace camsim {
namespace {

constexpr std::int16_t kOk = 0;
constexpr std::int16_t kBadPort = 2;

void result(Response& r, std::int16_t word) { r.writer().i16(kReplyResultOffset, word); }

// Looks up a port by the number in a request and returns null when the number is out of range:
// with four ports, 3 is found and 4 gives null. The pointer leads into the camera state itself, so
// writing through it changes the port, and each caller must test it before use.
CameraState::SerialPort* port(CameraState& s, std::uint16_t number)
{
    return number < s.serialPorts.size() ? &s.serialPorts[number] : nullptr;
}

}  // namespace

void addPortCommands(CommandTable& table)
{
    // Result at 8 (i16): the speed word at 16 and the five settings after it,
    // as the get reply carries them.
    {
        CommandEntry entry = headerCommand(code::kSetPortConfig, "set_port_config", 32,
                                           [](const Request& q, CameraState& s, Response& r) {
                                               WireReader in = q.reader();
                                               auto* p = port(s, in.u16(12));
                                               // Leaves before any field is stored, so a bad number
                                               // changes nothing. The word goes to 8 directly
                                               // because result() would write it at another offset.
                                               if (!p)
                                                   return r.writer().i16(8, kBadPort);
                                               p->deviceType = in.u16(14);
                                               p->speed = in.u16(16);
                                               // The settings are consecutive words: index 0 is
                                               // read at 18 and index 4 at 26, which stays inside
                                               // the 32 byte request.
                                               for (std::size_t i = 0; i < p->settings.size(); ++i)
                                                   p->settings[i] = in.u16(18 + 2 * i);
                                               r.writer().i16(8, kOk);
                                           });
        entry.resultOffset = 8;
        table.add(std::move(entry));
    }
    table.add(headerCommand(code::kGetPortConfig, "get_port_config", 20,
                            [](const Request& q, CameraState& s, Response& r) {
                                auto* p = port(s, q.reader().u16(12));
                                if (!p)
                                    return result(r, kBadPort);
                                WireWriter w = r.writer();
                                w.i16(4, kOk);
                                // The fields sit four bytes lower than in the set_port_config
                                // request: device type 14 becomes 10, speed 16 becomes 12, and the
                                // settings start at 14 instead of 18.
                                w.u16(10, p->deviceType);
                                w.u16(12, p->speed);
                                for (std::size_t i = 0; i < p->settings.size(); ++i)
                                    w.u16(14 + 2 * i, p->settings[i]);
                            }));
    table.add(headerCommand(code::kSetPortMode, "set_port_mode", 24,
                            [](const Request& q, CameraState& s, Response& r) {
                                WireReader in = q.reader();
                                // In this request the port number follows the mode, at 14, whereas
                                // the other port commands carry it at 12.
                                auto* p = port(s, in.u16(14));
                                if (!p)
                                    return result(r, kBadPort);
                                p->mode = in.u16(12);
                                result(r, kOk);
                            }));
    table.add(headerCommand(code::kGetPortMode, "get_port_mode", 20,
                            [](const Request& q, CameraState& s, Response& r) {
                                auto* p = port(s, q.reader().u16(12));
                                if (!p)
                                    return result(r, kBadPort);
                                WireWriter w = r.writer();
                                w.i16(4, kOk);
                                w.u16(8, p->mode);
                            }));
    // Result in the byte at 5, the answer size at 7, the answer from 12.
    {
        CommandEntry entry = headerCommand(
            code::kPassThroughCmd, "pass_through_cmd", 20, [](const Request& q, CameraState& s, Response& r) {
                WireReader in = q.reader();
                // The payload length is a word at the odd offset 15, and the payload itself starts
                // at 20.
                const std::size_t length = in.u16(15);
                WireWriter w = r.writer();
                // An unknown port and a payload shorter than announced both answer 3. The length
                // test has to precede the copy below, which would otherwise run past the end of
                // the request: a length of 10 needs 30 bytes.
                if (!port(s, in.u8(12)) || !in.has(20, length)) {
                    w.u8(5, 3);
                    return;
                }
                s.lastPassThrough.assign(q.bytes.begin() + 20, q.bytes.begin() + 20 + static_cast<long>(length));
                // With no prepared answer the payload just received is echoed. This is a reference
                // to the chosen buffer, so the state keeps its copy.
                const auto& answer = s.passThroughAnswer.empty() ? s.lastPassThrough : s.passThroughAnswer;
                w.u8(5, 0);
                w.u16(7, static_cast<std::uint16_t>(answer.size()));
                w.reserve(12);
                w.bytes(12, answer);
            });
        // The result is a single byte here, not the usual word at 4.
        entry.resultOffset = 5;
        table.add(std::move(entry));
    }
}

}  // namespace camsim

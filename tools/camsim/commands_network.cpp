// Network commands: IP address, subnet mask, default gateway, DHCP and the
// HTTP port query.

#include "tools/camsim/commands.h"

namespace camsim {
namespace {

constexpr std::int16_t kOk = 0;

void result(Response& r, std::int16_t word) { r.writer().i16(kReplyResultOffset, word); }

// A set command with four address bytes at 12, in text order.
CommandEntry setAddress(std::uint16_t code, const char* name, IPv4 CameraState::*field)
{
    return headerCommand(code, name, 16, [field](const Request& q, CameraState& s, Response& r) {
        q.reader().copy(kParameterOffset, s.*field);
        result(r, kOk);
    });
}

// A get command: result word, then the four address bytes at 6..9.
CommandEntry getAddress(std::uint16_t code, const char* name, IPv4 CameraState::*field)
{
    return headerCommand(code, name, 12, [field](const Request&, CameraState& s, Response& r) {
        WireWriter w = r.writer();
        w.i16(4, kOk);
        w.bytes(6, s.*field);
    });
}

}  // namespace

void addNetworkCommands(CommandTable& table)
{
    table.add(setAddress(code::kSetIpAddress, "set_ip_address", &CameraState::ipAddress));
    table.add(getAddress(code::kGetSubnetMask, "get_subnet_mask", &CameraState::subnetMask));
    table.add(setAddress(code::kSetSubnetMask, "set_subnet_mask", &CameraState::subnetMask));
    table.add(getAddress(code::kGetDefaultGateway, "get_default_gateway",
                         &CameraState::defaultGateway));
    table.add(setAddress(code::kSetDefaultGateway, "set_default_gateway",
                         &CameraState::defaultGateway));

    // The address at 4..7 and the result at 8 (0 success, 1 refused).
    {
        CommandEntry entry = headerCommand(code::kGetIpAddress, "get_ip_address", 12,
                                         [](const Request&, CameraState& s, Response& r) {
                                             WireWriter w = r.writer();
                                             w.bytes(4, s.ipAddress);
                                             w.u16(8, 0);
                                         });
        entry.resultOffset = 8;
        table.add(std::move(entry));
    }

    // Mode 0 (off) or 1 (on); any other mode answers 2 (bad value).
    table.add(headerCommand(code::kSetDhcp, "set_dhcp", 16,
                            [](const Request& q, CameraState& s, Response& r) {
                                const std::uint16_t mode = q.reader().u16(12);
                                if (mode > 1)
                                    return result(r, 2);
                                s.dhcpEnabled = mode;
                                result(r, kOk);
                            }));

    // Result word; enabled at 6, status at 8, the leased address at 10..13,
    // lease obtained (u32) at 18 and lease expiry (u32) at 22.
    table.add(headerCommand(code::kGetDhcp, "get_dhcp", 16,
                            [](const Request&, CameraState& s, Response& r) {
                                WireWriter w = r.writer();
                                w.i16(4, kOk);
                                w.u16(6, s.dhcpEnabled);
                                w.u16(8, s.dhcpStatus);
                                w.bytes(10, s.dhcpAddress);
                                w.u32(18, s.leaseObtained);
                                w.u32(22, s.leaseExpires);
                            }));

    // Short request; the result word is the port.
    table.add(shortCommand(code::kGetHttpPort, "get_http_port",
                           [](const Request&, CameraState& s, Response& r) {
                               r.writer().u16(4, s.httpPort);
                           }));
}

}  // namespace camsim

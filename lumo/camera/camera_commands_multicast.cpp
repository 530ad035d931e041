// The request that starts and renews a camera's multicast picture stream.

#include "lumo/camera/camera_commands_run.h"

namespace lumo {

namespace {
constexpr std::uint16_t kGetCompDataMulticast = 131;
}  // namespace

int CameraCommands::scmd_get_comp_data_multicast(std::uint16_t flag, MulticastStreamReply& reply)
{
    std::vector<std::uint8_t> request = makeRequest(kGetCompDataMulticast, true, 14);
    wire::putU16(request, 12, flag);
    return run(request, [&](wire::Reply r) { return decodeCompDataMulticast(r, reply); });
}

}  // namespace lumo

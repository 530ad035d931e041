#pragma once
// Shared by the files that implement CameraCommands: the request sizes and
// the one-exchange helpers.

#include "lumo/camera/camera_commands.h"
#include "lumo/camera/result_codes.h"

#include <utility>
#include <vector>

namespace lumo {

inline constexpr std::size_t kHeader = 12;      // sequence, command, password field
inline constexpr std::size_t kShortHeader = 4;  // sequence, command

template <class Decode>
int CameraCommands::run(std::vector<std::uint8_t>& request, Decode&& decode)
{
    std::vector<std::uint8_t> reply;
    if (exchange(request, reply) != kOk)
        return kNoReply;
    return decode(wire::Reply(reply));
}

template <class Decode>
int CameraCommands::runSimple(std::uint16_t command, bool withPassword, std::size_t size, Decode&& decode)
{
    std::vector<std::uint8_t> request = makeRequest(command, withPassword, size);
    return run(request, std::forward<Decode>(decode));
}

}  // namespace lumo

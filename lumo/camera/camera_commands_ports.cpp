// Serial control ports: configuration, mode and the pass-through of serial
// commands.

#include "lumo/camera/camera_commands_run.h"

namespace lumo {

namespace {

// Configures the camera's serial ports and carries raw command bytes to a device on one of them.
// The cl_ methods check the channel and the output pointers, then call the scmd_ methods, which
// lay out the request and decode the reply. Configuration and mode go through run with the current
// reply timeout. The pass-through instead uses exchangeWaiting, so the caller can give the serial
// device its own time to answer.
enum : std::uint16_t {
    kSetPortMode = 235,
    kGetPortMode = 236,
    kGetPortConfig = 237,
    kPassThroughCmd = 238,
    kSetPortConfig = 239,
};

}  // namespace

int CameraCommands::scmd_set_port_config(std::uint16_t port, std::uint16_t deviceType, const PortRecord& record)
{
    std::vector<std::uint8_t> request = makeRequest(kSetPortConfig, true, 32);
    wire::putU16(request, 12, port);
    wire::putU16(request, 14, deviceType);
    // The layout of the get reply's record: the speed word, then the five
    // settings (12 bytes at 16).
    wire::putU16(request, 16, static_cast<std::uint16_t>(record.speed));
    // The settings follow the speed word two bytes apart: i = 0 goes to 18 and i = 4 to 26. Bytes
    // 28 to 31 are not written.
    for (std::size_t i = 0; i < record.settings.size(); ++i)
        wire::putU16(request, 18 + 2 * i, record.settings[i]);
    return run(request, decodeSetPortConfig);
}

int CameraCommands::scmd_get_port_config(std::uint16_t port, std::uint16_t& deviceType, PortRecord& record)
{
    std::vector<std::uint8_t> request = makeRequest(kGetPortConfig, true, 20);
    wire::putU16(request, 12, port);
    return run(request, [&](wire::Reply r) { return decodeGetPortConfig(r, deviceType, record); });
}

// The command word comes first, then the two ports at 14 and 16; only the reply's word is decoded.
int CameraCommands::scmd_set_port_mode(std::uint16_t command, std::uint16_t port1, std::uint16_t port2)
{
    std::vector<std::uint8_t> request = makeRequest(kSetPortMode, true, 24);
    wire::putU16(request, 12, command);
    wire::putU16(request, 14, port1);
    wire::putU16(request, 16, port2);
    return run(request, decodeWord);
}

int CameraCommands::scmd_get_port_mode(std::uint16_t port, std::uint16_t& mode)
{
    std::vector<std::uint8_t> request = makeRequest(kGetPortMode, true, 20);
    wire::putU16(request, 12, port);
    return run(request, [&](wire::Reply r) { return decodeGetPortMode(r, mode); });
}

// Sends the bytes behind a 20-byte prefix and decodes the device's answer. With 3 bytes the
// request is 23 long, the size word holds 3 and the data fills 20 to 22.
int CameraCommands::scmd_pass_through_cmd(std::uint8_t port, std::uint8_t commandCount,
                                          std::span<const std::uint8_t> bytes, int timeoutMs,
                                          std::span<std::uint8_t> answer, std::uint16_t& reportedSize,
                                          std::size_t& copied)
{
    // Tested before the request is sized from the length, so an oversized command is refused
    // without being sent.
    if (bytes.size() > kMaxPassThroughBytes)
        return kBadArgument;
    std::vector<std::uint8_t> request = makeRequest(kPassThroughCmd, true, 20 + bytes.size());
    request[12] = port;
    request[13] = 1;
    request[14] = commandCount;
    // The size word sits at the odd offset 15, straight after three single bytes, and covers 15
    // and 16; aligning it would move it out of place.
    wire::putU16(request, 15, static_cast<std::uint16_t>(bytes.size()));
    wire::putBytes(request, 20, bytes);
    std::vector<std::uint8_t> reply;
    // Any failure becomes kNoReply, and the outputs keep their earlier values because the decoder
    // is not reached.
    if (exchangeWaiting(request, reply, timeoutMs) != kOk)
        return kNoReply;
    // The reply buffer ends with this method, so whatever the caller needs from it must go into
    // answer.
    return decodePassThrough(wire::Reply(reply), answer, reportedSize, copied);
}

int CameraCommands::cl_set_port_config(std::uint16_t port, std::uint16_t deviceType, const PortRecord& record)
{
    return isConnected() ? scmd_set_port_config(port, deviceType, record) : kNotConnected;
}

// Both outputs are required; one null pointer is enough for kBadArgument, and nothing is sent.
int CameraCommands::cl_get_port_config(std::uint16_t port, std::uint16_t* deviceType, PortRecord* record)
{
    if (!isConnected())
        return kNotConnected;
    if (!deviceType || !record)
        return kBadArgument;
    return scmd_get_port_config(port, *deviceType, *record);
}

int CameraCommands::cl_set_port_mode(std::uint16_t command, std::uint16_t port1, std::uint16_t port2)
{
    return isConnected() ? scmd_set_port_mode(command, port1, port2) : kNotConnected;
}

int CameraCommands::cl_get_port_mode(std::uint16_t port, std::uint16_t* mode)
{
    if (!isConnected())
        return kNotConnected;
    return mode ? scmd_get_port_mode(port, *mode) : kBadArgument;
}

// Checks the channel and the two pointers only; the length limit on bytes is applied in
// scmd_pass_through_cmd.
int CameraCommands::cl_pass_through_cmd(std::uint8_t port, std::uint8_t commandCount,
                                        std::span<const std::uint8_t> bytes, int timeoutMs,
                                        std::span<std::uint8_t> answer, std::uint16_t* reportedSize,
                                        std::size_t* copied)
{
    if (!isConnected())
        return kNotConnected;
    if (!reportedSize || !copied)
        return kBadArgument;
    return scmd_pass_through_cmd(port, commandCount, bytes, timeoutMs, answer, *reportedSize, *copied);
}

}  // namespace lumo

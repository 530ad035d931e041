// Alarm registration, counts, initial states, receiver list and outputs.
// These commands check the channel themselves and return the word unsigned.

#include "lumo/camera/camera_commands_run.h"

namespace lumo {

namespace {

// Turns alarm operations into single request and reply exchanges with the camera. A command tests
// isConnected first, writes its arguments from byte 12 on, behind the header, and hands the
// request to run or runSimple. Those call the decoder only after a successful exchange, so output
// arguments stay untouched when no reply arrives. Commands without outputs share unsignedWord as
// their decoder.
enum : std::uint16_t {
    kAlarmRegister = 0x900,
    kAlarmCount = 0x901,
    kAlarmSetInit = 0x902,
    kAlarmGetInit = 0x903,
    kAlarmGetList = 0x904,
    kAlarmDeregister = 0x905,
    kAlarmDeregisterIndirect = 0x906,
    kAlarmOutOn = 0x991,
    kAlarmOutOff = 0x992,
};

// Reads the word at bytes 4 and 5 and yields 0 to 65535, so 0xFFFF comes back as 65535, not -1. A
// reply too short to hold the word gives kNoReply.
int unsignedWord(wire::Reply reply)
{
    const auto word = reply.u16(4);
    return word ? static_cast<int>(*word) : static_cast<int>(kNoReply);
}

constexpr int kCountTooHigh = 2;

}  // namespace

int CameraCommands::scmd_alarm_register(std::uint16_t port)
{
    if (!isConnected())
        return kNotConnected;
    std::vector<std::uint8_t> request = makeRequest(kAlarmRegister, true, 14);
    wire::putU16(request, 12, port);
    return run(request, unsignedWord);
}

int CameraCommands::scmd_alarm_deregister(std::uint16_t port)
{
    if (!isConnected())
        return kNotConnected;
    std::vector<std::uint8_t> request = makeRequest(kAlarmDeregister, true, 14);
    wire::putU16(request, 12, port);
    return run(request, unsignedWord);
}

int CameraCommands::scmd_alarm_set_count(std::uint16_t count)
{
    if (!isConnected())
        return kNotConnected;
    // A count equal to kMaxAlarmCount passes; a higher one returns 2 without sending a request.
    if (count > kMaxAlarmCount)
        return kCountTooHigh;
    std::vector<std::uint8_t> request = makeRequest(kAlarmCount, true, 16);
    // Marks the request as a set: scmd_alarm_get_count sends the same command number and size but
    // leaves this word unwritten.
    wire::putU16(request, 12, 1);
    wire::putU16(request, 14, count);
    return run(request, unsignedWord);
}

int CameraCommands::scmd_alarm_get_count(std::uint16_t* count)
{
    if (!isConnected())
        return kNotConnected;
    if (!count)
        return kAlreadyConnected;  // -201: the code this command gives a missing output
    std::vector<std::uint8_t> request = makeRequest(kAlarmCount, true, 16);
    return run(request, [&](wire::Reply r) { return decodeAlarmGetCount(r, *count); });
}

int CameraCommands::scmd_alarm_set_init(const AlarmInit& init)
{
    if (!isConnected())
        return kNotConnected;
    // 48 bytes are the header and room for nine 32-bit words; i = 2 lands at 12 + 8 = 20.
    std::vector<std::uint8_t> request = makeRequest(kAlarmSetInit, true, 48);
    for (std::size_t i = 0; i < init.size(); ++i)
        wire::putU32(request, 12 + 4 * i, init[i]);
    return run(request, unsignedWord);
}

int CameraCommands::scmd_alarm_get_init(AlarmInit& init)
{
    if (!isConnected())
        return kNotConnected;
    return runSimple(kAlarmGetInit, true, kHeader, [&](wire::Reply r) { return decodeAlarmGetInit(r, init); });
}

int CameraCommands::scmd_alarm_get_list(std::span<AlarmEntry> entries, std::size_t& copied)
{
    if (!isConnected())
        return kNotConnected;
    return runSimple(kAlarmGetList, true, kHeader,
                     [&](wire::Reply r) { return decodeAlarmGetList(r, entries, copied); });
}

// Differs from scmd_alarm_deregister in sending an address too: address from 12, port at 16.
int CameraCommands::cl_alarm_deregist_indirect(const AddressBytes& address, std::uint16_t port)
{
    if (!isConnected())
        return kNotConnected;
    std::vector<std::uint8_t> request = makeRequest(kAlarmDeregisterIndirect, true, 18);
    wire::putBytes(request, 12, address);
    wire::putU16(request, 16, port);
    return run(request, unsignedWord);
}

// Any nonzero value selects the on command. The state travels in the command number, so the
// request is a bare header.
int CameraCommands::scmd_alarm_out(int on)
{
    if (!isConnected())
        return kNotConnected;
    return runSimple(on != 0 ? kAlarmOutOn : kAlarmOutOff, true, kHeader, unsignedWord);
}

}  // namespace lumo

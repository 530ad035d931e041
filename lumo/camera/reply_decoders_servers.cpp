/*
 * Reads the replies of the FTP and HTTP server commands, checking that a reply is long enough
 * before dereferencing its fields.
 */
#include "lumo/camera/reply_decoders_servers.h"

#include "lumo/camera/result_codes.h"

#include <algorithm>

namespace lumo {

int decodeFtpGetInit(wire::Reply reply, std::int16_t& word, FtpInit& init)
{
    // This one check covers every read below, as the record ends at 12 + 164 = 176.
    if (!reply.has(0, 176))
        return kNoReply;
    // The same two bytes are given out twice, signed here and unsigned as enable: 0xFFFF is -1 and
    // 65535.
    word = *reply.i16(4);
    // The reply mirrors the init request one field earlier: the word is the
    // enable setting, the u16 at 6 the server port.
    init.enable = *reply.u16(4);
    init.serverPort = *reply.u16(6);
    const auto address = *reply.span(8, 4);
    std::copy(address.begin(), address.end(), init.address.begin());
    const auto record = *reply.span(12, init.setting.size());
    std::copy(record.begin(), record.end(), init.setting.begin());
    return *reply.u16(22);
}

int decodeWordAndU16At6(wire::Reply reply, std::uint16_t& value)
{
    return decodeWordWithData(reply, 8, [&](wire::Reply r) { value = *r.u16(6); });
}

int decodeSetHttpPort(wire::Reply reply)
{
    const auto word = reply.resultWord();
    if (!word)
        return kNoReply;
    if (*word == 1)
        return kRefused;
    if (*word == 2)
        return kHttpPortInUse;
    return kOk;
}

int decodeGetHttpDefaultPage(wire::Reply reply, std::string& page)
{
    // A value at 36 also proves that the 32 bytes before it are present, so the span needs no
    // check.
    const auto result = reply.i16(36);
    if (!result)
        return kNoReply;
    page = fieldText(*reply.span(4, 32));
    return *result;
}

}  // namespace lumo

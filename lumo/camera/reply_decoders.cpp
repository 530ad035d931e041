/*
 * Turns the bytes of a camera's reply into a result code and output values, one function per
 * command, with no state kept between calls. The usual path reads the result field, returns early
 * on a refusal, then fetches the data through accessors that come back empty when the reply is too
 * short. Absent data is treated in two ways: decoders that map the word to a fixed code answer
 * kNoReply, while several that return the word itself go through wordWithoutData, which lets a
 * nonzero word stand.
 */
#include "lumo/camera/reply_decoders.h"

#include "lumo/camera/result_codes.h"

#include <cstdio>

namespace lumo {

namespace {

std::string dottedQuad(std::span<const std::uint8_t, 4> bytes)
{
    char text[20];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3]);
    return text;
}

// Single-byte wire text (ISO 8859-1) to UTF-8, up to the first zero byte.
std::string singleByteToUtf8(std::span<const std::uint8_t> bytes)
{
    std::string text;
    for (std::uint8_t b : bytes) {
        if (b == 0)
            break;
        if (b < 0x80) {
            text.push_back(static_cast<char>(b));
        } else {
            // ISO 8859-1 codes equal the Unicode code points, so a byte from 0x80 up takes exactly
            // two UTF-8 bytes: 0xE9 becomes C3 A9.
            text.push_back(static_cast<char>(0xC0 | (b >> 6)));
            text.push_back(static_cast<char>(0x80 | (b & 0x3F)));
        }
    }
    return text;
}

// The result of a command whose result is the word itself when the reply
// ends before the data: a refusal or failure that the camera reports stands
// without data (cameras refuse with sequence, flag word and word alone); a
// success word promises data that is missing, so the reply is not usable.
int wordWithoutData(int word)
{
    return word == 0 ? static_cast<int>(kNoReply) : word;
}

}  // namespace

std::string fieldText(std::span<const std::uint8_t> field)
{
    return singleByteToUtf8(field);
}

int decodeAcceptedWhenZero(wire::Reply reply)
{
    const auto word = reply.resultWord();
    if (!word)
        return kNoReply;
    return *word == 0 ? kOk : kRefused;
}

int decodeRefusedWhenOne(wire::Reply reply)
{
    const auto word = reply.resultWord();
    if (!word)
        return kNoReply;
    // Only 1 counts as a refusal here, whereas decodeAcceptedWhenZero refuses on any nonzero word:
    // a word of 2 gives kOk here and kRefused there.
    return *word == 1 ? kRefused : kOk;
}

int decodeWord(wire::Reply reply)
{
    const auto word = reply.resultWord();
    return word ? static_cast<int>(*word) : static_cast<int>(kNoReply);
}

int decodeCheckPassword(wire::Reply reply)
{
    const auto word = reply.resultWord();
    if (!word)
        return kNoReply;
    return *word == 1 ? 1 : 0;
}

bool decodeGetVersion(wire::Reply reply, CameraIdentity& identity)
{
    const auto typeCode = reply.resultWord();
    const auto cameraType = reply.i16(6);
    const auto version = reply.i16(8);
    // All three fields are checked before the first assignment, so a short reply leaves the
    // identity as it was.
    if (!typeCode || !cameraType || !version)
        return false;
    identity.typeCode = *typeCode;
    identity.programVersion = *version;
    // The field must be present even when it is not kept: type code 11 stores 0, type code 12
    // stores the value sent.
    identity.cameraType = *typeCode > 11 ? *cameraType : 0;
    return true;
}

int decodeGetMacAddress(wire::Reply reply, std::string& text)
{
    const auto b = reply.span(4, 6);
    if (!b)
        return kNoReply;
    // Six two-digit bytes and five dots make 17 characters plus the closing zero.
    char out[24];
    std::snprintf(out, sizeof out, "%02X.%02X.%02X.%02X.%02X.%02X", (*b)[0], (*b)[1], (*b)[2], (*b)[3], (*b)[4],
                  (*b)[5]);
    text = out;
    return kOk;
}

int decodeGetCameraId(wire::Reply reply, std::string& id)
{
    const auto b = reply.span(4, 8);
    if (!b)
        return kNoReply;
    id = singleByteToUtf8(*b);
    return kOk;
}

int decodeGetMotorPos(wire::Reply reply, std::int16_t& position)
{
    const auto word = reply.resultWord();
    if (!word)
        return kNoReply;
    if (*word == 1)
        return kRefused;
    // The position does not follow the word directly: bytes 6 and 7 are skipped, so a usable reply
    // needs 10 bytes.
    const auto value = reply.i16(8);
    if (!value)
        return kNoReply;
    position = *value;
    return kOk;
}

int decodeGetMotorTbl(wire::Reply reply, std::span<std::uint16_t, kMotorTableValues> table)
{
    const auto word = reply.resultWord();
    if (!word)
        return kNoReply;
    if (*word != 0)
        return kRefused;
    // One check covers the whole table, 6 x 8 = 48 bytes from offset 6, so the loop may
    // dereference without testing. A reply under 54 bytes leaves the table untouched.
    if (!reply.has(6, kMotorTableEntries * 8))
        return kNoReply;
    for (std::size_t i = 0; i < kMotorTableEntries; ++i) {
        // The wire interleaves the three runs and the loop separates them: entry 2 starts at byte
        // 22 and fills values 2, 8 and 14, while its last two bytes, 28 and 29, are not read.
        const std::size_t entry = 6 + i * 8;
        table[i] = *reply.u16(entry);
        table[6 + i] = *reply.u16(entry + 2);
        table[12 + i] = *reply.u16(entry + 4);
    }
    return kOk;
}

int decodeGetExmotorTbl(wire::Reply reply, std::span<std::uint8_t, kExMotorTableBytes> table)
{
    const auto word = reply.resultWord();
    if (!word)
        return kNoReply;
    if (*word != 0)
        return kRefused;
    const auto bytes = reply.span(6, kExMotorTableBytes);
    if (!bytes)
        return kNoReply;
    for (std::size_t i = 0; i < kExMotorTableBytes; ++i)
        table[i] = (*bytes)[i];
    return kOk;
}

namespace {
// Shared by the lens query and the lens setting. N comes from the fixed extent of the caller's
// span and sets the length required: seven values need 8 + 14 = 22 bytes, six need 20.
template <std::size_t N>
int decodeLensValues(wire::Reply reply, std::span<std::uint16_t, N> values)
{
    const auto word = reply.resultWord();
    if (!word)
        return kNoReply;
    if (*word == 1)
        return kRefused;
    if (!reply.has(8, N * 2))
        return kNoReply;
    for (std::size_t i = 0; i < N; ++i)
        values[i] = *reply.u16(8 + 2 * i);
    return kOk;
}
}  // namespace

int decodeGetZfi(wire::Reply reply, std::span<std::uint16_t, kLensRecordValues> values)
{
    return decodeLensValues(reply, values);
}

int decodeSetZfi(wire::Reply reply, std::span<std::uint16_t, kLensSettingValues> values)
{
    return decodeLensValues(reply, values);
}

int decodeGetCameraInfo(wire::Reply reply)
{
    const auto word = reply.resultWord();
    if (!word)
        return kNoReply;
    if (*word != 0)
        return kRefused;
    const auto value = reply.i16(8);
    return value ? static_cast<int>(*value) : static_cast<int>(kNoReply);
}

int decodeSetFrameSize(wire::Reply reply)
{
    // The word at 4 is not consulted, so a 6-byte reply gives kNoReply whatever its word says.
    const auto value = reply.i16(8);
    if (!value)
        return kNoReply;
    if (*value == 0)
        return kFrameSizeRejected;
    return *value == 2 ? kRefused : kOk;
}

int decodeSetScaleFactor(wire::Reply reply)
{
    // The result sits two bytes earlier than in decodeSetFrameSize, so 8 bytes are enough here.
    const auto value = reply.i16(6);
    if (!value)
        return kNoReply;
    if (*value == 0)
        return kScaleRejected;
    return *value == 2 ? kRefused : kOk;
}

int decodeGetScaleFactor(wire::Reply reply)
{
    const auto word = reply.resultWord();
    if (!word)
        return kNoReply;
    if (*word == 1)
        return kRefused;
    const auto value = reply.i16(6);
    return value ? static_cast<int>(*value) : static_cast<int>(kNoReply);
}

int decodeGetCaptSpeed(wire::Reply reply, std::int16_t& code)
{
    const auto word = reply.resultWord();
    if (!word)
        return kNoReply;
    if (*word != 0)
        return kRefused;
    const auto value = reply.i16(6);
    if (!value)
        return kNoReply;
    code = *value;
    return kOk;
}

int decodeGetCaptSize(wire::Reply reply, bool mapNativeWidths, std::int16_t& width, std::int16_t& height)
{
    const auto word = reply.resultWord();
    if (!word)
        return kNoReply;
    if (*word != 0)
        return kRefused;
    const auto w = reply.i16(6);
    const auto h = reply.i16(8);
    if (!w || !h)
        return kNoReply;
    // The sizes as sent are the default, and the switch replaces both by width alone: with the
    // mapping on, 352 x 288 becomes 320 x 240, while 640 x 480 passes unchanged.
    width = *w;
    height = *h;
    if (mapNativeWidths) {
        switch (*w) {
        case 176: width = 160; height = 120; break;
        case 352: width = 320; height = 240; break;
        case 704: width = 640; height = 480; break;
        default: break;
        }
    }
    return kOk;
}

int decodeGetImageMode(wire::Reply reply, std::uint16_t& mode)
{
    const auto word = reply.resultWord();
    if (!word)
        return kNoReply;
    const auto value = reply.u16(6);
    // The word matters here only when the mode is absent. A nonzero word that comes with a mode
    // still has the mode written and is then returned.
    if (!value)
        return wordWithoutData(*word);
    mode = *value;
    return *word;
}

int decodeGetMulticastMode(wire::Reply reply, MulticastMode& mode)
{
    // Read unsigned, so a word of 0xFFFF returns 65535 and stays distinct from kNoReply.
    const auto word = reply.u16(4);
    if (!word)
        return kNoReply;
    if (!reply.has(6, 13))  // mode at 6 up to the byte at 18
        return wordWithoutData(*word);
    mode.mode = *reply.u16(6);
    const auto address = *reply.span(8, 4);
    for (std::size_t i = 0; i < 4; ++i)
        mode.address[i] = address[i];
    mode.at12 = *reply.u16(12);
    mode.at14 = *reply.u16(14);
    mode.port = *reply.i16(16);
    mode.at18 = (*reply.span(18, 1))[0];
    return *word;
}

int decodeCompDataMulticast(wire::Reply reply, MulticastStreamReply& out)
{
    const auto status = reply.u16(4);
    if (!status)
        return kNoReply;
    // Cleared first, so that a reused object does not keep the group of an earlier reply when this
    // one reports none.
    out = MulticastStreamReply{};
    out.status = *status;
    const auto group = reply.span(8, 4);
    const auto port = reply.u16(16);
    // Group and port count only together, which takes 18 bytes. A shorter reply still yields its
    // status, with groupReported left false.
    if (group && port) {
        out.groupReported = true;
        for (std::size_t i = 0; i < 4; ++i)
            out.group[i] = (*group)[i];
        out.port = *port;
    }
    return *status;
}

int decodeGetMpeg4Param(wire::Reply reply, std::uint16_t& framerateMode, std::uint16_t& bitrate)
{
    const auto word = reply.resultWord();
    if (!word)
        return kNoReply;
    // Bytes 6 and 7 are skipped; both values together need a reply of 12 bytes.
    const auto mode = reply.u16(8);
    const auto rate = reply.u16(10);
    if (!mode || !rate)
        return wordWithoutData(*word);
    framerateMode = *mode;
    bitrate = *rate;
    return *word;
}

int decodeGetNetAddress(wire::Reply reply, std::string& text)
{
    const auto word = reply.resultWord();
    if (!word)
        return kNoReply;
    const auto bytes = reply.span(6, 4);
    if (!bytes)
        return wordWithoutData(*word);
    // The formatter takes a span of fixed length 4; first<4>() requires at least four bytes, which
    // the check above ensures.
    text = dottedQuad(bytes->first<4>());
    return *word;
}

int decodeGetIpAddress(wire::Reply reply, std::string& text)
{
    const auto bytes = reply.span(4, 4);
    const auto value = reply.u16(8);
    // The address comes before the result field, so a reply that ends after the address is
    // unusable and the text stays unchanged.
    if (!bytes || !value)
        return kNoReply;
    text = dottedQuad(bytes->first<4>());
    return *value;
}

int decodeGetDhcp(wire::Reply reply, DhcpFields& fields)
{
    const auto word = reply.u16(4);
    if (!word)
        return kNoReply;
    const auto a = reply.u16(6);
    const auto b = reply.u16(8);
    const auto c = reply.u32(10);
    // Bytes 14 to 17 are skipped between the third and fourth fields. The last field ends at byte
    // 25, so a full reply has at least 26 bytes.
    const auto d = reply.u32(18);
    const auto e = reply.u32(22);
    if (!a || !b || !c || !d || !e)
        return wordWithoutData(*word);
    // Filled by position, so the member order of DhcpFields must stay the same as the order here.
    fields = {*a, *b, *c, *d, *e};
    return *word;
}

}  // namespace lumo

#pragma once

// The simulated camera's command set as a table: for each command code its
// name, the request length it needs, whether the request carries the 8-byte
// password field, which password level it needs, where its reply keeps the
// result, and the handler that answers it. New commands are added to a table
// without touching the engine or the transport.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "tools/camsim/camera_state.h"
#include "tools/camsim/wire.h"

namespace camsim {

// Request layout: u16 sequence, u16 command code, then (for most commands)
// the 8-byte password field and the parameters.
inline constexpr std::size_t kRequestHeaderLength = 4;
inline constexpr std::size_t kPasswordOffset = 4;
inline constexpr std::size_t kPasswordLength = 8;
inline constexpr std::size_t kParameterOffset = 12;
// Reply layout: u16 sequence echoed, i16 flag word, i16 result word, data.
inline constexpr std::size_t kReplyFlagOffset = 2;
inline constexpr std::size_t kReplyResultOffset = 4;
inline constexpr std::size_t kReplyDataOffset = 6;
inline constexpr std::size_t kMaxReplyLength = 1526;
inline constexpr std::int16_t kFlagWordStartFlagSet = static_cast<std::int16_t>(0x8000);
inline constexpr std::int16_t kFlagWordClear = 0;

// A request that passed the decoder: at least as long as its command needs.
struct Request {
    std::uint16_t sequence = 0;
    std::uint16_t command = 0;
    std::span<const std::uint8_t> bytes;  // the whole datagram
    std::uint32_t senderAddress = 0;      // IPv4, host byte order (0: not known)
    std::uint16_t senderPort = 0;

    WireReader reader() const { return WireReader(bytes); }
    // The password field (zero bytes where the datagram is shorter).
    Password password() const;
};

// What a handler sends back. The engine fills in the sequence number and
// the flag word (offsets 0..3) after the handler has run.
struct Response {
    Datagram reply = Datagram(kRequestHeaderLength, 0);
    std::vector<Datagram> followUps;  // whole datagrams sent after the reply
    std::chrono::milliseconds followUpDelay{0};  // how much later the follow-ups go out
    bool silent = false;              // answer with nothing at all

    WireWriter writer() { return WireWriter(reply); }
};

using Handler = std::function<void(const Request&, CameraState&, Response&)>;

// Password levels a command can need. kOpenAccess: no check. A level L:
// while any level is enabled, the password field must match an enabled
// level k with k >= min(L, highest enabled level); so with the default L = 0
// any enabled level's password passes.
inline constexpr int kOpenAccess = -1;

struct ByteRange {
    std::size_t offset = 0;
    std::size_t length = 0;
};

struct CommandEntry {
    std::uint16_t code = 0;
    std::string name;
    std::size_t requestLength = kParameterOffset;  // shortest request accepted
    bool passwordField = true;                    // false: short request
    int requiredLevel = kUserLevel;               // ignored without password field
    std::size_t resultOffset = kReplyResultOffset;
    std::int16_t refusedValue = 1;  // written at resultOffset when refused
    std::vector<ByteRange> secrets;  // request bytes beyond 4..11 hidden in logs
    Handler handler;
};

class CommandTable {
public:
    // Adds the command, replacing one with the same code.
    void add(CommandEntry entry);
    const CommandEntry* find(std::uint16_t code) const;
    std::vector<std::uint16_t> codes() const;

private:
    std::map<std::uint16_t, CommandEntry> commands_;
};

enum class DecodeStatus {
    Ok,
    TooShort,        // under 4 bytes: no sequence number and command code
    Truncated,       // shorter than the command needs
    UnknownCommand,  // not in the table
};

struct DecodedRequest {
    DecodeStatus status = DecodeStatus::TooShort;
    std::uint16_t sequence = 0;  // 0 when the datagram is too short
    std::uint16_t command = 0;
    const CommandEntry* entry = nullptr;  // set for Ok and Truncated
    Request request;                    // valid for Ok
};

DecodedRequest decodeRequest(std::span<const std::uint8_t> datagram, const CommandTable& table);

// The name under which a decoded request is logged: the command's name,
// "unknown" or "malformed".
std::string requestName(const DecodedRequest& decoded);

// True for request bytes that must never be shown: the password field
// (4..11) of every request and the command's secret ranges.
bool isSecretByte(std::size_t offset, const CommandEntry* entry);

// The datagram with every secret byte replaced by '*'.
Datagram maskRequest(std::span<const std::uint8_t> datagram, const CommandEntry* entry);

}  // namespace camsim

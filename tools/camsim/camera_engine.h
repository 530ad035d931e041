#pragma once

// The simulated camera without its sockets: decodes one request datagram,
// checks its password, runs the command's handler on the camera state and
// returns the reply. Not thread-safe; the Simulator serialises calls.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>

#include "tools/camsim/camera_state.h"
#include "tools/camsim/command_table.h"

namespace camsim {

// True when `password` grants `requiredLevel` (see kOpenAccess for the rule).
bool passwordAccepted(const CameraState& state, int requiredLevel, const Password& password);

struct EngineOutcome {
    DecodedRequest decoded;
    bool refused = false;               // the camera refused (password or policy)
    std::optional<Response> response;   // empty: the camera answers nothing
};

class CameraEngine {
public:
    CameraEngine(CommandTable table, CameraState state);

    // Answers one datagram. Too short, truncated and unknown requests are
    // answered with nothing. A refused command does not run and answers with
    // its refusal value at its result offset.
    EngineOutcome handle(std::span<const std::uint8_t> datagram, std::uint32_t senderAddress = 0,
                         std::uint16_t senderPort = 0);

    CameraState& state() { return state_; }
    const CameraState& state() const { return state_; }
    CommandTable& commands() { return table_; }
    const CommandTable& commands() const { return table_; }

    // Answer policies for tests. refuse: the command answers with its
    // refusal value and does nothing. forceResult: the command runs, then its
    // result field carries `result`.
    void refuse(std::uint16_t command) { refused_.insert(command); }
    void forceResult(std::uint16_t command, std::int16_t result) { forced_[command] = result; }
    void clearPolicies();

    // The refusal reply of a command (without sequence and flag word).
    static Response refusal(const CommandEntry& entry);

private:
    int requiredLevel(const CommandEntry& entry) const;

    CommandTable table_;
    CameraState state_;
    std::set<std::uint16_t> refused_;
    std::map<std::uint16_t, std::int16_t> forced_;
};

}  // namespace camsim

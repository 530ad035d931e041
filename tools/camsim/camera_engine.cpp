/*
 * Turns a request datagram into an outcome: decode it, check password and refusal policy, run the
 * handler or build a refusal, then stamp the reply header. An early return leaves the response
 * empty, which is how an undecodable request or a silent handler gets no answer. The password
 * check reads the state before the handler may change it.
 */
#include "tools/camsim/camera_engine.h"

#include <utility>

namespace camsim {

bool passwordAccepted(const CameraState& state, int requiredLevel, const Password& password)
{
    if (requiredLevel == kOpenAccess)
        return true;
    int highestEnabled = -1;
    for (int level = 0; level < kPasswordLevels; ++level) {
        if (state.passwords[static_cast<std::size_t>(level)].enabled)
            highestEnabled = level;
    }
    if (highestEnabled < 0)
        return true;  // no password set: the camera is open
    // The demand is capped at the highest enabled level. With only level 0 enabled, a command
    // needing 2 accepts the level 0 password; with 0 and 2 enabled, one needing 1 accepts only
    // that of level 2.
    const int needed = requiredLevel < highestEnabled ? requiredLevel : highestEnabled;
    for (int level = needed; level < kPasswordLevels; ++level) {
        const PasswordSlot& slot = state.passwords[static_cast<std::size_t>(level)];
        if (slot.enabled && slot.password == password)
            return true;
    }
    return false;
}

CameraEngine::CameraEngine(CommandTable table, CameraState state)
    : table_(std::move(table)), state_(std::move(state))
{
}

void CameraEngine::clearPolicies()
{
    refused_.clear();
    forced_.clear();
}

int CameraEngine::requiredLevel(const CommandEntry& entry) const
{
    auto it = state_.requiredLevel.find(entry.code);
    return it != state_.requiredLevel.end() ? it->second : entry.requiredLevel;
}

Response CameraEngine::refusal(const CommandEntry& entry)
{
    Response response;
    response.writer().i16(entry.resultOffset, entry.refusedValue);
    return response;
}

EngineOutcome CameraEngine::handle(std::span<const std::uint8_t> datagram, std::uint32_t senderAddress,
                                   std::uint16_t senderPort)
{
    EngineOutcome outcome;
    outcome.decoded = decodeRequest(datagram, table_);
    if (outcome.decoded.status != DecodeStatus::Ok)
        return outcome;
    outcome.decoded.request.senderAddress = senderAddress;
    outcome.decoded.request.senderPort = senderPort;

    const CommandEntry& entry = *outcome.decoded.entry;
    const Request& request = outcome.decoded.request;
    Response response;
    const bool passwordOk =
        !entry.passwordField || passwordAccepted(state_, requiredLevel(entry), request.password());
    // Refusal wins over a forced result: with both set for a command, the handler does not run and
    // the refusal value goes out.
    if (!passwordOk || refused_.count(entry.code) != 0) {
        outcome.refused = true;
        response = refusal(entry);
    } else {
        if (entry.handler)
            entry.handler(request, state_, response);
        if (response.silent)
            return outcome;
        auto forced = forced_.find(entry.code);
        if (forced != forced_.end())
            response.writer().i16(entry.resultOffset, forced->second);
    }
    // Written last, so the header replaces whatever the handler put at these offsets, and the flag
    // word shows startFlag as the handler left it.
    WireWriter writer = response.writer();
    writer.u16(0, request.sequence);
    writer.i16(kReplyFlagOffset, state_.startFlag ? kFlagWordStartFlagSet : kFlagWordClear);
    outcome.response = std::move(response);
    return outcome;
}

}  // namespace camsim

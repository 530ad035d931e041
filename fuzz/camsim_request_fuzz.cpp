// Feeds arbitrary datagrams to the camera simulator's request decoder and
// command handlers. The first byte picks which password levels are enabled
// (so the refusal path is reached too); the rest is the datagram. The
// camera state carries over between inputs, as it does in a running camera.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "tools/camsim/camera_engine.h"
#include "tools/camsim/commands.h"
#include "tools/camsim/fault_plan.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static camsim::CameraEngine engine(camsim::standardCommandTable(), camsim::CameraState{});
    if (size == 0)
        return 0;
    const std::uint8_t levels = data[0];
    const std::span<const std::uint8_t> datagram(data + 1, size - 1);

    for (int level = 0; level < camsim::kPasswordLevels; ++level)
        engine.state().passwords[static_cast<std::size_t>(level)].enabled = (levels >> level) & 1;

    const camsim::DecodedRequest decoded = camsim::decodeRequest(datagram, engine.commands());
    const camsim::Datagram masked = camsim::maskRequest(datagram, decoded.entry);
    if (masked.size() != datagram.size())
        std::abort();
    (void)camsim::requestName(decoded);

    camsim::EngineOutcome outcome = engine.handle(datagram);
    if (outcome.decoded.status != decoded.status)
        std::abort();
    if (outcome.response) {
        const camsim::Datagram& reply = outcome.response->reply;
        // Every answer echoes the sequence number and fits the client's buffer.
        if (reply.size() < 6 || reply.size() > camsim::kMaxReplyLength)
            std::abort();
        if (reply[0] != datagram[0] || reply[1] != datagram[1])
            std::abort();
        camsim::FaultPlan plan;
        plan.staleSequenceFirst(1, camsim::kAnyCommand);
        plan.truncate(levels, 1, camsim::kAnyCommand);
        (void)plan.apply(decoded.command, reply);
    } else if (decoded.status == camsim::DecodeStatus::Ok && !outcome.refused) {
        // Every known command of the standard set answers a good request.
        std::abort();
    }
    // Keep the start flag set now and then so both flag words are exercised.
    if ((levels & 0x80) != 0)
        engine.state().startFlag = true;
    return 0;
}

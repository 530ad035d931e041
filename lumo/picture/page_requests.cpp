#include "lumo/picture/page_requests.h"

#include "lumo/camera/resend_window.h"
#include "lumo/camera/result_codes.h"
#include "lumo/camera/ticks.h"
#include "lumo/camera/wire.h"

#include <chrono>
#include <thread>

namespace lumo {

namespace {

constexpr std::uint16_t kCmdResendPage = 240;
constexpr std::uint16_t kCmdBlockData = 254;
constexpr std::size_t kResendRequestSize = 16;
constexpr std::size_t kBlockRequestSize = 14;
constexpr int kResendListenDelayMs = 30;
constexpr int kResendPageGone = -20;
// A page asked for again is waited for at most this many resend windows.
constexpr std::uint32_t kPageResendWindows = 5;
// Hard bound on resend requests for one page, whatever the clocks say.
constexpr int kMaxResendsPerPage = 64;

std::uint32_t elapsedSince(std::uint32_t start)
{
    return tickCount() - start;
}

std::uint16_t sequenceOf(const std::vector<std::uint8_t>& request)
{
    return static_cast<std::uint16_t>(request[0] | (request[1] << 8));
}

}  // namespace

int PageRequester::scmd_resend_page(std::uint16_t transferId, std::uint16_t page, std::vector<std::uint8_t>& reply)
{
    std::vector<std::uint8_t> request = channel_.makeRequest(kCmdResendPage, true, kResendRequestSize);
    wire::putU16(request, 12, transferId);
    wire::putU16(request, 14, page);
    ResendWindow(0, 0, 0);
    const int result = channel_.sendAndAwait(request, reply, 0);
    last_ = sequenceOf(request);
    if (result < 0)
        return kNoReply;
    const wire::Reply answer(reply);
    const auto flag = answer.flagWord();
    const auto word = answer.u16(8);
    if (flag && *flag < 0) {
        // The recovery takes a sequence of its own: keep the answer first.
        std::vector<std::uint8_t> kept = reply;
        channel_.scmd_clear_start_flag();
        reply = std::move(kept);
    }
    if (!word)
        return kNoReply;
    if (*word == 0)
        return kResendPageGone;
    if (*word == 2)
        return kRefused;
    return kOk;
}

int PageRequester::scmd_block_data(std::uint16_t transferId, std::vector<std::uint8_t>& reply)
{
    std::vector<std::uint8_t> request = channel_.makeRequest(kCmdBlockData, true, kBlockRequestSize);
    wire::putU16(request, 12, transferId);
    const int result = channel_.exchange(request, reply);
    last_ = sequenceOf(request);
    if (result < 0)
        return kNoReply;
    const auto word = wire::Reply(reply).u16(4);
    if (!word)
        return kNoReply;  // too short to say whether the camera took it
    return *word == 1 ? kRefused : kOk;
}

PageRequester::Resend PageRequester::resendMissing(PageAssembler& pages, std::uint16_t transferId,
                                                   std::vector<std::uint8_t>& packet, int& endCode)
{
    using Outcome = PageAssembler::Outcome;
    const std::uint32_t window = channel_.resendWindow();
    const std::uint32_t pageWindow = window * kPageResendWindows;
    for (const int page : pages.missingPages()) {
        ResendWindow(3, 0, 0);
        const std::uint32_t pageStart = tickCount();
        for (int attempt = 0;; ++attempt) {
            ResendWindow(2, 0, 0);
            const std::uint32_t requestStart = tickCount();
            const int asked = scmd_resend_page(transferId, static_cast<std::uint16_t>(page), packet);
            if (asked < 0) {
                endCode = asked;
                return Resend::End;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(kResendListenDelayMs));
            // The camera may answer with the page itself; otherwise the page
            // follows the answer.
            const PagePacket p = PagePacket::parse(packet, pages.limits());
            bool got = p.wellFormed && p.lengthInRange(pages.limits()) && !p.data.empty() &&
                       PagePacket::kHeaderLength + p.data.size() == packet.size();
            if (!got)
                got = channel_.cl_rack_ack(packet) == kOk;
            if (!got) {
                // Nothing came: asked again while the resend window lasts
                // (for one page at most five windows), then the transfer
                // ends.
                if (elapsedSince(requestStart) < window && elapsedSince(pageStart) < pageWindow &&
                    attempt + 1 < kMaxResendsPerPage)
                    continue;
                endCode = kNoReply;
                return Resend::End;
            }
            const Outcome outcome = pages.acceptResent(packet, page);
            if (outcome == Outcome::BadLength)
                return Resend::End;
            if (outcome == Outcome::Overflow)
                return Resend::Drop;
            if (outcome == Outcome::Placed || outcome == Outcome::KeptAside)
                break;
            // Another page, or a damaged one: never stored in this page's
            // place. Asked again for five resend windows, then the transfer
            // is given up.
            if (elapsedSince(pageStart) >= pageWindow || attempt + 1 >= kMaxResendsPerPage)
                return Resend::Drop;
        }
    }
    if (pages.placeAside() == Outcome::Overflow || pages.dataBeyondTotal())
        return Resend::Drop;  // the pages do not fit the total length
    return Resend::Done;
}

}  // namespace lumo

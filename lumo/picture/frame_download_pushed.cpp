// Frames that a camera pushes to its multicast group: header packet (251),
// then the page packets (252) of the frame, each datagram on its own. They
// are put together, completed and checked by the same code as the frames
// the download asks for.

#include "lumo/picture/frame_download.h"

#include "lumo/camera/wire.h"

#include <algorithm>

namespace lumo {

namespace {
constexpr std::uint16_t kPushedHeader = 251;
constexpr std::uint16_t kPushedPage = 252;
}  // namespace

void FrameDownloader::beginPushedStream()
{
    beginFrames();
    pushedHeader_ = false;
    resetReportedStatus();
}

FrameDownloader::PushedPacket FrameDownloader::takePushedPacket(std::span<const std::uint8_t> datagram)
{
    using Outcome = PageAssembler::Outcome;
    const wire::Reply packet(datagram);
    const auto type = packet.u16(2);
    if (type == kPushedHeader) {
        pushedHeader_ = false;
        const auto length = packet.i16(4);
        if (!length || *length < 0 || static_cast<std::size_t>(*length) > kHeaderBlockMax)
            return PushedPacket::Refused;
        const auto block = packet.span(8, static_cast<std::size_t>(*length));
        if (!block)
            return PushedPacket::Refused;
        if (!frame_)
            frame_ = pool_.take();
        if (!frame_)
            return PushedPacket::Dropped;  // no memory for a frame
        pages_.reset(frame_->storage().subspan(kHeaderRoom, kFrameStorage - kHeaderRoom - 2));
        headerLength_ = block->size();
        std::copy(block->begin(), block->end(),
                  frame_->storage().begin() + static_cast<std::ptrdiff_t>(headerBlockStart(headerLength_)));
        pushedHeader_ = true;
        return PushedPacket::Taken;
    }
    if (type != kPushedPage)
        return PushedPacket::Unknown;
    if (!pushedHeader_)
        return PushedPacket::Refused;  // before any header, or after the last page of its frame

    const bool wasStarted = pages_.started();
    const Outcome outcome = pages_.accept(datagram);
    if (!wasStarted && outcome != Outcome::Damaged && pages_.firstHeader())
        takeStatusFields(*pages_.firstHeader());
    switch (outcome) {
    case Outcome::Placed:
    case Outcome::KeptAside:
        break;
    case Outcome::Damaged:
    case Outcome::Foreign:
        return PushedPacket::Refused;
    case Outcome::Dropped:
    case Outcome::Overflow:
    case Outcome::BadLength:
        pushedHeader_ = false;
        return PushedPacket::Dropped;
    }
    const PagePacket page = PagePacket::parse(datagram);
    if (page.header.page != pages_.pageCount())
        return PushedPacket::Taken;

    // The last page ends the frame, whole or not: no page is asked for again.
    pushedHeader_ = false;
    if (!pages_.complete() || pages_.placeAside() == Outcome::Overflow || pages_.dataBeyondTotal())
        return PushedPacket::Dropped;
    lastSequence_ = packet.u16(0).value_or(0);
    return assemble() == Cycle::Next ? PushedPacket::FrameReady : PushedPacket::Dropped;
}

}  // namespace lumo

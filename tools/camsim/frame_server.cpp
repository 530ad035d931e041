/*
 * Answers the simulated camera's frame requests by rendering a test pattern, encoding it as JPEG
 * and cutting the scan into page packets. A request runs through serveFrame, nextFrame and
 * buildFrame; the result is kept in held_ under its id and sent as copies stamped with the
 * request's sequence. resendPage and releaseFrame work on that same store, which holdBlock also
 * fills with other data. Faults are counters set beforehand and used up as requests are served;
 * they change the outgoing copies, so a held frame stays intact. addFrameCommands ties the
 * handlers to one shared server.
 */
#include "tools/camsim/frame_server.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <utility>

#include "tools/camsim/commands.h"
#include "tools/camsim/fault_plan.h"
#include "tools/camsim/jpeg_encoder.h"
#include "tools/camsim/test_pattern.h"

namespace camsim {
namespace {

// With APP0 present the text starts at 2 + 18 + 2 + 2 = 24, so the size digits start at 31 and the
// timestamp item at 24 + 7 + 10 + 2 + 11 + 2 = 56, which is kTimestampOffset. Changing the order
// or width of the items in cameraComment moves these positions.
constexpr std::size_t kCommentTextOffset = 24;  // SOI, APP0 (18), COM marker and length
constexpr std::size_t kSizeDigitsOffset = kCommentTextOffset + 7;  // after "size = "
constexpr std::size_t kMaskSpareBytes = 2;

bool hasOwnComment(const CameraState& s)
{
    return s.identity.cameraType == 11 || s.identity.cameraType == 20;
}

// Counts a fault down; true when it applies to this use.
bool takeCount(int& remaining)
{
    if (remaining == 0)
        return false;
    // kAlways is not counted down, so such a fault lasts until it is set again or cleared.
    if (remaining != kAlways)
        --remaining;
    return true;
}

std::string localTimestamp()
{
    // Seconds and milliseconds come from one clock reading; two readings could straddle a second
    // and give a time that jumps back.
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[96];  // room for any int values, so nothing is ever cut
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d%03d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(millis));
    return text;
}

// The comment the camera writes into its own header block. The size item
// is written as ten blanks-and-digits and patched once the file length is
// known.
Bytes cameraComment(const CameraState& s)
{
    // The 0 is padded to ten characters, so buildFrame can later overwrite the number in place
    // without moving the items behind it.
    char head[128];
    std::snprintf(head, sizeof head, "size = %10d; reverse = %d; timestamp = %s; camera = ;", 0,
                  s.cameraInfo[kUpsideDownItem] != 0 ? 1 : 0, localTimestamp().c_str());
    std::string text = head;
    if (s.motionDetection)
        text += " motion = 1;";
    Bytes comment(text.begin(), text.end());
    // The masks are raw bytes and may contain zeros, so they are appended by length and not
    // formatted as text.
    if (s.masksInComment) {
        const std::string key = " mask = 80; ";
        comment.insert(comment.end(), key.begin(), key.end());
        comment.insert(comment.end(), s.areaMask.begin(), s.areaMask.end());
        comment.insert(comment.end(), kMaskSpareBytes, 0);
        comment.insert(comment.end(), s.detectionMask.begin(), s.detectionMask.end());
        comment.insert(comment.end(), kMaskSpareBytes, 0);
    }
    return comment;
}

}  // namespace

// Works in quarters and truncates at the end: index 5 with code 0x20 gives 5 * 50 / 4 = 62, with
// code 0x30 it gives 5 * 25 / 4 = 31. The mask keeps the index in 0..15, so the result lies in
// 0..750.
int qualityValue(std::uint8_t qualityIndex, std::uint8_t scaleCode)
{
    // Factors times 4 so the arithmetic stays exact: 50, 25, 12.5, 6.25.
    int factorTimes4 = 100;
    switch (scaleCode) {
    case 0x00: factorTimes4 = 200; break;
    case 0x20: factorTimes4 = 50; break;
    case 0x30: factorTimes4 = 25; break;
    default: break;
    }
    return (qualityIndex & 0x0f) * factorTimes4 / 4;
}

std::uint8_t pageFlags(const CameraState& s)
{
    std::uint8_t flags = 0;
    if (s.samplingTwoByOne)
        flags |= kPageSamplingTwoByOne;
    if (s.cameraInfo[kUpsideDownItem] != 0)
        flags |= kPageReverse;
    // A position exactly on a limit already sets the flag, and so does one beyond it.
    if (s.pan <= s.panLimits.min || s.pan >= s.panLimits.max)
        flags |= kPagePanLimit;
    if (s.tilt <= s.tiltLimits.min || s.tilt >= s.tiltLimits.max)
        flags |= kPageTiltLimit;
    if (s.panMoving)
        flags |= kPagePanMoving;
    if (s.tiltMoving)
        flags |= kPageTiltMoving;
    if (s.initialMoving)
        flags |= kPageInitialMoving;
    return flags;
}

// Uses up one frame of the count; whether the frame has the page at all is checked by the caller.
bool FrameServer::PageFault::takeFrame() { return takeCount(remaining); }

FrameServer::HeldFrame FrameServer::buildFrame(std::uint16_t id, const CameraState& s,
                                               bool ownHeader)
{
    HeldFrame frame;
    frame.id = id;
    const FrameSize size = captureSize(s);
    // The counter moves on even when encoding fails below, and pushed frames share it, so
    // consecutive builds get consecutive pattern numbers.
    const RgbImage image = renderTestPattern(size.width, size.height, patternNumber_++);

    JpegSettings settings;
    settings.qualityValue = qualityValue(s.qualityIndex, s.scaleCode);
    settings.samplingTwoByOne = s.samplingTwoByOne;
    // Both conditions matter: without a header packet the block is not sent, and other camera
    // types have neither APP0 nor COM. The offsets used for patching hold only when APP0 is
    // written too.
    const bool comment = ownHeader && hasOwnComment(s);
    if (comment) {
        settings.jfifApp0 = true;
        settings.comment = cameraComment(s);
    }
    const std::optional<Bytes> file = encodeJpeg(image, settings);
    std::optional<JpegParts> parts;
    if (file)
        parts = splitAtScan(*file);
    if (!parts)
        return frame;  // no pages: nothing could be encoded
    frame.headerBlock = std::move(parts->header);
    // The length is known only now, after encoding. With a 700-byte header and a 20000-byte scan
    // the file has 20702 bytes, and 20708 is written right-aligned over the ten reserved
    // characters, so the block keeps its length.
    if (comment && frame.headerBlock.size() >= kSizeDigitsOffset + 10) {
        // Size item: the complete file (header, scan, EOI) plus 6.
        const std::size_t fileLength = frame.headerBlock.size() + parts->scan.size() + 2;
        char digits[16];
        std::snprintf(digits, sizeof digits, "%10zu", fileLength + 6);
        for (std::size_t i = 0; i < 10; ++i)
            frame.headerBlock[kSizeDigitsOffset + i] = static_cast<std::uint8_t>(digits[i]);
    }

    const Bytes& scan = parts->scan;
    // Rounds up: 3000 bytes give (3000 + 1374) / 1375 = 3 pages, holding 1375, 1375 and 250 bytes.
    const std::size_t count = (scan.size() + kPageDataLength - 1) / kPageDataLength;
    for (std::size_t page = 0; page < count; ++page) {
        const std::size_t begin = page * kPageDataLength;
        const std::size_t length = std::min(kPageDataLength, scan.size() - begin);
        Datagram packet;
        WireWriter w(packet);
        // Bytes 0 to 5 are left for serveFrame, which knows the request's sequence and the flag
        // word.
        w.u8(6, pageFlags(s));
        w.u8(7, static_cast<std::uint8_t>(s.lens[kLensZoom]));
        w.u16(8, size.width);
        w.u16(10, size.height);
        w.i16(12, s.pan);
        w.i16(14, s.tilt);
        // Page numbers on the wire start at 1, while the index into pages starts at 0.
        w.u16(16, static_cast<std::uint16_t>(page + 1));
        w.u16(18, static_cast<std::uint16_t>(count));
        w.u16(20, static_cast<std::uint16_t>(length));
        w.u8(22, static_cast<std::uint8_t>((s.qualityIndex & 0x0f) | (s.scaleCode & 0xf0)));
        w.u8(23, 0);
        w.u32(24, static_cast<std::uint32_t>(scan.size()));
        w.bytes(kPageHeaderLength, std::span<const std::uint8_t>(scan).subspan(begin, length));
        frame.pages.push_back(std::move(packet));
    }
    return frame;
}

FrameServer::HeldFrame FrameServer::nextFrame(std::uint16_t id, const CameraState& state, bool ownHeader)
{
    if (repeatCount_ == 0)
        return buildFrame(id, state, ownHeader);
    // With a count of 3 the first three calls build and store frames; the fourth call returns the
    // first of them again, the fifth the second, and so on.
    if (repeated_.size() < repeatCount_) {
        repeated_.push_back(buildFrame(id, state, ownHeader));
        return repeated_.back();
    }
    // A repeated frame keeps the picture, page flags and header block it was built with; only the
    // id is replaced, so that a resend finds it under the new request.
    HeldFrame frame = repeated_[repeatNext_++ % repeated_.size()];
    frame.id = id;
    return frame;
}

void FrameServer::repeatFrames(std::size_t count)
{
    repeatCount_ = count;
    // Dropping the stored frames makes the next `count` requests build new ones, even when the
    // count is unchanged.
    repeated_.clear();
    repeatNext_ = 0;
}

// The pointer leads into held_, so it must not be used after frames have been erased there. Null
// means the id was never held, was released or was pushed out by newer entries.
const FrameServer::HeldFrame* FrameServer::held(std::uint16_t id) const
{
    for (const HeldFrame& frame : held_) {
        if (frame.id == id)
            return &frame;
    }
    return nullptr;
}

void FrameServer::serveFrame(const Request& request, CameraState& state, Response& response,
                             bool headerPacket)
{
    const std::uint16_t id = request.reader().u16(kParameterOffset);
    WireWriter reply = response.writer();
    reply.i16(kReplyResultOffset, 0);
    // A status fault ends the request before anything is rendered or held, and framesServed does
    // not count it.
    if (takeCount(statusRemaining_)) {
        reply.u16(kReplyDataOffset, status_);
        return;
    }
    reply.u16(kReplyDataOffset, kFrameReady);

    // A held id is not rendered again, so a repeated request gets the same picture. New entries go
    // to the back and the oldest leaves from the front, so the frame just added is still there for
    // the lookup below.
    if (held(id) == nullptr) {
        held_.push_back(nextFrame(id, state, headerPacket));
        if (held_.size() > kHeldFrames)
            held_.pop_front();
    }
    const HeldFrame& frame = *held(id);
    ++served_;
    const std::int16_t flagWord = state.startFlag ? kFlagWordStartFlagSet : kFlagWordClear;

    if (headerPacket) {
        Datagram packet;
        WireWriter w(packet);
        w.u16(0, request.sequence);
        w.u16(2, kHeaderPacketMark);
        w.bytes(8, frame.headerBlock);
        // The length field and the padding go together: the packet grows to 8 + 1400 bytes, so the
        // stated length matches what is sent.
        if (takeCount(oversizeHeaderRemaining_)) {
            w.i16(4, kOversizeHeaderLength);
            w.reserve(8 + static_cast<std::size_t>(kOversizeHeaderLength));
        } else {
            w.i16(4, static_cast<std::int16_t>(frame.headerBlock.size()));
        }
        response.followUps.push_back(std::move(packet));
    }

    const int pageCount = static_cast<int>(frame.pages.size());
    // takeFrame runs first, so a frame without the page still uses up one count: losePage(3, 1) on
    // a two-page frame loses nothing and is then spent. The result 0 matches no page, as the loop
    // starts at 1.
    auto applies = [pageCount](PageFault& fault) {
        const int page = fault.page;
        return fault.takeFrame() && page >= 1 && page <= pageCount ? page : 0;
    };
    const int lost = applies(lose_);
    const int duplicated = applies(duplicate_);
    const int misnumbered = applies(wrongSequence_);
    const int truncated = applies(truncate_);
    const int outOfRange = applies(outOfRange_);

    for (int page = 1; page <= pageCount; ++page) {
        // Loss comes before the other faults, so a page that is both lost and duplicated is not
        // sent at all.
        if (page == lost)
            continue;
        // Works on a copy, so the held page keeps its full data and right number for a later
        // resend.
        Datagram packet = frame.pages[static_cast<std::size_t>(page - 1)];
        WireWriter w(packet);
        // The cast wraps, so a request with sequence 0 gets a page with sequence 65535.
        w.u16(0, page == misnumbered ? static_cast<std::uint16_t>(request.sequence - 1)
                                     : request.sequence);
        w.i16(kReplyFlagOffset, flagWord);
        if (page == outOfRange)
            w.i16(16, static_cast<std::int16_t>(pageCount + 1));
        // A full page keeps 1375 / 2 = 687 data bytes while its length field at offset 20 still
        // says 1375.
        if (page == truncated) {
            const std::size_t data = packet.size() - kPageHeaderLength;
            packet.resize(kPageHeaderLength + data / 2);
        }
        // The duplicate is taken after the other faults were applied, so both packets are
        // identical and leave one after the other.
        if (page == duplicated)
            response.followUps.push_back(packet);
        response.followUps.push_back(std::move(packet));
    }
}

void FrameServer::resendPage(const Request& request, CameraState&, Response& response)
{
    const WireReader in = request.reader();
    const std::uint16_t id = in.u16(kParameterOffset);
    // Read as signed, so a negative page number fails the range test below and is answered as
    // gone.
    const int page = in.i16(kParameterOffset + 2);
    const HeldFrame* frame = held(id);
    const bool present = frame != nullptr && page >= 1 &&
                         page <= static_cast<int>(frame->pages.size());
    // The counter is asked first, so a resend request for a missing page uses up a count as well.
    if (takeCount(resendGoneRemaining_) || !present) {
        WireWriter w = response.writer();
        w.i16(kReplyResultOffset, 0);
        w.u16(8, 0);
        return;
    }
    // Reached only for a page that is held, so requests answered as gone do not use up this
    // counter.
    if (takeCount(resendWithoutPageRemaining_)) {
        WireWriter w = response.writer();
        w.i16(kReplyResultOffset, 0);
        w.u16(8, 1);
        return;
    }
    // The page packet is the reply: its width at offset 8 is never 0.
    response.reply = frame->pages[static_cast<std::size_t>(page - 1)];
}

// Cuts data into numbered pages and stores them under id: 2500 bytes at 1024 per page give pages
// of 1024, 1024 and 452 bytes. pageLength must not be 0, as it is a divisor. Blocks and frames
// share the kHeldFrames places, so holding a block can push out the oldest frame.
std::vector<Datagram> FrameServer::holdBlock(std::uint16_t id, std::span<const std::uint8_t> data,
                                            std::size_t pageLength)
{
    HeldFrame block;
    block.id = id;
    // Empty data still makes one page, with length and total 0, so the receiver gets a packet to
    // end the transfer on.
    const std::size_t count = data.empty() ? 1 : (data.size() + pageLength - 1) / pageLength;
    for (std::size_t page = 0; page < count; ++page) {
        const std::size_t begin = std::min(page * pageLength, data.size());
        const std::size_t length = std::min(pageLength, data.size() - begin);
        Datagram packet;
        WireWriter w(packet);
        // Resent, the page is the answer itself: 1 at offset 8 says it comes
        // (0 there would say the page is gone).
        w.u16(8, 1);
        w.u16(16, static_cast<std::uint16_t>(page + 1));
        w.u16(18, static_cast<std::uint16_t>(count));
        w.u16(20, static_cast<std::uint16_t>(length));
        w.u32(24, static_cast<std::uint32_t>(data.size()));
        w.reserve(kPageHeaderLength);
        w.bytes(kPageHeaderLength, data.subspan(begin, length));
        block.pages.push_back(std::move(packet));
    }
    // An older entry with the same id has to go first, because held() returns the first match and
    // would keep serving the old pages.
    for (auto it = held_.begin(); it != held_.end(); ++it) {
        if (it->id == id) {
            held_.erase(it);
            break;
        }
    }
    held_.push_back(block);
    if (held_.size() > kHeldFrames)
        held_.pop_front();
    return block.pages;
}

FrameServer::PushedFrame FrameServer::buildPushedFrame(const CameraState& state)
{
    // Calls buildFrame directly, so repeatFrames has no effect here and the frame is not held for
    // resend; the id 0 is dropped with the rest of the HeldFrame.
    HeldFrame frame = buildFrame(0, state, true);
    return PushedFrame{std::move(frame.headerBlock), std::move(frame.pages)};
}

void FrameServer::releaseFrame(const Request& request, CameraState&, Response& response)
{
    const std::uint16_t id = request.reader().u16(kParameterOffset);
    for (auto it = held_.begin(); it != held_.end(); ++it) {
        if (it->id == id) {
            held_.erase(it);
            break;
        }
    }
    // The answer is 0 for an unknown id too, so releasing a frame twice does no harm.
    response.writer().i16(kReplyResultOffset, 0);
}

void FrameServer::answerStatus(std::uint16_t status, int count)
{
    status_ = status;
    statusRemaining_ = count;
}

// Setting a fault replaces an earlier one of the same kind, and a count of 0 turns it off.
// Different kinds can be active together.
void FrameServer::losePage(int page, int count) { lose_ = {page, count}; }
void FrameServer::duplicatePage(int page, int count) { duplicate_ = {page, count}; }
void FrameServer::wrongSequenceOnPage(int page, int count) { wrongSequence_ = {page, count}; }
void FrameServer::truncatePage(int page, int count) { truncate_ = {page, count}; }
void FrameServer::pageNumberOutOfRange(int page, int count) { outOfRange_ = {page, count}; }
void FrameServer::oversizeHeader(int count) { oversizeHeaderRemaining_ = count; }
void FrameServer::answerResendGone(int count) { resendGoneRemaining_ = count; }
void FrameServer::answerResendWithoutPage(int count) { resendWithoutPageRemaining_ = count; }

void FrameServer::clearFaults()
{
    // With the count at 0 the stored status is no longer used. Held frames and the repeat setting
    // stay as they are.
    statusRemaining_ = 0;
    lose_ = duplicate_ = wrongSequence_ = truncate_ = outOfRange_ = PageFault{};
    oversizeHeaderRemaining_ = 0;
    resendGoneRemaining_ = 0;
    resendWithoutPageRemaining_ = 0;
}

void addFrameCommands(CommandTable& table, std::shared_ptr<FrameServer> frames)
{
    // Makes one handler for both frame commands. The captured shared_ptr keeps the server alive as
    // long as a handler exists, and lets the commands work on the same held frames.
    auto frameRequest = [frames](bool headerPacket) {
        return [frames, headerPacket](const Request& q, CameraState& s, Response& r) {
            frames->serveFrame(q, s, r, headerPacket);
        };
    };
    table.add(headerCommand(code::kGetCompData, "get_comp_data", 14, frameRequest(false)));
    table.add(headerCommand(code::kGetCompData2, "get_comp_data2", 14, frameRequest(true)));
    {
        CommandEntry entry = headerCommand(
            code::kResendPage, "resend_page", 16,
            [frames](const Request& q, CameraState& s, Response& r) { frames->resendPage(q, s, r); });
        // resendPage puts its outcome at offset 8, with 0 for gone and 1 for coming, so the entry
        // names that offset and a refusal value different from both.
        entry.resultOffset = 8;
        entry.refusedValue = 2;
        table.add(std::move(entry));
    }
    table.add(headerCommand(
        code::kBlockData, "block_data", 14,
        [frames](const Request& q, CameraState& s, Response& r) { frames->releaseFrame(q, s, r); }));
}

}  // namespace camsim

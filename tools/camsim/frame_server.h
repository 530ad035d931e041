#pragma once

// Live frames of the simulated camera. A frame request (128, or 129 with a
// header packet) is answered by the status reply: u16 frame status at
// offset 6, 1 when a frame follows. For status 1 the camera renders the
// next test pattern at its capture size, encodes it and sends:
//  - for 129 a header packet: u16 sequence, u16 251, i16 block length,
//    2 zero bytes, then its header block from SOI through the SOS segment
//    (types 11 and 20: SOI, JFIF APP0 and a COM segment with the size,
//    reverse, timestamp and camera items, the timestamp item at byte 56;
//    other types: no APP0 and no COM);
//  - the page packets: a 28-byte page header (u16 sequence, 4 bytes, u8
//    flags, u8 zoom, u16 width, u16 height, i16 pan, i16 tilt, i16 page
//    number, i16 page count, i16 data length, u8 quality index | scale code,
//    u8 0, u32 total scan length) and up to 1375 bytes of scan data.
// For 128 the scan is encoded with exactly the tables a receiver rebuilds
// from the page header (see jpeg_encoder.h), so the scan alone suffices.
//
// The last few frames stay held by frame id: a repeated request for a held
// id sends the same frame again, resend (240: frame id, page) answers with
// that page under the resend request's sequence (or u16 0 at offset 8 when
// the frame or page is gone), and block (254: frame id) lets the frame go.
// Faults come in on top: see the fault setters below.
// Not thread-safe; the Simulator serialises calls.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "tools/camsim/command_table.h"

namespace camsim {

inline constexpr std::size_t kPageHeaderLength = 28;
inline constexpr std::size_t kPageDataLength = 1375;
inline constexpr std::uint16_t kHeaderPacketMark = 251;
inline constexpr std::int16_t kOversizeHeaderLength = 1400;
inline constexpr std::uint16_t kFrameReady = 1;
inline constexpr std::size_t kHeldFrames = 4;
inline constexpr std::size_t kTimestampOffset = 56;  // in type 11/20 header blocks

// Page header flag bits.
enum PageFlag : std::uint8_t {
    kPageSamplingTwoByOne = 0x01,
    kPageReverse = 0x02,
    kPagePanLimit = 0x04,
    kPageTiltLimit = 0x08,
    kPagePanMoving = 0x10,
    kPageTiltMoving = 0x20,
    kPageInitialMoving = 0x40,
};

// The quality value of a quality index and scale code: index times 50, 25,
// 12.5 or 6.25 (codes 0x00, 0x10, 0x20, 0x30; other codes count as 0x10),
// truncated.
int qualityValue(std::uint8_t qualityIndex, std::uint8_t scaleCode);

// The page header flags for the camera's current state.
std::uint8_t pageFlags(const CameraState& state);

class FrameServer {
public:
    void serveFrame(const Request& request, CameraState& state, Response& response,
                    bool headerPacket);
    void resendPage(const Request& request, CameraState& state, Response& response);
    void releaseFrame(const Request& request, CameraState& state, Response& response);

    // Frames sent out (each ready answer counts, repeats included).
    std::uint64_t framesServed() const { return served_; }
    // With a count: the first `count` frames are made as usual and then sent
    // again in turn under new frame ids, so that the camera's encoding
    // stays out of a benchmark's way (0: every frame is made anew).
    void repeatFrames(std::size_t count);

    // Faults; `count` is a number of frames served (resend requests for
    // answerResendGone), or kAlways. `page` is a page number 1..count; a
    // page the frame does not have is left alone.
    // The next `count` frame requests answer `status` and send nothing else.
    void answerStatus(std::uint16_t status, int count);
    // The page is not sent (a resend still gets it).
    void losePage(int page, int count);
    void duplicatePage(int page, int count);
    // The page goes out under the sequence number before the request's.
    void wrongSequenceOnPage(int page, int count);
    // The page keeps its data length field but loses the second half of its data.
    void truncatePage(int page, int count);
    // The page's number field says page count + 1.
    void pageNumberOutOfRange(int page, int count);
    // The header packet's length field says 1400 (the block is padded).
    void oversizeHeader(int count);
    void answerResendGone(int count);
    // The next `count` resend requests get an answer that says the page
    // comes (u16 1 at offset 8), and the page never does.
    void answerResendWithoutPage(int count);
    void clearFaults();

    // A block of camera-side data (a file list, a recorded file, a
    // reference image's scan) cut into page packets of up to pageLength
    // bytes (u16 1 at 8, u16 page number at 16, u16 page count at 18, u16 data length
    // at 20, u32 total at 24, data from 28; sequence left 0) and held under
    // the transfer id, so that resend (240) and release (254) serve it as
    // they serve a frame.
    std::vector<Datagram> holdBlock(std::uint16_t id, std::span<const std::uint8_t> data,
                                    std::size_t pageLength = 1024);
    // A frame as a camera pushes it to its multicast group: the header
    // block and the page packets (sequence left 0) of the next test pattern.
    struct PushedFrame {
        Datagram headerBlock;
        std::vector<Datagram> pages;
    };
    PushedFrame buildPushedFrame(const CameraState& state);

private:
    struct HeldFrame {
        std::uint16_t id = 0;
        Datagram headerBlock;
        std::vector<Datagram> pages;  // whole page packets, sequence left 0
    };
    struct PageFault {
        int page = 0;
        int remaining = 0;  // 0 off, kAlways on, else frames left
        bool takeFrame();
    };
    HeldFrame buildFrame(std::uint16_t id, const CameraState& state, bool ownHeader);
    HeldFrame nextFrame(std::uint16_t id, const CameraState& state, bool ownHeader);
    const HeldFrame* held(std::uint16_t id) const;

    std::deque<HeldFrame> held_;
    std::size_t repeatCount_ = 0;
    std::vector<HeldFrame> repeated_;
    std::size_t repeatNext_ = 0;
    std::uint32_t patternNumber_ = 0;
    std::uint64_t served_ = 0;

    std::uint16_t status_ = kFrameReady;
    int statusRemaining_ = 0;
    PageFault lose_, duplicate_, wrongSequence_, truncate_, outOfRange_;
    int oversizeHeaderRemaining_ = 0;
    int resendGoneRemaining_ = 0;
    int resendWithoutPageRemaining_ = 0;
};

}  // namespace camsim

#pragma once
// StreamCaster: the cast object that lives inside the stream session. It
// passes the received stream on to HTTP viewers without re-encoding it: the
// session hands it every delivered sample, our ASF packetizer packs them
// into packets of the stream header's packet size, and the cast server
// serves the header's live form and those packets.
//
// While the cast is paused, video samples are replaced by the frames of the
// pause clip that fits the stream (its size, and a frame duration within a
// twelfth of the stream's frame interval), or by zero-filled samples when
// none fits; audio samples by zeros, or by the silence block for 128-byte
// samples.
//
// Lifecycle: PrepareCast (when the session opens) -> RequestCast (opens the
// port) -> StartCast (at once, or when receiving starts) -> running, paused
// or not -> EndCastWriting (the receive stops; the request stays) or
// FinishCast (closes the port) -> ReleaseCast (when the session closes).
//
// Thread-safe: an own lock over all of it. The session calls WriteCastSample
// and StartCast under its own lock, which is always taken first.

#include "stream/cast/cast_server.h"
#include "stream/cast/pause_clips.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace stream::asf {
class AsfPacketizer;
}

namespace stream::cast {

// RequestCast, StartCast results besides 0.
inline constexpr int kCastSessionNotOpened = -1;
inline constexpr int kCastPortFailed = -2;
inline constexpr int kCastNotPrepared = -3;
inline constexpr int kCastStartFailed = -4;
inline constexpr int kCastNotReady = -99;

// What the cast takes of the session when it starts.
struct CastStreamFacts {
    std::span<const std::uint8_t> liveHeader;  // the header's live form
    int videoStream = 0;  // its number, 0 without video
    int width = 0;        // encoded size of the video
    int height = 0;
    std::uint32_t frameIntervalMs = 0;  // 0 while unknown
};

// A delivered sample's times (ms, preroll removed) and key-frame flag.
struct CastSample {
    std::uint32_t presentationMs = 0;
    std::uint32_t endMs = 0;
    bool keyFrame = false;
};

class StreamCaster {
public:
    explicit StreamCaster(CastServerOptions options = {});
    ~StreamCaster();
    StreamCaster(const StreamCaster&) = delete;
    StreamCaster& operator=(const StreamCaster&) = delete;

    // Makes the cast server ready; 0, or -1 when it cannot be made.
    int PrepareCast();
    // Opens the port (0: a free one) for at most maxClients viewers and
    // marks the cast requested. 0; kCastNotPrepared; kCastPortFailed (the
    // port is in use or not a port: nothing stays open, so a later request
    // starts afresh). A running cast is finished first.
    int RequestCast(int port, int maxClients);
    // Starts the requested cast on the stream the session receives. 0;
    // kCastNotReady unless requested; kCastStartFailed when the header gives
    // no packet size (the cast is then finished and the request cleared).
    int StartCast(const CastStreamFacts& stream);
    // On: pauses a running cast. Off: resumes.
    void SetCastPause(bool on);
    // Closes the port and clears the running and requested flags.
    void FinishCast();
    // The stream ends (the receive stops): the last packet goes out and the
    // viewers are closed once they have it; the port stays open and the
    // request stands, so a new reception starts the cast again; a pause
    // stands too, so that cast starts paused.
    void EndCastWriting();
    // Copies a clip (frames of a 32-bit little-endian length and the bytes)
    // into the first free of 16 slots. 0, or -1 when none is free or memory
    // is short.
    int AddPauseClip(int width, int height, int rateCode, std::span<const std::uint8_t> clip);
    // The stream's averaged frame interval, as the session learns it.
    void setFrameInterval(std::uint32_t ms);
    // Every delivered sample, on the streaming threads.
    void WriteCastSample(int streamNumber, const CastSample& sample, std::span<const std::uint8_t> bytes, bool video);
    // The port opened; 0 when none is.
    int GetCastPort() const;
    // Closes everything and frees the clips: back to not prepared.
    void ReleaseCast();

    bool prepared() const;
    bool requested() const;
    bool running() const;
    bool paused() const;
    int chosenClip() const;
    // The server's figures; zeros when not prepared.
    std::size_t clientCount() const;
    CastServerCounts counts() const;

private:
    void finishLocked();
    void sendPacket(std::span<const std::uint8_t> packet, bool startsHere);

    const CastServerOptions options_;
    mutable std::mutex mutex_;
    std::unique_ptr<CastServer> server_;
    std::unique_ptr<asf::AsfPacketizer> packetizer_;
    bool requested_ = false;
    bool running_ = false;
    bool paused_ = false;
    int width_ = 0;
    int height_ = 0;
    std::uint32_t frameIntervalMs_ = 0;
    PauseClips clips_;
    std::vector<std::uint8_t> zeros_;  // reused: no allocation per paused sample
};

}  // namespace stream::cast

#pragma once
// CRtspWrapper: the stream-server road's session object. It opens and
// closes the server session through its stream source (the stream link),
// reads the ASF header and the 1400-byte data packets that the link leaves
// in the stream store, assembles the video and audio payloads into samples
// for the loader, copies the packets into a capture file of its own making
// and hands samples and the header's live form to the cast.
//
// Threads: open, close, receive and capture run on the control's window
// thread; Pump and the takes run on the graph's streaming threads. One lock
// covers the queues, the packet ring, the capture and the cast hand-off.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "stream/asf/asf_capture_file.h"
#include "stream/asf/asf_capture_layout.h"
#include "stream/asf/asf_data_packet.h"
#include "stream/asf/asf_header.h"
#include "stream/asf/asf_sample_queue.h"
#include "stream/asf/asf_stream_source.h"
#include "stream/cast/stream_caster.h"

namespace stream::asf {

// Session result codes (shared with the link's result code field).
inline constexpr int kErrorHeaderNotReceived = 302;
inline constexpr int kErrorNotOpened = 305;
inline constexpr int kErrorMemory = 901;
inline constexpr int kErrorCaptureFile = 903;
inline constexpr int kErrorCastObjects = 910;

// Notices the session posts with the link's notify message.
inline constexpr int kNoticeCaptureDiskFull = 5;
inline constexpr int kNoticeCaptureWriteFailed = 6;

// GetState bits.
inline constexpr unsigned kStateOpened = 1u << 0;
inline constexpr unsigned kStateReceiving = 1u << 1;
inline constexpr unsigned kStateCapturing = 1u << 2;
inline constexpr unsigned kStateCasting = 1u << 3;

inline constexpr std::size_t kPacketRingSize = 716800;
inline constexpr std::size_t kPumpReadSize = 2800;
inline constexpr std::size_t kHeaderReadSize = 512;

// An observer of what the cast takes from the session: the averaged frame
// interval and every delivered sample (the session's own cast gets them as
// well, while it runs).
class AsfCastSink {
public:
    virtual ~AsfCastSink() = default;
    virtual void setFrameInterval(std::uint32_t ms) = 0;
    virtual void writeSample(int streamNumber, const AsfSample& sample, std::span<const std::uint8_t> bytes,
                             bool video) = 0;
};

struct SessionOptions {
    // Header reads give up (302) after this long without the whole header,
    // or as soon as the reception ends.
    std::chrono::milliseconds headerWaitLimit{10000};
    std::chrono::milliseconds headerReadPause{10};
    // Opens the capture file; empty: created exclusively (CaptureFile).
    std::function<bool(CaptureFile&, const std::string&)> openCaptureFile;
    // Where and how the cast serves its viewers.
    stream::cast::CastServerOptions cast;
};

class CRtspWrapper {
public:
    explicit CRtspWrapper(std::unique_ptr<AsfStreamSource> source, SessionOptions options = {});
    ~CRtspWrapper();
    CRtspWrapper(const CRtspWrapper&) = delete;
    CRtspWrapper& operator=(const CRtspWrapper&) = delete;

    bool OpenSession(const SessionEndpoints& endpoints);
    bool close();
    bool ReceiveStart(AsfStreamInfo* audio, AsfStreamInfo* video, std::uint32_t* totalPackets);
    bool ReceiveStop();
    // Parses what the store holds; the count of packets parsed.
    std::uint32_t Pump(std::uint32_t& audioReady, std::uint32_t& videoReady);
    std::uint32_t TakeVideoSample(std::span<std::uint8_t> destination, AsfSample& sample, bool partial);
    std::uint32_t TakeAudioSample(std::span<std::uint8_t> destination, AsfSample& sample, bool partial);
    // 0; -1 not opened; -2 (error 903) already capturing or not created.
    int BeginCapture(const std::string& path);
    // 0, or -1 when a write or the close failed.
    int FinishCapture();
    int GetLossRate(long& totalLost) const;
    unsigned GetState() const;
    int LastError() const;

    // For the loader and the cast, valid while receiving.
    const AsfHeaderInfo& headerInfo() const { return header_; }
    std::vector<std::uint8_t> LiveHeader() const;
    std::uint32_t defaultVideoDurationMs() const;
    void setCastSink(AsfCastSink* sink);

    // The cast (stream/cast StreamCaster), as the loader drives it.
    // 0; -1 not opened; -2 the port cannot be opened (a later request
    // starts afresh); -3 the cast objects are not ready; -4 the start
    // failed. Starts at once when receiving, else when receiving starts.
    int RequestCast(int port, int maxClients);
    // 0; -99 unless requested and receiving; -4 when it failed.
    int StartCast();
    void SetCastPause(bool on);
    // Closes the cast's port and clears the request; 0 (it cannot fail).
    int FinishCast();
    // 0, or -1 when every slot is taken or memory is short.
    int AddPauseClip(int width, int height, int rateCode, std::span<const std::uint8_t> clip);
    int GetCastPort() const;
    // Answers the server's capture trigger through the source: true when the
    // server accepted it; false when the session is not open.
    bool SendCaptureTriggerReply(int code);
    const stream::cast::StreamCaster& caster() const { return caster_; }
    std::uint64_t totalPacketsParsed() const { return totalParsed_; }

private:
    struct KeyEntry {
        bool valid = false;
        IndexEntry entry;
        std::uint32_t objectNumber = 0;
    };

    void resetReceiveState();
    void stopCapture(bool finish, int* result);
    int finishCaptureLocked();
    bool readHeaderBytes(std::uint64_t untilAbs);
    std::size_t readStore(std::size_t wanted);
    void copyPacket(std::uint64_t at);
    void parsePacket();
    std::uint32_t presentation(std::uint32_t raw) const;
    std::uint32_t audioStartFor(std::int64_t audioBefore) const;
    void capturePacket(const PacketView& view);
    void indexKeyFrame(std::uint32_t fileTime, std::uint32_t objectNumber);
    bool fillIndexThrough(std::uint64_t fileTimeMs);
    void captureWriteFailed();
    std::uint32_t take(bool video, std::span<std::uint8_t> destination, AsfSample& sample, bool partial);
    int startCastLocked();

    std::unique_ptr<AsfStreamSource> source_;
    SessionOptions options_;
    mutable std::mutex lock_;

    bool opened_ = false;
    bool receiving_ = false;
    bool capturing_ = false;
    AsfCastSink* cast_ = nullptr;
    stream::cast::StreamCaster caster_;

    AsfHeaderInfo header_;
    std::unique_ptr<std::uint8_t[]> ring_;
    std::uint64_t fillAbs_ = 0;   // bytes ever read into the ring
    std::uint64_t parseAbs_ = 0;  // start of the next unparsed packet
    std::uint64_t captureAbs_ = 0;  // first packet the capture has not written
    std::array<std::uint8_t, kPacketSize> packet_{};
    PacketView view_;

    SampleQueue video_{SampleQueue::Kind::Video, kVideoRingSize};
    SampleQueue audio_{SampleQueue::Kind::Audio, kAudioRingSize};
    std::int64_t lastAudioMs_ = kNoAudioTime;
    std::int64_t lastVideoObject_ = -1;
    std::uint64_t totalParsed_ = 0;

    // Where a capture would start: the latest key frame's packet and times.
    bool noted_ = false;
    std::uint32_t notedVideoStart_ = 0;
    std::uint32_t notedAudioStart_ = 0;

    CaptureFile file_;
    std::size_t room_ = kCaptureHeaderRoom;
    bool captureStarted_ = false;  // the first key frame is written
    std::uint32_t videoStart_ = 0;
    std::uint32_t audioStart_ = 0;
    std::uint32_t packetsWritten_ = 0;
    std::int64_t captureVideoObject_ = -1;
    std::int64_t lastWrittenVideoMs_ = -1;  // in the file's times
    std::int64_t lastWrittenMs_ = -1;
    std::vector<IndexEntry> index_;
    KeyEntry latestKey_;
    std::uint32_t maxPacketCount_ = 0;
};

}  // namespace stream::asf

#pragma once
// What the stream session's tests share: hand-made ASF objects and packets
// for the tables, a stream source that serves bytes as a test releases them,
// the simulator's stream, and a bounded run of Debian's media tools.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "stream/asf/asf_format.h"
#include "stream/asf/asf_stream_source.h"
#include "tools/camsim/streamserver/asf_stream_writer.h"

namespace asftest {

using Bytes = std::vector<std::uint8_t>;

// --- little-endian building ---------------------------------------------
void putLe(Bytes& out, std::uint64_t value, int bytes);
void append(Bytes& out, std::span<const std::uint8_t> bytes);
Bytes object(const stream::asf::Guid& id, const Bytes& body);
// An object whose size field says `size` whatever the body holds.
Bytes objectWithSize(const stream::asf::Guid& id, const Bytes& body, std::uint64_t size);

Bytes fileProperties(std::uint32_t prerollMs);
Bytes headerExtension(std::uint32_t dataSize = 0, const Bytes& data = {});
// The type-dependent data of a video stream: encoded size, format data of a
// 40-byte bitmap-info header plus `codecData`.
Bytes videoFormat(std::uint32_t width, std::uint32_t height, const Bytes& codecData = {});
Bytes audioFormat(std::uint16_t extraBytes = 0);
Bytes streamProperties(const stream::asf::Guid& type, int number, const Bytes& typeData,
                       const Bytes& errorCorrection = {}, std::uint16_t extraFlags = 0);
Bytes codecList(int entries);
// A header object of `objects` with the object count given (or their number).
Bytes headerObject(const std::vector<Bytes>& objects, int count = -1);
Bytes dataObjectHeader(std::uint32_t packets);
// A usual header: file properties (preroll 3000), an empty extension, video
// stream 1 (176x144) and audio stream 2, a codec list.
Bytes usualHeader();

struct Payload {
    int stream = 1;
    bool key = false;
    std::uint32_t objectNumber = 0;
    std::uint32_t offset = 0;
    std::uint32_t objectSize = 0;
    std::uint32_t timeMs = 0;
    Bytes bytes;
};
// A 1400-byte packet in the multiple-payload layout (error correction of
// two bytes, padding length as a word, byte-sized object numbers, 32-bit
// offsets, 8 bytes of replicated data, 16-bit payload lengths).
Bytes packet(const std::vector<Payload>& payloads, std::uint32_t sendTimeMs = 0);

// --- a stream source -----------------------------------------------------
// Serves `bytes` as the test releases them; the reception ends when the
// test says so. Counts calls and keeps posted notices.
class FakeSource : public stream::asf::AsfStreamSource {
public:
    Bytes bytes;
    std::size_t released = 0;
    std::size_t served = 0;
    bool stillReceiving = true;
    bool openResult = true;
    bool startResult = true;
    int code = 0;
    std::vector<int> notices;
    int opens = 0, closes = 0, starts = 0, stops = 0;

    void releaseAll() { released = bytes.size(); }
    void release(std::size_t n) { released = std::min(bytes.size(), released + n); }

    bool open(const stream::asf::SessionEndpoints&) override;
    bool close() override;
    bool startReceive() override;
    bool stopReceive() override;
    std::size_t read(std::span<std::uint8_t> destination) override;
    bool receiving() const override { return stillReceiving; }
    int lossRate(long& totalLost) const override
    {
        totalLost = 7;
        return 3;
    }
    int resultCode() const override { return code; }
    void setResultCode(int c) override { code = c; }
    void postNotice(int notice) override { notices.push_back(notice); }
};

// --- the simulator's stream ------------------------------------------------
// The simulator's stream for `options`; fails the test when it cannot be made.
camsim::asf::Stream simulatedStream(const camsim::asf::StreamOptions& options);

// --- Debian tools ----------------------------------------------------------
struct ToolRun {
    int exitCode = -1;  // -1: not started or timed out
    std::string output;  // stdout and stderr
};
// Runs `program` with `args` (no shell), its output into a file in `scratch`,
// for at most `limit`.
ToolRun runTool(const std::string& program, const std::vector<std::string>& args,
                const std::filesystem::path& scratch, std::chrono::seconds limit = std::chrono::seconds(60));
bool haveTool(const std::string& program);

}  // namespace asftest

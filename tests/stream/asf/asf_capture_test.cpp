// Capture to ASF files: the layout byte for byte against the simulator's
// packets, the simple index, what Debian's ffprobe, ffmpeg and GStreamer's
// asfdemux make of the file, and the failures of creating and writing it.

#include "asf_test_support.h"
#include "stream/asf/rtsp_wrapper.h"
#include "test_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace asftest {
namespace {

using namespace stream::asf;

// Reads the file whole and unformatted, so zero and blank bytes are kept. A file that cannot be
// opened gives an empty result.
Bytes readBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The simulator's packet layout, read here on its own terms: a 14-byte
// head (send time at 7, payload count at 13) and payloads of a 17-byte head
// (stream at 0, object number at 1, offset at 2, time at 11, length at 15).
struct SimPayload {
    // The low seven bits of the payload's first byte: 1 is video and 2 is audio. The top bit of
    // that byte becomes key.
    int stream;
    bool key;
    // Only eight bits wide, so numbers repeat every 256 pictures: picture 300 carries 44, as
    // picture 44 does. Searches therefore compare the time as well.
    std::uint8_t objectNumber;
    std::uint32_t offset;
    std::uint32_t timeMs;
    // Where the time stands within the packet, so that checkLayout can overwrite it in place.
    std::size_t timeAt;
};
std::vector<SimPayload> simPayloads(const Bytes& p)
{
    // Steps from payload to payload by 17 bytes of head plus the stored length: a first payload of
    // 100 bytes at 14 puts the next at 131. The low six bits of byte 13 say how many there are.
    // Lengths are not checked against the packet's size, so this is for well-formed packets only.
    std::vector<SimPayload> out;
    std::size_t at = 14;
    for (int i = 0; i < (p[13] & 0x3F); ++i) {
        out.push_back({p[at] & 0x7F, (p[at] & 0x80) != 0, p[at + 1], readU32(&p[at + 2]), readU32(&p[at + 11]), at + 11});
        at += 17 + readU16(&p[at + 15]);
    }
    return out;
}

// The packet where picture `frame` begins.
std::size_t packetOfFrameStart(const camsim::asf::Stream& s, std::size_t frame)
{
    // Offset 0 picks the first piece of the picture and leaves out its continuations, and the time
    // tells it from an earlier picture with the same eight-bit number.
    for (std::size_t k = 0; k < s.packets.size(); ++k)
        for (const SimPayload& p : simPayloads(s.packets[k]))
            if (p.stream == 1 && p.objectNumber == (frame & 0xFF) && p.offset == 0 && p.timeMs == s.videoFrames[frame].timeMs)
                return k;
    ADD_FAILURE() << "picture " << frame << " has no start";
    // Only a fallback so the caller can go on; the failure recorded above already fails the test.
    return 0;
}

// How many of the packets before `end` picture `frame` spans.
std::uint16_t packetsOfFrame(const camsim::asf::Stream& s, std::size_t frame, std::size_t end)
{
    std::uint16_t n = 0;
    for (std::size_t k = 0; k < end; ++k) {
        // Set once per packet, however many pieces of the picture it holds, because the index
        // counts packets and not payloads. With `end` at the packets released so far, a picture
        // cut off by the end of the capture counts only with the part that was written.
        bool in = false;
        for (const SimPayload& p : simPayloads(s.packets[k]))
            in = in || (p.stream == 1 && p.objectNumber == (frame & 0xFF) && p.timeMs == s.videoFrames[frame].timeMs);
        n += in ? 1 : 0;
    }
    return n;
}

// Feeds a simulated stream to a real session, one packet at a time, and remembers how far it has
// come. The tests work out from releasedPackets which packets a capture must hold, so it must not
// move between finishing a capture and checking the file.
struct CaptureRig {
    camsim::asf::Stream stream;
    // Borrowed: the session owns the source, and this pointer is good only as long as the session
    // lives.
    FakeSource* source = nullptr;
    std::unique_ptr<CRtspWrapper> session;
    std::size_t releasedPackets = 0;
    int adoptedFd = -1;

    explicit CaptureRig(const camsim::asf::StreamOptions& options, SessionOptions sessionOptions = {})
        : stream(simulatedStream(options))
    {
        auto fake = std::make_unique<FakeSource>();
        source = fake.get();
        source->bytes = stream.bytes();
        session = std::make_unique<CRtspWrapper>(std::move(fake), std::move(sessionOptions));
        // The stream's header is released before the session opens. The packets follow singly in
        // runUntil, so a test decides exactly what has arrived when a capture begins or ends.
        source->release(stream.header.size());
        EXPECT_TRUE(session->OpenSession({}));
        EXPECT_TRUE(session->ReceiveStart(nullptr, nullptr, nullptr));
    }

    // Releases and pumps the packets whose send time is below `ms`, taking
    // every sample as the loader would.
    void runUntil(std::uint32_t ms)
    {
        Bytes buffer(kMaxSampleSize);
        // A packet sent exactly at `ms` stays back. Calls carry on where the last one stopped, so
        // runUntil(2500) followed by runUntil(12000) releases no packet twice.
        while (releasedPackets < stream.packets.size() && stream.sendTimesMs[releasedPackets] < ms) {
            source->release(kPacketSize);
            ++releasedPackets;
            std::uint32_t a = 0, v = 0;
            session->Pump(a, v);
            AsfSample sample;
            for (std::uint32_t i = 0; i < v; ++i)
                session->TakeVideoSample(buffer, sample, false);
            for (std::uint32_t i = 0; i < a; ++i)
                session->TakeAudioSample(buffer, sample, false);
        }
    }

    // The capture base: the key frame's time and the audio time before it,
    // both without the preroll, as the file's times are measured from.
    std::uint32_t baseFor(std::size_t startPacket, std::size_t keyFrame) const
    {
        // Expects the stream's times to include the preroll; a smaller time would wrap round in
        // the unsigned subtraction.
        const std::uint32_t preroll = stream.prerollMs;
        const std::uint32_t video = stream.videoFrames[keyFrame].timeMs - preroll;
        if (stream.audioObjects.empty())
            return video;
        // Audio ahead of the key frame in the same packet is written along with it and may be
        // earlier, so it can set the base. The walk stops at the key frame's first piece, since
        // audio behind it has no say.
        for (const SimPayload& p : simPayloads(stream.packets[startPacket])) {
            if (p.stream == 2)
                return std::min(video, p.timeMs - preroll);
            if (p.stream == 1 && p.objectNumber == (keyFrame & 0xFF) && p.offset == 0)
                break;
        }
        // With no audio in front of the key frame, the base comes from the last audio in earlier
        // packets plus 64 ms, if that is before the picture. A key frame at 2000 ms after audio at
        // 1900 ms gives min(2000, 1964) = 1964.
        std::uint32_t lastAudio = 0;
        for (std::size_t k = 0; k < startPacket; ++k)
            for (const SimPayload& p : simPayloads(stream.packets[k]))
                if (p.stream == 2)
                    lastAudio = p.timeMs - preroll;
        return std::min(video, lastAudio + 64);
    }
};

// Checks the finished file against the stream: header, packets, index.
// Returns the number of index entries.
std::size_t checkLayout(const Bytes& file, const CaptureRig& rig, std::size_t startPacket, std::size_t keyFrame)
{
    const camsim::asf::Stream& s = rig.stream;
    // The header the stream came with, parsed into its parts, is the reference for what the file
    // must keep and what it must change.
    AsfHeaderInfo sent;
    const auto sentSize = headerObjectSize(s.header);
    std::uint32_t sentPackets = 0;
    EXPECT_TRUE(sentSize && parseHeaderObject(std::span(s.header).first(*sentSize), sent) &&
                parseDataObjectHeader(std::span(s.header).subspan(*sentSize), sent, sentPackets));
    // The bytes kept free in front of the first packet. The last 50 of them are the data object's
    // head, so with a room of 2048 the header object takes 1998.
    const std::size_t room = captureHeaderRoom(sent);
    // The capture must hold everything released from its start packet on, up to the moment it was
    // finished.
    const std::size_t packets = rig.releasedPackets - startPacket;
    const std::uint32_t preroll = s.prerollMs;

    // The header object: preamble, file properties, extension, streams,
    // codec list, padding up to room - 50.
    EXPECT_TRUE(isGuid(file, kHeaderObjectId));
    EXPECT_EQ(readU64(&file[16]), room - 50);
    // File properties and extension make 2, each stream present adds 1, and codec list and padding
    // add 1 each: 6 with picture and sound, 5 with only one of them.
    EXPECT_EQ(readU32(&file[24]), 2u + (s.video.frames.empty() ? 0 : 1) + (s.audio.objects.empty() ? 0 : 1) + 1 + 1);
    EXPECT_EQ(file[28], 1);
    EXPECT_EQ(file[29], 2);
    // `at` moves on by the size of each object checked, so a single object of the wrong size also
    // upsets the checks after it.
    std::size_t at = 30;
    const std::uint8_t* fp = &file[at];
    EXPECT_TRUE(std::equal(fp, fp + 40, sent.fileProperties.begin())) << "GUID, size and file id kept";
    EXPECT_EQ(readU64(fp + 40), file.size()) << "the file's own size";
    EXPECT_TRUE(std::equal(fp + 48, fp + 56, sent.fileProperties.begin() + 48)) << "creation date kept";
    EXPECT_EQ(readU64(fp + 56), packets);
    EXPECT_EQ(readU64(fp + 80), preroll);
    EXPECT_EQ(readU32(fp + 88), 2u);
    // Smallest and largest packet size are equal, which declares packets of a fixed size. A reader
    // can then find packet n by multiplication, as the index needs.
    EXPECT_EQ(readU32(fp + 92), 1400u);
    EXPECT_EQ(readU32(fp + 96), 1400u);
    // Kept for the last check, because the right value follows from the number of index entries.
    // The second duration field must agree with it.
    const std::uint64_t duration = readU64(fp + 64);
    EXPECT_EQ(readU64(fp + 72), duration);
    at += 104;
    EXPECT_TRUE(isGuid(std::span(file).subspan(at), kHeaderExtensionId));
    // 46 bytes is the fixed part alone. Bytes 24 to 42 are taken from the stream's own extension;
    // the size before them and the data length after them may differ when that one was filled.
    EXPECT_EQ(readU64(&file[at + 16]), 46u);
    EXPECT_EQ(readU32(&file[at + 42]), 0u) << "the extension is written without data";
    EXPECT_TRUE(std::equal(&file[at + 24], &file[at + 42], sent.headerExtension.begin() + 24));
    at += 46;
    for (const Bytes& streamObject : sent.streamObjects) {
        // An empty slot is a stream number the header did not describe. The objects that are there
        // must be copied unchanged and in order.
        if (streamObject.empty())
            continue;
        EXPECT_TRUE(std::equal(streamObject.begin(), streamObject.end(), file.begin() + static_cast<std::ptrdiff_t>(at)));
        at += streamObject.size();
    }
    EXPECT_TRUE(std::equal(sent.codecList.begin(), sent.codecList.end(), file.begin() + static_cast<std::ptrdiff_t>(at)));
    at += sent.codecList.size();
    EXPECT_TRUE(isGuid(std::span(file).subspan(at), kPaddingId));
    // The padding takes up whatever the copied objects leave, so the data object starts at its
    // fixed place whatever their sizes.
    EXPECT_EQ(readU64(&file[at + 16]), room - 50 - at);

    // The data object's head.
    const std::size_t data = room - 50;
    EXPECT_TRUE(isGuid(std::span(file).subspan(data), kDataObjectId));
    // The size covers the 50-byte head and the packets but not the index behind them: 100 packets
    // give 140050.
    EXPECT_EQ(readU64(&file[data + 16]), 50 + packets * 1400);
    EXPECT_TRUE(std::equal(&file[data + 24], &file[data + 40], sent.dataHeader.begin() + 24)) << "file id";
    EXPECT_EQ(readU64(&file[data + 40]), packets);
    EXPECT_EQ(readU16(&file[data + 48]), 0x0101);

    // The packets: the stream's own from the key frame on, times rebased.
    const std::uint32_t base = rig.baseFor(startPacket, keyFrame);
    for (std::size_t i = 0; i < packets; ++i) {
        SCOPED_TRACE(::testing::Message() << "written packet " << i);
        Bytes expected = s.packets[startPacket + i];
        const std::uint32_t send = readU32(&expected[7]);
        // Subtracting at most the time itself stops at 0 instead of wrapping round: a send time of
        // 1500 with a base of 2000 becomes 0.
        writeLe(&expected[7], send - std::min(base, send), 4);
        for (const SimPayload& p : simPayloads(expected))
            writeLe(&expected[p.timeAt], p.timeMs - std::min(base, p.timeMs), 4);
        const auto written = file.begin() + static_cast<std::ptrdiff_t>(room + i * 1400);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), written));
    }

    // The simple index, on the file's times (preroll included): entry i is
    // the latest key frame at or before i s, the first key frame before it.
    const std::size_t indexAt = room + packets * 1400;
    // 56 bytes of head and 6 per entry, four for the packet number and two for the packet count:
    // 14 entries make 140 bytes.
    EXPECT_EQ(file.size() - indexAt, 56 + 6 * readU32(&file[indexAt + 52]));
    EXPECT_TRUE(isGuid(std::span(file).subspan(indexAt), kSimpleIndexId));
    EXPECT_EQ(readU64(&file[indexAt + 16]), file.size() - indexAt);
    EXPECT_EQ(readU64(&file[indexAt + 40]), 10000000u) << "one second";
    std::vector<std::size_t> keys;  // key frames beginning in the written packets
    std::uint32_t lastVideo = 0;
    for (std::size_t k = startPacket; k < rig.releasedPackets; ++k)
        for (const SimPayload& p : simPayloads(s.packets[k]))
            if (p.stream == 1) {
                lastVideo = std::max(lastVideo, p.timeMs - std::min(base, p.timeMs));
                // Offset 0 counts a key frame once, though it may run over several packets. Its
                // place in the stream is looked up by time, because the object number repeats.
                if (p.key && p.offset == 0)
                    keys.push_back(static_cast<std::size_t>(std::find_if(s.videoFrames.begin(), s.videoFrames.end(),
                                                                         [&](const auto& f) { return f.timeMs == p.timeMs; }) -
                                                            s.videoFrames.begin()));
            }
    // The first key frame in the written packets has to be the one the test expected the capture
    // to start from.
    EXPECT_EQ(keys.front(), keyFrame);
    const std::size_t entries = readU32(&file[indexAt + 52]);
    // One entry per full second from 0 through the last picture: a last picture at 13200 ms gives
    // 13 + 1 = 14.
    EXPECT_EQ(entries, lastVideo / 1000 + 1) << "through the last picture written";
    std::uint32_t maxCount = 0;
    for (std::size_t e = 0; e < entries; ++e) {
        SCOPED_TRACE(::testing::Message() << "index entry " << e);
        // The keys are in time order, so the last one that fits wins. With key frames at 3000 and
        // 5000 ms in the file, entries 0 to 4 point to the first, entries 0 to 2 only because
        // nothing earlier exists, and entry 5 points to the second.
        std::size_t key = keys.front();
        for (std::size_t k : keys)
            if (s.videoFrames[k].timeMs - base <= e * 1000)
                key = k;
        const std::uint32_t packet = readU32(&file[indexAt + 56 + 6 * e]);
        const std::uint16_t count = readU16(&file[indexAt + 60 + 6 * e]);
        // Entries count packets from the start of the file's data, not of the stream, hence the
        // start packet is taken off.
        EXPECT_EQ(packet, packetOfFrameStart(s, key) - startPacket);
        EXPECT_EQ(count, packetsOfFrame(s, key, rig.releasedPackets));
        maxCount = std::max<std::uint32_t>(maxCount, count);
    }
    EXPECT_EQ(readU32(&file[indexAt + 48]), maxCount);
    // Durations are in units of 100 ns. Fourteen entries end at 13 s, which is 130000000.
    EXPECT_EQ(duration, (entries - 1) * 1000 * 10000) << "the last entry's time";
    return entries;
}

struct Probe {
    std::vector<std::string> codecs;
    double duration = 0;
};

Probe probe(const std::filesystem::path& file, const kdtest::TempDir& dir)
{
    const ToolRun run = runTool("ffprobe", {"-v", "error", "-show_entries", "stream=codec_name:format=duration", "-of",
                                            "default=nw=1", file.string()},
                                dir.path());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    Probe p;
    std::istringstream lines(run.output);
    std::string line;
    while (std::getline(lines, line)) {
        // The output has one key=value pair on each line. 11 and 9 are the lengths of the prefixes
        // that are cut off, so "codec_name=mpeg4" gives "mpeg4".
        if (line.rfind("codec_name=", 0) == 0)
            p.codecs.push_back(line.substr(11));
        else if (line.rfind("duration=", 0) == 0)
            p.duration = std::atof(line.c_str() + 9);
    }
    return p;
}

// Where a seek to `seconds` lands: the first video packet's time and flags.
std::pair<double, std::string> seekLanding(const std::filesystem::path& file, int seconds, const kdtest::TempDir& dir)
{
    // The interval "7%+#1" seeks to 7 s and reads a single packet from there, printed as its time
    // and flags, for example "6.933,K__".
    const ToolRun run = runTool("ffprobe", {"-v", "error", "-read_intervals", std::to_string(seconds) + "%+#1",
                                            "-select_streams", "v:0", "-show_entries", "packet=pts_time,flags", "-of",
                                            "csv=p=0", file.string()},
                                dir.path());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const auto comma = run.output.find(',');
    // No comma means no packet was printed. The output goes back in place of the flag, so the
    // caller's comparison fails and shows it.
    if (comma == std::string::npos)
        return {-1, run.output};
    return {std::atof(run.output.c_str()), run.output.substr(comma + 1, 1)};
}

// Where `ffmpeg -ss` lands: the first video packet it copies, as
// (presentation time in ms, key frame).
std::pair<long, bool> ffmpegSeek(const std::filesystem::path& file, int seconds, const kdtest::TempDir& dir)
{
    // Copying without decoding shows the packet where the seek really landed, and -copyts keeps
    // the file's own times so they can be compared with the time asked for.
    const ToolRun run = runTool("ffmpeg", {"-v", "error", "-ss", std::to_string(seconds), "-noaccurate_seek", "-i",
                                           file.string(), "-map", "0:v", "-c", "copy", "-copyts", "-frames:v", "1", "-f",
                                           "framecrc", "-"},
                                dir.path());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    std::istringstream lines(run.output);
    std::string line;
    while (std::getline(lines, line)) {
        // Lines beginning with # describe the streams; the first other line is the packet. If
        // there is none, the result is -1 and no key frame.
        if (line.empty() || line[0] == '#')
            continue;
        // "0, pts, dts, duration, size, crc[, F=0x0]": no flags for a key frame.
        const auto first = line.find(',');
        return {std::atol(line.c_str() + first + 1), line.find("F=") == std::string::npos};
    }
    return {-1, false};
}

void expectDecodes(const std::filesystem::path& file, const kdtest::TempDir& dir)
{
    // Decodes the whole file and throws the result away. At this log level only errors are
    // printed, so the empty output matters as much as the exit code.
    const ToolRun ffmpeg = runTool("ffmpeg", {"-v", "error", "-i", file.string(), "-f", "null", "-"}, dir.path());
    EXPECT_EQ(ffmpeg.exitCode, 0);
    EXPECT_EQ(ffmpeg.output, "") << "ffmpeg reports errors";
    // With silent=false and -v the sinks report what reaches them, and their names in the output
    // show that both streams delivered. The pipeline asks for picture and sound, so the tests with
    // only one stream run ffmpeg by itself instead.
    const ToolRun gst = runTool("gst-launch-1.0", {"-v", "filesrc", "location=" + file.string(), "!", "asfdemux",
                                                   "name=d", "d.video_0", "!", "queue", "!", "fakesink", "name=v",
                                                   "silent=false", "d.audio_0", "!", "queue", "!", "fakesink",
                                                   "name=a", "silent=false"},
                                dir.path());
    EXPECT_EQ(gst.exitCode, 0) << gst.output;
    EXPECT_NE(gst.output.find("(v:sink)"), std::string::npos) << "asfdemux gave no picture";
    EXPECT_NE(gst.output.find("(a:sink)"), std::string::npos) << "asfdemux gave no audio";
}

bool haveMediaTools()
{
    return haveTool("ffprobe") && haveTool("ffmpeg") && haveTool("gst-launch-1.0");
}

TEST(AsfCapture, TenSecondsFromTheLatestKeyFrame)
{
    if (!haveMediaTools())
        KD_MISSING_TOOL() << "ffmpeg and gstreamer1.0-tools (with gstreamer1.0-plugins-ugly) are needed";
    struct Case {
        const char* what;
        int keyIntervalMs;
    };
    const Case cases[] = {{"key frames 1 s apart", 1000}, {"key frames 2 s apart", 2000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kdtest::TempDir dir;
        camsim::asf::StreamOptions options;
        options.durationMs = 12500;
        options.keyIntervalMs = c.keyIntervalMs;
        CaptureRig rig(options);
        rig.runUntil(2500);  // the latest key frame is the one at 2 s
        // At 15 pictures a second, picture 30 is the one at 2 s. It is a key frame with either
        // spacing, so both cases must start there.
        const std::size_t keyFrame = 30;
        const std::size_t startPacket = packetOfFrameStart(rig.stream, keyFrame);
        const auto file = dir / "cap.asf";
        // The capture begins at 2.5 s but has to reach back to the key frame at 2 s, so its first
        // packets are ones received before this call.
        ASSERT_EQ(rig.session->BeginCapture(file.string()), 0);
        EXPECT_EQ(rig.session->GetState(), kStateOpened | kStateReceiving | kStateCapturing);
        rig.runUntil(12000);
        ASSERT_EQ(rig.session->FinishCapture(), 0);
        EXPECT_EQ(rig.session->GetState(), kStateOpened | kStateReceiving);

        const Bytes bytes = readBytes(file);
        const std::size_t entries = checkLayout(bytes, rig, startPacket, keyFrame);
        EXPECT_EQ(entries, 14u) << "3 s of preroll, then 2 s to 12 s of stream";
        EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

        const Probe p = probe(file, dir);
        EXPECT_EQ(p.codecs, (std::vector<std::string>{"mpeg4", "adpcm_g726"}));
        // The stream from 2 s to 12 s makes about ten seconds; the bounds leave room for the
        // edges.
        EXPECT_GE(p.duration, 9.0);
        EXPECT_LE(p.duration, 10.5);
        expectDecodes(file, dir);
        const auto [time, flags] = seekLanding(file, 7, dir);
        EXPECT_EQ(flags, "K") << "a seek lands on a key frame";
        EXPECT_LE(time, 7.0);
        // The landing may lie at most one key frame spacing before the time asked for, with 0.1 s
        // to spare: later than 5.9 s in the first case and 4.9 s in the second.
        EXPECT_GT(time, 7.0 - c.keyIntervalMs / 1000.0 - 0.1);
        const auto [ms, key] = ffmpegSeek(file, 7, dir);
        EXPECT_TRUE(key) << "ffmpeg -ss 7 starts on a key frame";
        EXPECT_LE(ms, 7000 + 20) << "at or before 7 s (times start within 20 ms of 0)";
        EXPECT_GT(ms, 7000 - c.keyIntervalMs - 100);
    }
}

TEST(AsfCapture, HeadersOfAnySizeAreWrittenWhole)
{
    if (!haveMediaTools())
        KD_MISSING_TOOL() << "ffmpeg and gstreamer1.0-tools (with gstreamer1.0-plugins-ugly) are needed";
    struct Case {
        const char* what;
        camsim::asf::StreamOptions options;
        // The exact room expected, or 0 where the header outgrows the usual 2048 bytes and only
        // "more than that" is checked.
        std::size_t room;
    };
    // Builds options for a four-second stream and lets the case change just what it is about.
    auto with = [](auto change) {
        camsim::asf::StreamOptions o;
        o.durationMs = 4000;
        change(o);
        return o;
    };
    const Case cases[] = {
        {"a header over 1998 bytes gets the room it needs", with([](auto& o) { o.bigHeader = true; }), 0},
        {"a filled header extension is written empty", with([](auto& o) { o.filledHeaderExtension = true; }), 2048},
        {"video only", with([](auto& o) { o.audio = false; }), 2048},
        {"CIF at 7.5", with([](auto& o) { o.width = 352; o.height = 288; o.halfRate = true; o.audioObjectBytes = 256; }), 2048},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kdtest::TempDir dir;
        CaptureRig rig(c.options);
        rig.runUntil(1500);
        const auto file = dir / "cap.asf";
        ASSERT_EQ(rig.session->BeginCapture(file.string()), 0);
        rig.runUntil(3900);
        ASSERT_EQ(rig.session->FinishCapture(), 0);
        const Bytes bytes = readBytes(file);
        // The header object's size stands at byte 16. Adding the 50 bytes of the data object's
        // head gives back the room: 1998 + 50 = 2048.
        const std::size_t room = readU64(&bytes[16]) + 50;
        if (c.room != 0)
            EXPECT_EQ(room, c.room);
        else
            EXPECT_GT(room, 2048u);
        // The capture begins at 1.5 s. At 15 pictures a second the latest key frame is then
        // picture 15 at 1 s; at 7.5 it is picture 7, at about 0.93 s, with the next one not due
        // until about 1.87 s.
        const std::size_t keyFrame = c.options.halfRate ? 7 : 15;  // at 7.5 a second, 7 pictures apart
        checkLayout(bytes, rig, packetOfFrameStart(rig.stream, keyFrame), keyFrame);
        const Probe p = probe(file, dir);
        EXPECT_EQ(p.codecs.size(), c.options.audio ? 2u : 1u);
        const ToolRun ffmpeg = runTool("ffmpeg", {"-v", "error", "-i", file.string(), "-f", "null", "-"}, dir.path());
        EXPECT_EQ(ffmpeg.exitCode, 0);
        EXPECT_EQ(ffmpeg.output, "");
    }
}

TEST(AsfCapture, AnUnfinishedCaptureKeepsZerosInFront)
{
    kdtest::TempDir dir;
    camsim::asf::StreamOptions options;
    options.durationMs = 3000;
    CaptureRig rig(options);
    rig.runUntil(1200);
    const auto file = dir / "cap.asf";
    ASSERT_EQ(rig.session->BeginCapture(file.string()), 0);
    rig.runUntil(2500);
    const Bytes bytes = readBytes(file);
    const std::size_t startPacket = packetOfFrameStart(rig.stream, 15);
    const std::size_t packets = rig.releasedPackets - startPacket;
    // Already there are the room and the packets received so far, with no index behind them.
    // Packet counts, duration and index are known only at the end, so the front stays zero until
    // then.
    ASSERT_EQ(bytes.size(), 2048 + packets * 1400);
    EXPECT_EQ(std::count(bytes.begin(), bytes.begin() + 2048, 0), 2048);
    EXPECT_EQ(bytes[2048], rig.stream.packets[startPacket][0]);
    // Stopping the reception finishes the capture.
    EXPECT_TRUE(rig.session->ReceiveStop());
    // The front now holds a header where there were zeros, although FinishCapture was never
    // called.
    EXPECT_TRUE(isGuid(readBytes(file), kHeaderObjectId));
}

TEST(AsfCapture, ACaptureBegunBeforeAnyKeyFrameStartsAtTheFirst)
{
    kdtest::TempDir dir;
    camsim::asf::StreamOptions options;
    options.durationMs = 3000;
    CaptureRig rig(options);
    const auto file = dir / "cap.asf";
    // Succeeds although no packet has arrived; the start is simply put off. The stream opens with
    // a key frame, so packet 0 and picture 0 are expected below.
    ASSERT_EQ(rig.session->BeginCapture(file.string()), 0);
    rig.runUntil(2500);
    ASSERT_EQ(rig.session->FinishCapture(), 0);
    checkLayout(readBytes(file), rig, 0, 0);
}

TEST(AsfCapture, AnAudioOnlyStreamIsCapturedFromItsNextPacket)
{
    if (!haveMediaTools())
        KD_MISSING_TOOL() << "ffmpeg and gstreamer1.0-tools (with gstreamer1.0-plugins-ugly) are needed";
    kdtest::TempDir dir;
    camsim::asf::StreamOptions options;
    options.video = false;
    options.durationMs = 4000;
    CaptureRig rig(options);
    rig.runUntil(1000);
    // Without video there is no key frame to go back to, so the packets received before this point
    // stay out of the file.
    const std::size_t firstPacket = rig.releasedPackets;
    const auto file = dir / "cap.asf";
    ASSERT_EQ(rig.session->BeginCapture(file.string()), 0);
    rig.runUntil(3000);
    ASSERT_EQ(rig.session->FinishCapture(), 0);
    const Bytes bytes = readBytes(file);
    const std::size_t packets = rig.releasedPackets - firstPacket;
    ASSERT_EQ(bytes.size(), 2048 + packets * 1400 + 56) << "no index entries without key frames";
    // The data object's head begins at 1998, 50 bytes before the end of the 2048-byte room, and
    // its packet count stands 40 bytes into it.
    EXPECT_EQ(readU64(&bytes[1998 + 40]), packets);
    // The first audio written starts at the preroll.
    const std::vector<SimPayload> first = simPayloads(Bytes(bytes.begin() + 2048, bytes.begin() + 2048 + 1400));
    ASSERT_FALSE(first.empty());
    // The base is the first audio's own time without the preroll, so taking it off leaves exactly
    // the preroll.
    EXPECT_EQ(first.front().timeMs, rig.stream.prerollMs);
    const Probe p = probe(file, dir);
    EXPECT_EQ(p.codecs, std::vector<std::string>{"adpcm_g726"});
    // From 1 s to 3 s of the stream is about two seconds.
    EXPECT_GT(p.duration, 1.5);
    EXPECT_LT(p.duration, 2.5);
    const ToolRun ffmpeg = runTool("ffmpeg", {"-v", "error", "-i", file.string(), "-f", "null", "-"}, dir.path());
    EXPECT_EQ(ffmpeg.exitCode, 0);
    EXPECT_EQ(ffmpeg.output, "");
}

TEST(AsfCapture, AKeyFrameOverwrittenInThePacketRingIsGivenUp)
{
    // Key frames 20 s apart at 352x288: the packets since the first key
    // frame pass the 716800-byte packet ring long before the second, so a
    // capture begun then cannot start at the first and starts at the second.
    camsim::asf::StreamOptions options;
    options.width = 352;
    options.height = 288;
    options.keyIntervalMs = 20000;
    options.durationMs = 22000;
    CaptureRig rig(options);
    rig.runUntil(17000);
    // Makes sure of the test's own premise. The ring holds 512 packets of 1400 bytes; if fewer had
    // come, the first key frame would still be there and the capture would rightly start with it.
    ASSERT_GT(rig.releasedPackets * kPacketSize, kPacketRingSize + 2 * kPacketSize)
        << "the stream does not pass the ring; the test needs more bytes";
    kdtest::TempDir dir;
    const auto file = dir / "cap.asf";
    ASSERT_EQ(rig.session->BeginCapture(file.string()), 0);
    // Only the zeroed room is written. The capture is on, but it waits for a key frame it can
    // start from.
    EXPECT_EQ(std::filesystem::file_size(file), 2048u) << "nothing from the overwritten key frame on";
    rig.runUntil(21000);
    ASSERT_EQ(rig.session->FinishCapture(), 0);
    // 20 s at 15 pictures a second. The number is past 255, so this also checks a picture whose
    // eight-bit number has already been used.
    const std::size_t keyFrame = 300;  // 20 s
    checkLayout(readBytes(file), rig, packetOfFrameStart(rig.stream, keyFrame), keyFrame);
}

TEST(AsfCapture, TheFileIsCreatedExclusively)
{
    kdtest::TempDir dir;
    camsim::asf::StreamOptions options;
    options.durationMs = 1000;
    CaptureRig rig(options);
    const auto existing = dir / "existing.asf";
    kdtest::writeFile(existing, "keep me");
    struct Case {
        const char* what;
        std::filesystem::path path;
    };
    const Case cases[] = {
        {"an existing file", existing},
        {"a missing folder", dir / "missing" / "cap.asf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared before each attempt, so the error read below comes from this one and is not left
        // from the one before.
        rig.source->code = 0;
        EXPECT_EQ(rig.session->BeginCapture(c.path.string()), -2);
        EXPECT_EQ(rig.session->LastError(), kErrorCaptureFile);
        EXPECT_EQ(rig.session->GetState() & kStateCapturing, 0u);
    }
    // The refused attempt must not have emptied or replaced the file that was there.
    EXPECT_EQ(kdtest::readFile(existing), "keep me");
    ASSERT_EQ(rig.session->BeginCapture((dir / "a.asf").string()), 0);
    rig.source->code = 0;
    EXPECT_EQ(rig.session->BeginCapture((dir / "b.asf").string()), -2) << "already capturing";
    EXPECT_EQ(rig.session->LastError(), kErrorCaptureFile);
    // The second capture is turned down before its file is created, so no stray file remains.
    EXPECT_FALSE(std::filesystem::exists(dir / "b.asf"));
}

TEST(AsfCapture, AFailedWriteStopsTheCaptureWithANotice)
{
    kdtest::TempDir dir;
    struct Case {
        const char* what;
        const char* device;
        int flags;
        int notice;
    };
    const Case cases[] = {
        {"the disk is full", "/dev/full", O_WRONLY, kNoticeCaptureDiskFull},
        {"another write failure", "/dev/null", O_RDONLY, kNoticeCaptureWriteFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the rig because the callback handed to the session refers to it.
        int captureFd = -1;
        SessionOptions options;
        options.openCaptureFile = [&](CaptureFile& file, const std::string& path) {
            const bool created = file.create(path);
            // The descriptor the session writes through: the test swaps the
            // device beneath it once the room is written.
            captureFd = created ? ::open(path.c_str(), O_RDONLY | O_CLOEXEC) : -1;
            return created;
        };
        camsim::asf::StreamOptions streamOptions;
        streamOptions.durationMs = 3000;
        CaptureRig rig(streamOptions, options);
        rig.runUntil(1200);
        // Skipping the five characters of "/dev/" names the files full.asf and null.asf. Each case
        // needs its own, as an existing file would be refused.
        const auto file = dir / (std::string(c.device + 5) + ".asf");
        ASSERT_EQ(rig.session->BeginCapture(file.string()), 0);
        ASSERT_GE(captureFd, 0);
        // Find the session's descriptor: the newest one on the file other
        // than our own.
        int sessionFd = -1;
        // Starts after the three standard descriptors. A descriptor belongs to the session if its
        // /proc link names the capture file and it is not the one the test opened itself.
        for (int fd = 3; fd < 1024; ++fd) {
            if (fd == captureFd)
                continue;
            // readlink adds no terminating zero; the cleared array and the one byte held back
            // supply it.
            char link[256] = {};
            const std::string proc = "/proc/self/fd/" + std::to_string(fd);
            const ssize_t n = ::readlink(proc.c_str(), link, sizeof link - 1);
            if (n > 0 && std::filesystem::path(link) == file)
                sessionFd = fd;
        }
        ::close(captureFd);
        ASSERT_GE(sessionFd, 0);
        // Writing to /dev/full fails for lack of space. /dev/null would accept anything, so it is
        // opened for reading only, which makes the write itself fail.
        const int device = ::open(c.device, c.flags | O_CLOEXEC);
        ASSERT_GE(device, 0);
        // Puts the device under the session's descriptor number. The session goes on using that
        // number, and its next write meets the device instead of the file.
        ASSERT_EQ(::dup2(device, sessionFd), sessionFd);
        ::close(device);
        rig.runUntil(2500);
        // Exactly one notice, although packets keep coming after the failure: the capture must end
        // at the first failed write and not try again.
        EXPECT_EQ(rig.source->notices, std::vector<int>{c.notice});
        EXPECT_EQ(rig.session->GetState() & kStateCapturing, 0u);
        EXPECT_EQ(rig.session->FinishCapture(), 0) << "nothing left to finish";
        EXPECT_EQ(rig.session->GetState(), kStateOpened | kStateReceiving) << "the reception goes on";
    }
}

}  // namespace
}  // namespace asftest

// The session's cast of the simulator's stream, served over loopback and
// read by Debian's curl, ffprobe and ffmpeg: the status line and headers,
// the live header and the packet grid, the streams found, a clean decode,
// late viewers starting at a key frame; pause with and without a fitting
// clip (the clip's frames and silence in place of the live samples, the
// live samples again after resuming); the cast's result codes.

#include "asf_test_support.h"
#include "platform/net/tcp_listener.h"
#include "platform/net/tcp_socket.h"
#include "stream/asf/asf_data_packet.h"
#include "stream/asf/rtsp_wrapper.h"
#include "stream/cast/pause_clip_resources.h"
#include "test_support.h"

#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

namespace asftest {
namespace {

using namespace stream::asf;
using namespace std::chrono_literals;

// The cast listens on the loopback address, the same host that url() names, so the tools can reach
// it without any other network interface.
SessionOptions loopbackCast()
{
    SessionOptions o;
    o.cast.address = platform::net::kLoopback;
    return o;
}

// The predicate is checked before the clock, so it runs at least once however short the limit, and
// again after each 5 ms sleep. Once the limit has passed the answer is false, with no last check.
bool waitUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit = 20s)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// A file that cannot be opened gives an empty result instead of an exception, because the iterator
// of a failed stream equals the end iterator at once. Callers notice it through their checks on
// size or content.
Bytes readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A Debian tool run on a thread of its own, in a scratch folder of its own.
class Viewer {
public:
    // The thread starts in the constructor's body, when dir_ and result_ are already built, though
    // thread_ is declared last. The lambda keeps `this`, so a Viewer must stay at its address for
    // as long as the tool runs.
    Viewer(std::string program, std::vector<std::string> args)
    {
        thread_ = std::thread([this, program = std::move(program), args = std::move(args)] {
            result_ = runTool(program, args, dir_.path(), std::chrono::seconds(90));
        });
    }
    // Destroying a joinable std::thread would end the whole program, and the thread still writes
    // result_ and uses dir_. A test that returns early from a failed ASSERT therefore waits here
    // until its tool has ended.
    ~Viewer()
    {
        if (thread_.joinable())
            thread_.join();
    }
    // Joining first makes the thread's write to result_ visible to the caller; later calls find
    // nothing to join and return the same result. The call blocks until the tool exits, so the
    // stream has to be ended before it, or the wait lasts until a time limit strikes.
    const ToolRun& result()
    {
        if (thread_.joinable())
            thread_.join();
        return result_;
    }
    std::filesystem::path file(const std::string& name) const { return dir_ / name; }

private:
    kdtest::TempDir dir_;
    ToolRun result_;
    std::thread thread_;
};

std::string url(int port) { return "http://127.0.0.1:" + std::to_string(port) + "/"; }

// curl saving the answer's head and body into its folder.
std::unique_ptr<Viewer> curlViewer(int port, const kdtest::TempDir& into, const std::string& name)
{
    // The two files go into the caller's folder, not the viewer's own, so `into` must outlive the
    // viewer. Head and body are kept apart so that the body can be compared byte for byte with the
    // live header and the packets.
    return std::make_unique<Viewer>(
        "curl", std::vector<std::string>{"--silent", "--show-error", "--max-time", "60", "--dump-header",
                                         (into / (name + ".head")).string(), "--output",
                                         (into / (name + ".asf")).string(), url(port)});
}

// The session on the simulator's stream, with the cast requested on a free
// loopback port before the reception starts.
struct CastRig {
    camsim::asf::Stream stream;
    // Borrowed: the session owns the source, so this pointer must not be used once the session has
    // let go of it.
    FakeSource* source = nullptr;
    std::unique_ptr<CRtspWrapper> session;
    // Running totals over all runTo() calls, to be compared with the number of pictures and audio
    // objects in the simulated stream.
    std::size_t videoTaken = 0, audioTaken = 0;

    explicit CastRig(const camsim::asf::StreamOptions& options) : stream(simulatedStream(options))
    {
        // The raw pointer is kept before the unique_ptr moves into the session; afterwards the
        // test still feeds the source through it.
        auto fake = std::make_unique<FakeSource>();
        source = fake.get();
        source->bytes = stream.bytes();
        session = std::make_unique<CRtspWrapper>(std::move(fake), loopbackCast());
    }

    // The steps depend on their order: a cast requested before the session is opened is refused
    // with -1, and ReceiveStart starts a cast that has been requested by then. The default of four
    // clients is just enough for the three early viewers and the late one.
    bool start(int maxClients = 4)
    {
        if (!session->OpenSession({"127.0.0.1", 0, 0x8001, 554, 0, 0}))
            return false;
        if (session->RequestCast(0, maxClients) != 0)
            return false;
        // Just the header is released here. No packet can arrive before the viewers have
        // connected, which is what lets an early viewer receive the stream from its first sample.
        source->release(stream.header.size());
        return session->ReceiveStart(nullptr, nullptr, nullptr);
    }

    int port() const { return session->GetCastPort(); }
    bool viewers(std::size_t n) const
    {
        // The match is exact, so a viewer that has already left makes this wait fail after the 20
        // s limit. It suits the time before packets flow, when the tools are still waiting for
        // data.
        return waitUntil([&] { return session->caster().clientCount() == n; });
    }

    // Feeds packets up to (not including) packet `end` and takes every
    // sample, as the graph's pins would; `last` also takes the final ones.
    void runTo(std::size_t end, bool last = false)
    {
        Bytes buffer(kMaxSampleSize);
        // `end` is a packet count from the start of the stream, not from the last call, and is cut
        // to the packets there are. An end of 10 means the header plus ten packets in total.
        const std::size_t until = stream.header.size() + std::min(end, stream.packets.size()) * kPacketSize;
        // The loop goes on from what has been released already, so successive calls continue the
        // stream; a call with an earlier end feeds nothing.
        while (source->released < until) {
            // Two packets at a time, with a shorter last step: five packets left are fed as two,
            // two and one. Samples are taken after each step, so they do not pile up in the
            // session.
            source->release(std::min<std::size_t>(2 * kPacketSize, until - source->released));
            std::uint32_t a = 0, v = 0;
            session->Pump(a, v);
            takeAll(buffer, false);
        }
        // The final objects are asked for with `partial` set, and only after the last packet has
        // been pumped; in the loop an object still being received is left to grow.
        if (last)
            takeAll(buffer, true);
    }

    void takeAll(Bytes& buffer, bool partial)
    {
        AsfSample s;
        for (;;) {
            // Cleared before each call, so that values left from the sample before cannot be
            // mistaken for a new one.
            s = {};
            const std::uint32_t n = session->TakeVideoSample(buffer, s, partial);
            // A length of zero alone does not end the loop. The queue counts as empty only when
            // number, time and damage flag are unset too, so a damaged sample without bytes is
            // still counted.
            if (n == 0 && s.objectNumber == 0 && s.presentationMs == 0 && !s.damaged)
                break;
            ++videoTaken;
        }
        for (;;) {
            s = {};
            const std::uint32_t n = session->TakeAudioSample(buffer, s, partial);
            if (n == 0 && s.objectNumber == 0 && s.presentationMs == 0 && !s.damaged)
                break;
            ++audioTaken;
        }
    }

    // The first packet whose send time (the stream's time, without the
    // preroll) reaches `ms`.
    std::size_t packetAt(std::uint32_t ms) const
    {
        // If no send time reaches `ms`, the result is the number of send times. Given to runTo()
        // as its end, the result leaves the found packet unfed: runTo(packetAt(3000)) stops before
        // the first packet sent at 3000 ms or later.
        std::size_t k = 0;
        while (k < stream.sendTimesMs.size() && stream.sendTimesMs[k] < ms)
            ++k;
        return k;
    }
};

// The body after the live header: whole packets that our parser reads.
std::vector<PacketView> packetGrid(const Bytes& body, const Bytes& header, std::vector<Bytes>* packets = nullptr)
{
    // The checks are EXPECTs because an ASSERT cannot be used in a function that returns a value.
    std::vector<PacketView> views;
    EXPECT_GE(body.size(), header.size());
    // Without this return, std::equal below would read past the end of a body shorter than the
    // header.
    if (body.size() < header.size())
        return views;
    EXPECT_TRUE(std::equal(header.begin(), header.end(), body.begin())) << "the body opens with the live header";
    EXPECT_EQ((body.size() - header.size()) % kPacketSize, 0u) << "whole packets only";
    // An incomplete tail is not parsed: a body of header plus two and a half packets gives two
    // views, and the check above reports the remainder.
    for (std::size_t at = header.size(); at + kPacketSize <= body.size(); at += kPacketSize) {
        PacketView view;
        EXPECT_EQ(parseDataPacket(std::span<const std::uint8_t, kPacketSize>(body.data() + at, kPacketSize), view),
                  PacketParse::Ok)
            << "packet at " << at;
        // The view is stored even when parsing failed, so that views and packets keep the same
        // index; the pause test reads payload bytes from packet k by the offsets in view k.
        views.push_back(view);
        if (packets != nullptr)
            packets->emplace_back(body.begin() + static_cast<std::ptrdiff_t>(at),
                                  body.begin() + static_cast<std::ptrdiff_t>(at + kPacketSize));
    }
    return views;
}

TEST(AsfCast, DebianToolsReadTheCastOfTheSimulatorsStream)
{
    if (!haveTool("ffprobe") || !haveTool("ffmpeg") || !haveTool("curl"))
        KD_MISSING_TOOL() << "ffmpeg and curl are needed";
    camsim::asf::StreamOptions options;  // 176x144 at 15, 128-byte audio, 10 s
    CastRig rig(options);
    ASSERT_TRUE(rig.start()) << rig.session->LastError();
    EXPECT_EQ(rig.session->GetState() & kStateCasting, kStateCasting);
    const Bytes live = rig.session->LiveHeader();
    ASSERT_EQ(live.size(), 2048u);

    // Declared before the curl viewers and so destroyed after them: their destructors join while
    // the folder still exists.
    kdtest::TempDir dir;
    auto curl = curlViewer(rig.port(), dir, "early");
    Viewer probe("ffprobe", {"-v", "error", "-show_entries", "stream=codec_name,codec_tag_string,width", "-of",
                             "csv=p=0", url(rig.port())});
    Viewer decode("ffmpeg", {"-v", "error", "-i", url(rig.port()), "-map", "0", "-fps_mode", "passthrough", "-f",
                             "framemd5", "-"});
    // Nothing is fed until all three are connected; a tool that joined later would miss the first
    // samples and fail the complete counts below.
    ASSERT_TRUE(rig.viewers(3));

    // Halfway, a late viewer joins.
    const std::size_t half = rig.stream.packets.size() / 2;
    rig.runTo(half);
    auto late = curlViewer(rig.port(), dir, "late");
    // ffprobe may have left once it knew the streams, so the number of connected viewers is no
    // sure sign here. The served count is used instead: three early viewers and this one make
    // four.
    ASSERT_TRUE(waitUntil([&] { return rig.session->caster().counts().served >= 4; }));
    rig.runTo(rig.stream.packets.size(), true);
    EXPECT_EQ(rig.videoTaken, rig.stream.videoFrames.size());
    EXPECT_EQ(rig.audioTaken, rig.stream.audioObjects.size());
    // The receive stops: the viewers get the rest and the end of the stream.
    EXPECT_TRUE(rig.session->ReceiveStop());
    EXPECT_EQ(rig.session->GetState() & kStateCasting, 0u);

    EXPECT_EQ(curl->result().exitCode, 0) << curl->result().output;
    EXPECT_EQ(late->result().exitCode, 0) << late->result().output;
    const std::string head = [&] {
        const Bytes h = readFile(dir / "early.head");
        return std::string(h.begin(), h.end());
    }();
    // rfind with position 0 tests whether the text starts with the status line, without searching
    // further.
    EXPECT_EQ(head.rfind("HTTP/1.0 200 OK\r\n", 0), 0u) << head;
    EXPECT_NE(head.find("\r\nContent-Type: video/x-ms-asf\r\n"), std::string::npos) << head;
    // A live stream has no known length; in HTTP/1.0 the body then ends when the connection
    // closes, which is why ReceiveStop has to come before the viewers' results.
    EXPECT_EQ(head.find("Content-Length"), std::string::npos) << head;

    // The early viewer got every sample, the late one starts at a key frame.
    for (const char* name : {"early", "late"}) {
        SCOPED_TRACE(name);
        const auto views = packetGrid(readFile(dir / (std::string(name) + ".asf")), live);
        ASSERT_FALSE(views.empty());
        // The first payload must open a video key frame. An offset other than 0 would mean a
        // fragment from the middle of a picture, which no decoder could start from.
        const PayloadView& first = views.front().payloads[0];
        EXPECT_EQ(first.stream, 1);
        EXPECT_TRUE(first.keyFrame);
        EXPECT_EQ(first.offset, 0u);
        // Objects are counted, not payloads: a picture split over three payloads has offset 0 in
        // the first alone and adds one.
        std::size_t videoStarts = 0, audioStarts = 0;
        for (const PacketView& v : views)
            for (std::size_t i = 0; i < v.payloadCount; ++i)
                if (v.payloads[i].offset == 0)
                    (v.payloads[i].stream == 1 ? videoStarts : audioStarts) += 1;
        if (std::string(name) == "early") {
            EXPECT_EQ(videoStarts, rig.stream.videoFrames.size());
            EXPECT_EQ(audioStarts, rig.stream.audioObjects.size());
        } else {
            // Joined halfway, the late viewer may get some earlier pictures back to a key frame,
            // so the bound is looser than a half. Of 150 pictures it must have fewer than 100.
            EXPECT_LT(videoStarts, rig.stream.videoFrames.size() * 2 / 3);
            EXPECT_GT(videoStarts, 0u);
        }
    }

    const ToolRun& probed = probe.result();
    EXPECT_EQ(probed.exitCode, 0) << probed.output;
    EXPECT_NE(probed.output.find("mpeg4,M4S2,176"), std::string::npos) << probed.output;
    // The audio stream's tag and width are not checked, just the codec name up to its comma.
    EXPECT_NE(probed.output.find("adpcm_g726,"), std::string::npos) << probed.output;

    const ToolRun& decoded = decode.result();
    EXPECT_EQ(decoded.exitCode, 0) << decoded.output;
    // framemd5 writes one line per decoded frame, opening with the stream index, and ffmpeg's
    // messages come in the same output. A line that is neither a frame, a comment nor one of the
    // end-of-stream messages fails the test.
    std::size_t videoFrames = 0, audioFrames = 0;
    std::istringstream lines(decoded.output);
    std::string line;
    while (std::getline(lines, line)) {
        // How ffmpeg's HTTP reader reports the end of a stream without a
        // length: not a decoding fault.
        if (line.empty() || line[0] == '#' || line.find("Stream ends prematurely") != std::string::npos ||
            line.find("Input/output error") != std::string::npos ||
            line.find("Last message repeated") != std::string::npos)
            continue;
        if (line.rfind("0,", 0) == 0)
            ++videoFrames;
        else if (line.rfind("1,", 0) == 0)
            ++audioFrames;
        else
            ADD_FAILURE() << "ffmpeg: " << line;
    }
    EXPECT_EQ(videoFrames, rig.stream.videoFrames.size()) << "every picture decoded";
    EXPECT_GT(audioFrames, 0u);
    EXPECT_TRUE(rig.session->close());
}

// One packet as ffprobe -show_packets -show_data lists it.
struct ProbedPacket {
    std::string type;
    // In milliseconds without the preroll, which is how the pause test looks it up; -1 stays if no
    // pts line was read.
    long pts = -1;
    Bytes data;
};

// Reads line by line, with inData telling whether the hex dump of the current packet has begun.
// Lines before the first [PACKET] are dropped, which also keeps packets.back() from being called
// on an empty list.
std::vector<ProbedPacket> probePackets(const std::string& output)
{
    std::vector<ProbedPacket> packets;
    std::istringstream lines(output);
    std::string line;
    bool inData = false;
    while (std::getline(lines, line)) {
        if (line == "[PACKET]") {
            packets.emplace_back();
            inData = false;
        } else if (packets.empty() || line == "[/PACKET]") {
            inData = false;
        } else if (line.rfind("codec_type=", 0) == 0) {
            packets.back().type = line.substr(11);
        } else if (line.rfind("pts=", 0) == 0) {
            packets.back().pts = std::atol(line.c_str() + 4);
        } else if (line == "data=") {
            inData = true;
        } else if (inData && line.size() > 10) {
            // "00000000: 33f0 0c03 ...  text": the hex lies in columns 10 to 49.
            std::string hex;
            // Forty columns hold eight groups of four digits and their spaces, 16 bytes in all, so
            // the text column is never read as hex. "33f0 0c03" becomes 33f00c03 and then the
            // bytes 33, f0, 0c and 03.
            for (char ch : line.substr(10, 40))
                if (ch != ' ')
                    hex += ch;
            for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
                packets.back().data.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        }
    }
    return packets;
}

// The gray planes of every picture ffmpeg decodes from `input`.
std::vector<Bytes> decodePictures(const std::vector<std::string>& input, int width, int height,
                                  const std::filesystem::path& scratch)
{
    const auto out = scratch / "pictures.gray";
    // The pause test calls this twice with the same scratch folder, so -y is needed to replace the
    // pictures of the first call.
    std::vector<std::string> args{"-v", "error", "-y"};
    // The caller's arguments stand before the output options, so a "-f m4v" ahead of "-i" names
    // the input's format and not the output's.
    args.insert(args.end(), input.begin(), input.end());
    args.insert(args.end(), {"-map", "0:v", "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt", "gray",
                             out.string()});
    const ToolRun run = runTool("ffmpeg", args, scratch);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const Bytes all = readFile(out);
    // One byte per pixel in the gray plane: 176 by 144 gives 25344 bytes a picture. Passthrough
    // neither repeats nor drops pictures, so the index in the result is the index in the input.
    const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<Bytes> pictures;
    for (std::size_t at = 0; at + size <= all.size(); at += size)
        pictures.emplace_back(all.begin() + static_cast<std::ptrdiff_t>(at),
                              all.begin() + static_cast<std::ptrdiff_t>(at + size));
    return pictures;
}

TEST(AsfCast, PauseSendsTheClipAndSilenceInPlaceOfTheLiveSamplesUntilResumed)
{
    if (!haveTool("ffprobe") || !haveTool("ffmpeg") || !haveTool("curl"))
        KD_MISSING_TOOL() << "ffmpeg and curl are needed";
    struct Case {
        const char* what;
        bool clips;
        int audioBytes;
    };
    const Case cases[] = {
        {"every clip registered, 128-byte audio", true, 128},
        {"no clip, 256-byte audio", false, 256},
    };
    const auto clip = stream::cast::findPauseClip(283);  // 176x144, 67 ms a frame
    ASSERT_TRUE(clip.has_value());
    const auto clipFrames = stream::cast::walkClip(clip->data);
    ASSERT_FALSE(clipFrames.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        camsim::asf::StreamOptions options;
        // With the pause ending at 5.5 s, 8 s leaves enough live stream after the 6 s mark for the
        // resumed samples to be compared.
        options.durationMs = 8000;
        options.audioObjectBytes = c.audioBytes;
        CastRig rig(options);
        ASSERT_TRUE(rig.start()) << rig.session->LastError();
        if (c.clips) {
            for (const auto& r : stream::cast::pauseClipsForSets(3))
                ASSERT_EQ(rig.session->AddPauseClip(r.entry.width, r.entry.height, r.entry.rateCode, r.data), 0);
        }
        const Bytes live = rig.session->LiveHeader();
        kdtest::TempDir dir;
        auto curl = curlViewer(rig.port(), dir, "cast");
        ASSERT_TRUE(rig.viewers(1));

        // Live to 3 s, paused to 5.5 s, live again to the end.
        const std::uint32_t preroll = rig.stream.prerollMs;
        rig.runTo(rig.packetAt(3000));
        // The switch is made between two runTo() calls on the same thread, so it falls at a known
        // packet of the stream and not at a moment of real time.
        rig.session->SetCastPause(true);
        EXPECT_TRUE(rig.session->caster().paused());
        rig.runTo(rig.packetAt(5500));
        rig.session->SetCastPause(false);
        rig.runTo(rig.stream.packets.size(), true);
        // A negative number means that no clip was chosen, as must be the case when none was
        // registered.
        EXPECT_EQ(rig.session->caster().chosenClip() >= 0, c.clips);
        rig.session->ReceiveStop();
        ASSERT_EQ(curl->result().exitCode, 0) << curl->result().output;
        const auto body = dir / "cast.asf";
        std::vector<Bytes> raw;
        const auto views = packetGrid(readFile(body), live, &raw);

        const ToolRun shown =
            runTool("ffprobe", {"-v", "error", "-show_packets", "-show_data", body.string()}, dir.path());
        ASSERT_EQ(shown.exitCode, 0);
        const auto packets = probePackets(shown.output);
        // The simulator's times include the preroll and ffprobe's do not, so it is taken off the
        // keys: with a preroll of 3000 ms, a picture at 3067 is looked up as 67.
        std::map<long, Bytes> liveVideo, liveAudio;
        for (const auto& f : rig.stream.videoFrames)
            liveVideo[static_cast<long>(f.timeMs - preroll)] = f.bytes;
        for (const auto& a : rig.stream.audioObjects)
            liveAudio[static_cast<long>(a.timeMs - preroll)] = a.bytes;
        // Well inside each span, so that the samples taken around a switch
        // do not count.
        auto span = [](long pts) { return pts < 2500 ? 0 : pts > 3500 && pts < 5000 ? 1 : pts > 6000 ? 2 : -1; };
        std::size_t pausedVideo = 0, pausedAudio = 0, resumed = 0;
        const Bytes silence(stream::cast::silenceBlock().begin(), stream::cast::silenceBlock().end());
        for (const ProbedPacket& p : packets) {
            SCOPED_TRACE(::testing::Message() << p.type << " at " << p.pts);
            const bool video = p.type == "video";
            const auto& liveSet = video ? liveVideo : liveAudio;
            const auto it = liveSet.find(p.pts);
            // Replaced samples keep the times of the live ones they stand for, so a paused packet
            // must be found here as well. It is an ASSERT because the iterator is dereferenced
            // below.
            ASSERT_NE(it, liveSet.end()) << "a time the stream does not have";
            const int where = span(p.pts);
            if (where == 0 || where == 2) {
                EXPECT_EQ(p.data, it->second) << "live";
                resumed += where == 2 ? 1 : 0;
            } else if (where == 1 && video && c.clips) {
                // Any frame of the clip passes here; that they come in the clip's order is checked
                // later on the decoded pictures.
                bool isClipFrame = false;
                for (const auto& g : clipFrames)
                    isClipFrame |= p.data == Bytes(clip->data.begin() + static_cast<std::ptrdiff_t>(g.offset),
                                                   clip->data.begin() + static_cast<std::ptrdiff_t>(g.offset + g.size));
                EXPECT_TRUE(isClipFrame) << "a frame of the chosen clip";
                ++pausedVideo;
            } else if (where == 1) {
                // Paused audio of 128 bytes must be the prepared silence block. Other sizes, such
                // as the 256 bytes of the second case, and pictures without a clip must be zeros
                // of the live sample's length.
                const Bytes expected = !video && p.data.size() == 128 ? silence : Bytes(it->second.size(), 0);
                EXPECT_EQ(p.data, expected);
                (video ? pausedVideo : pausedAudio) += 1;
            }
        }
        if (!c.clips) {
            // Zero-filled pictures are no frames to ffprobe's parser: they
            // are read from the packets themselves.
            std::map<long, Bytes> objects;
            // Later fragments of a picture carry no start mark, so they are added to the last one
            // begun. Fragments ahead of any start would land under -1, which span() puts in the
            // live part and the loop below passes over.
            long current = -1;
            for (std::size_t k = 0; k < views.size(); ++k) {
                for (std::size_t i = 0; i < views[k].payloadCount; ++i) {
                    const PayloadView& pl = views[k].payloads[i];
                    if (pl.stream != 1)
                        continue;
                    if (pl.offset == 0)
                        current = static_cast<long>(pl.presentationMs) - static_cast<long>(preroll);
                    // dataAt counts from the start of the packet, so the bytes have to come from
                    // the raw packet with the same index as the view.
                    const auto from = raw[k].begin() + static_cast<std::ptrdiff_t>(pl.dataAt);
                    objects[current].insert(objects[current].end(), from, from + static_cast<std::ptrdiff_t>(pl.length));
                }
            }
            for (const auto& [pts, bytes] : objects) {
                if (span(pts) != 1)
                    continue;
                SCOPED_TRACE(::testing::Message() << "picture at " << pts);
                // Checked before liveVideo[pts], which would otherwise insert an empty entry and
                // compare against that.
                ASSERT_TRUE(liveVideo.count(pts));
                EXPECT_EQ(bytes, Bytes(liveVideo[pts].size(), 0));
                ++pausedVideo;
            }
        }
        // The paused span that counts runs from 3.5 to 5 s, about 22 pictures at 67 ms each, so 15
        // leaves some room. The minimum also keeps the loops above from passing with nothing
        // compared.
        EXPECT_GT(pausedVideo, 15u);
        EXPECT_GT(pausedAudio, 15u);
        EXPECT_GT(resumed, 15u);

        if (c.clips) {
            // Decoded, the paused pictures are the clip's, in its order.
            const auto castPictures = decodePictures({"-i", body.string()}, 176, 144, dir.path());
            // The frames alone are joined, without whatever lies between them in the clip's data,
            // so that ffmpeg can read the result as a plain MPEG-4 stream.
            Bytes stripped;
            for (const auto& f : clipFrames)
                stripped.insert(stripped.end(), clip->data.begin() + static_cast<std::ptrdiff_t>(f.offset),
                                clip->data.begin() + static_cast<std::ptrdiff_t>(f.offset + f.size));
            const auto clipFile = dir / "clip.m4v";
            // The temporary stream is closed at the end of this statement, so the file is complete
            // before ffmpeg opens it.
            std::ofstream(clipFile, std::ios::binary)
                .write(reinterpret_cast<const char*>(stripped.data()), static_cast<std::streamsize>(stripped.size()));
            const auto clipPictures = decodePictures({"-f", "m4v", "-i", clipFile.string()}, 176, 144, dir.path());
            // One picture per clip frame is what allows the index below to serve as a position in
            // the clip.
            ASSERT_EQ(clipPictures.size(), clipFrames.size());
            std::vector<long> videoPts;
            for (const ProbedPacket& p : packets)
                if (p.type == "video")
                    videoPts.push_back(p.pts);
            // Likewise one decoded picture per video packet, so castPictures[i] is the picture
            // shown at videoPts[i].
            ASSERT_EQ(castPictures.size(), videoPts.size());
            std::size_t paused = 0, compared = 0;
            // `paused` is the position in the clip and stays 0 until the first match. From then on
            // a mismatch is a failure, and the remainder starts the clip over: in a clip of 20
            // pictures, the 21st is compared with the first.
            for (std::size_t i = 0; i < videoPts.size(); ++i) {
                // The pause began with the clip's first frame, found as the
                // first picture after 3 s that equals the clip's first; from
                // there the pictures follow the clip's, in its order.
                if (videoPts[i] < 3000 || videoPts[i] > 5400)
                    continue;
                if (paused == 0 && castPictures[i] != clipPictures[0])
                    continue;
                EXPECT_EQ(castPictures[i], clipPictures[paused % clipPictures.size()]) << "picture at " << videoPts[i];
                ++paused;
                ++compared;
            }
            // If the clip's first picture was never found, nothing was compared and this check
            // fails.
            EXPECT_GT(compared, 15u);
        }
        EXPECT_TRUE(rig.session->close());
    }
}

TEST(AsfCast, ResultCodesPortsAndState)
{
    camsim::asf::StreamOptions options;
    options.durationMs = 2000;
    CastRig rig(options);
    EXPECT_EQ(rig.session->RequestCast(0, 4), -1) << "not opened";
    ASSERT_TRUE(rig.session->OpenSession({"127.0.0.1", 0, 0x8001, 554, 0, 0}));
    // Opening the session prepares the cast; the request for a port is a separate step, and
    // without it StartCast answers -99.
    EXPECT_TRUE(rig.session->caster().prepared());
    EXPECT_EQ(rig.session->StartCast(), -99) << "not requested";

    // A port the test holds: refused, nothing stays open; then a free one.
    platform::net::TcpListener held;
    // Port 0 lets the system pick a free port. The listener lives until the end of the test, so
    // that port stays taken.
    ASSERT_TRUE(held.listen({platform::net::kLoopback, 0}));
    const int heldPort = held.localEndpoint()->port;
    EXPECT_EQ(rig.session->RequestCast(heldPort, 4), -2);
    EXPECT_EQ(rig.session->GetCastPort(), 0);
    EXPECT_FALSE(rig.session->caster().requested());
    // 70000 is above 65535; cut to 16 bits it would become 4464, a valid port, so the range has to
    // be checked before any narrowing.
    EXPECT_EQ(rig.session->RequestCast(70000, 4), -2) << "not a port";
    ASSERT_EQ(rig.session->RequestCast(0, 1), 0);
    // Kept because GetCastPort() returns 0 after FinishCast, and the port is needed once more to
    // show that it is closed.
    const int port = rig.session->GetCastPort();
    EXPECT_NE(port, 0);
    EXPECT_NE(port, heldPort);
    EXPECT_EQ(rig.session->StartCast(), -99) << "not receiving";
    EXPECT_EQ(rig.session->GetState() & kStateCasting, 0u);

    rig.source->release(rig.stream.header.size());
    ASSERT_TRUE(rig.session->ReceiveStart(nullptr, nullptr, nullptr));
    EXPECT_EQ(rig.session->GetState() & kStateCasting, kStateCasting) << "started with the reception";

    // One viewer at most: a second one is answered 503.
    platform::net::TcpSocket first, second;
    const std::string get = "GET / HTTP/1.0\r\n\r\n";
    // The span points into `get`, which therefore has to outlive both sends.
    const std::span<const std::uint8_t> request(reinterpret_cast<const std::uint8_t*>(get.data()), get.size());
    ASSERT_TRUE(first.connect({platform::net::kLoopback, static_cast<std::uint16_t>(port)}, 5s).ok());
    ASSERT_TRUE(first.sendAll(request, 5s).ok());
    // The first viewer must be counted before the second connects, or the second could take the
    // single place.
    ASSERT_TRUE(rig.viewers(1));
    ASSERT_TRUE(second.connect({platform::net::kLoopback, static_cast<std::uint16_t>(port)}, 5s).ok());
    ASSERT_TRUE(second.sendAll(request, 5s).ok());
    std::string answer;
    std::uint8_t buffer[512];
    // The status line may arrive in pieces, so reading goes on to the first line end. A timeout or
    // a closed connection leaves the loop, and the check below then shows what had arrived.
    while (answer.find("\r\n") == std::string::npos) {
        const auto r = second.receive(buffer, 5s);
        if (r.status != platform::net::IoStatus::Ok)
            break;
        answer.append(reinterpret_cast<const char*>(buffer), r.size);
    }
    EXPECT_EQ(answer.rfind("HTTP/1.0 503", 0), 0u) << answer;

    rig.session->SetCastPause(true);
    EXPECT_TRUE(rig.session->caster().paused());
    EXPECT_EQ(rig.session->FinishCast(), 0);
    EXPECT_EQ(rig.session->GetState() & kStateCasting, 0u);
    // FinishCast ends the pause and clears the request, unlike the end of a reception, which
    // leaves the pause in force.
    EXPECT_FALSE(rig.session->caster().paused());
    EXPECT_EQ(rig.session->GetCastPort(), 0);
    EXPECT_EQ(rig.session->StartCast(), -99) << "the request is cleared";
    platform::net::TcpSocket refused;
    EXPECT_FALSE(refused.connect({platform::net::kLoopback, static_cast<std::uint16_t>(port)}, 2s).ok())
        << "the port is closed";

    // Sixteen clip slots.
    const Bytes clip{2, 0, 0, 0, 0xAB, 0xCD};
    // The same clip is added sixteen times: equal entries are not merged, and each takes a slot of
    // its own, so the seventeenth is refused.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(rig.session->AddPauseClip(176, 144, 15, clip), 0);
    EXPECT_EQ(rig.session->AddPauseClip(176, 144, 15, clip), -1);

    EXPECT_TRUE(rig.session->close());
    EXPECT_FALSE(rig.session->caster().prepared());
}

TEST(AsfCast, AHeaderWithoutAFixedPacketSizeCannotBeCast)
{
    Bytes header = usualHeader();
    // 30 bytes skip the ASF header object's own fields; the largest packet size lies 96 bytes into
    // the File Properties Object that follows.
    writeLe(header.data() + 30 + 96, 3200, 4);  // largest packet 3200, smallest 1400
    append(header, dataObjectHeader(0));
    auto fake = std::make_unique<FakeSource>();
    FakeSource* source = fake.get();
    source->bytes = header;
    CRtspWrapper session(std::move(fake), loopbackCast());
    ASSERT_TRUE(session.OpenSession({"127.0.0.1", 0, 0x8001, 554, 0, 0}));
    // The request succeeds because the stream's header has not been read yet; the same request
    // after ReceiveStart is answered -4.
    ASSERT_EQ(session.RequestCast(0, 4), 0);
    source->releaseAll();
    // The reception itself succeeds: a cast that cannot start does not stop the session from
    // receiving.
    ASSERT_TRUE(session.ReceiveStart(nullptr, nullptr, nullptr));
    EXPECT_EQ(session.GetState() & kStateCasting, 0u);
    EXPECT_FALSE(session.caster().requested()) << "a failed start clears the request";
    EXPECT_EQ(session.GetCastPort(), 0);
    EXPECT_EQ(session.RequestCast(0, 4), -4);
    EXPECT_TRUE(session.close());
}

// The end of a reception (a reconnect) ends the writing but not the pause:
// the cast that starts with the next reception is still paused, as the
// panel's pause button says, until the pause is switched off.
TEST(AsfCast, APausedCastStaysPausedAcrossTheEndOfAReception)
{
    camsim::asf::StreamOptions options;
    options.durationMs = 2000;
    CastRig rig(options);
    ASSERT_TRUE(rig.start()) << rig.session->LastError();
    rig.session->SetCastPause(true);
    ASSERT_TRUE(rig.session->caster().paused());

    rig.session->ReceiveStop();
    EXPECT_EQ(rig.session->GetState() & kStateCasting, 0u);
    EXPECT_TRUE(rig.session->caster().paused()) << "the end of the writing keeps the pause";

    // Both counters go back to zero so that the source serves the same header again from its first
    // byte, as a new connection would.
    rig.source->served = 0;
    rig.source->released = 0;
    rig.source->release(rig.stream.header.size());
    ASSERT_TRUE(rig.session->ReceiveStart(nullptr, nullptr, nullptr));
    EXPECT_EQ(rig.session->GetState() & kStateCasting, kStateCasting) << "restarted with the reception";
    // The test has not called SetCastPause again since the restart, so the pause seen here is the
    // one set before ReceiveStop.
    EXPECT_TRUE(rig.session->caster().paused());

    rig.session->SetCastPause(false);
    EXPECT_FALSE(rig.session->caster().paused());
    rig.session->ReceiveStop();
    EXPECT_TRUE(rig.session->close());
}

}  // namespace
}  // namespace asftest

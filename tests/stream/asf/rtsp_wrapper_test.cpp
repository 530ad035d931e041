// The session over a stream source serving the simulator's ASF stream:
// the header read, the samples against the encoded frames and audio
// objects, the faults the stream can carry, and the result codes.

#include "asf_test_support.h"
#include "stream/asf/rtsp_wrapper.h"

#include <gtest/gtest.h>

namespace asftest {
namespace {

using namespace stream::asf;
using std::chrono::milliseconds;

// One sample as the session handed it out. The bytes are a copy, since `takeAll` reads each sample
// into the same buffer and the next take overwrites it.
struct Delivered {
    AsfSample record;
    Bytes bytes;
};

// Drives a session over a `FakeSource` on the test's own thread, so nothing arrives unless the
// test releases it. The usual path is `start` with the header's size, then `run`, after which
// `video` and `audio` hold the samples in the order taken, ready for `expectSamples`.
struct Rig {
    // Not owned: the session receives the `unique_ptr`, and this pointer stays behind so that a
    // test can release bytes, force failures and read the call counters.
    FakeSource* source = nullptr;
    std::unique_ptr<CRtspWrapper> session;
    std::vector<Delivered> video, audio;

    explicit Rig(Bytes bytes, SessionOptions options = {})
    {
        auto fake = std::make_unique<FakeSource>();
        // Taken before the move below, which leaves `fake` null.
        source = fake.get();
        source->bytes = std::move(bytes);
        session = std::make_unique<CRtspWrapper>(std::move(fake), std::move(options));
    }

    bool start(std::size_t released, AsfStreamInfo* audioInfo = nullptr, AsfStreamInfo* videoInfo = nullptr,
               std::uint32_t* packets = nullptr)
    {
        // The bytes must be released before `ReceiveStart`, which reads the header before it
        // returns. With too few of them it would wait on this thread, where nobody could release
        // more, until its limit ends the start as failed.
        source->release(released);
        return session->OpenSession({"127.0.0.1", 0, 0x8001, 554, 0, 0}) &&
               session->ReceiveStart(audioInfo, videoInfo, packets);
    }

    // Takes every sample ready; with `partial` also the last one once whole.
    void takeAll(bool partial = false)
    {
        // The counts are not used. The loops below take until nothing is left, which also reaches
        // a last sample that only `partial` makes available.
        std::uint32_t audioReady = 0, videoReady = 0;
        session->Pump(audioReady, videoReady);
        Bytes buffer(kMaxSampleSize);
        for (;;) {
            // Declared inside the loop so that each take begins with a fresh record. The end test
            // below relies on fields left at their defaults.
            AsfSample s;
            const std::uint32_t size = session->TakeVideoSample(buffer, s, partial);
            // Size 0 alone does not mean the queue is empty, because a damaged sample also has no
            // bytes. Only a record with nothing filled in ends the loop. The first picture may
            // well have number 0 and time 0, but then it has a size or is marked damaged.
            if (size == 0 && s.objectNumber == 0 && s.presentationMs == 0 && !s.damaged)
                break;
            video.push_back({s, Bytes(buffer.begin(), buffer.begin() + size)});
        }
        for (;;) {
            AsfSample s;
            const std::uint32_t size = session->TakeAudioSample(buffer, s, partial);
            if (size == 0 && s.objectNumber == 0 && s.presentationMs == 0 && !s.damaged)
                break;
            audio.push_back({s, Bytes(buffer.begin(), buffer.begin() + size)});
        }
    }

    // Releases the stream a few packets at a time, taking as it goes.
    void run(std::size_t packetsPerStep = 4)
    {
        // `start` has already released the header, so each step adds whole packets, and `release`
        // cuts the last step to what remains. Taking after every step keeps the session's sample
        // queues from filling up.
        while (source->released < source->bytes.size()) {
            source->release(packetsPerStep * kPacketSize);
            takeAll();
        }
        // An object is normally handed out once the next one of its stream begins. The last of
        // each kind has no successor, so it comes only with `partial` set.
        takeAll(true);
    }
};

// The samples must be the stream's objects, in order, with their times
// less the preroll; `damaged` lists the objects expected damaged.
void expectSamples(const std::vector<Delivered>& got, const std::vector<camsim::asf::MediaObject>& sent,
                   std::uint32_t preroll, bool video, const std::vector<std::size_t>& damaged = {})
{
    // The indexing below needs equal counts. A failure here leaves only this helper, and the
    // calling test goes on.
    ASSERT_EQ(got.size(), sent.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << (video ? "picture " : "audio object ") << i);
        const AsfSample& r = got[i].record;
        // Object numbers are one byte wide in these packets and wrap after 255: the object at
        // index 300 carries 300 & 0xFF = 44.
        EXPECT_EQ(r.objectNumber, i & 0xFF);
        EXPECT_EQ(r.presentationMs, sent[i].timeMs - preroll);
        // A damaged object is not left out of the delivery. It keeps its place, number and time,
        // which is why those are checked before this point, but has size 0. Its key flag and end
        // time are not compared.
        const bool expectDamaged = std::find(damaged.begin(), damaged.end(), i) != damaged.end();
        EXPECT_EQ(r.damaged, expectDamaged);
        if (expectDamaged) {
            EXPECT_EQ(r.size, 0u);
            continue;
        }
        EXPECT_EQ(r.size, sent[i].bytes.size());
        EXPECT_EQ(got[i].bytes, sent[i].bytes);
        if (video)
            EXPECT_EQ(r.keyFrame, sent[i].key);
        // A sample ends where the next one begins, so the last has nothing to compare with.
        // Pictures more than 1000 ms apart are left out because the session then uses the average
        // frame gap instead: with a jump of 1500 ms the end is 66 ms after the start, not 1500.
        // Audio has no such exception here.
        if (i + 1 < sent.size() && (!video || sent[i + 1].timeMs - sent[i].timeMs <= 1000))
            EXPECT_EQ(r.endMs, sent[i + 1].timeMs - preroll);
    }
}

TEST(AsfSession, SamplesAreTheEncodedFramesAndAudioObjects)
{
    struct Case {
        const char* what;
        camsim::asf::StreamOptions options;
    };
    // Lets each table row state only what differs from a 4-second default stream. The duration is
    // set before `change` runs, so a row could still override it.
    auto with = [](auto change) {
        camsim::asf::StreamOptions o;
        o.durationMs = 4000;
        change(o);
        return o;
    };
    const Case cases[] = {
        {"QCIF at 15 with 128-byte audio", with([](auto&) {})},
        {"CIF at 7.5 with 256-byte audio",
         with([](auto& o) { o.width = 352; o.height = 288; o.halfRate = true; o.audioObjectBytes = 256; })},
        {"video only", with([](auto& o) { o.audio = false; })},
        {"audio only", with([](auto& o) { o.video = false; })},
        {"preroll 0", with([](auto& o) { o.prerollMs = 0; })},
        {"filled header extension", with([](auto& o) { o.filledHeaderExtension = true; })},
        {"header over 1998 bytes", with([](auto& o) { o.bigHeader = true; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto s = simulatedStream(c.options);
        Rig rig(s.bytes());
        AsfStreamInfo audio, video;
        std::uint32_t packets = 0;
        // Only the header is released, so the start has to succeed before a single packet has
        // come. The packet count checked next is therefore the one declared in the data object's
        // head, not a count of arrivals.
        ASSERT_TRUE(rig.start(s.header.size(), &audio, &video, &packets));
        EXPECT_EQ(packets, s.packets.size());
        EXPECT_EQ(rig.session->GetState(), kStateOpened | kStateReceiving);
        const AsfHeaderInfo& info = rig.session->headerInfo();
        // A stream left out of the options must show up as absent in both places: `kNoStream` in
        // the header info, and type `Other` in the stream info the caller passed in.
        EXPECT_EQ(info.videoStream, c.options.video ? 1 : kNoStream);
        EXPECT_EQ(info.audioStream, c.options.audio ? 2 : kNoStream);
        EXPECT_EQ(video.type, c.options.video ? StreamType::Video : StreamType::Other);
        EXPECT_EQ(audio.type, c.options.audio ? StreamType::Audio : StreamType::Other);
        if (c.options.video) {
            EXPECT_EQ(info.encodedWidth, static_cast<std::uint32_t>(c.options.width));
            // The codec data (the VOL) closes the bitmap-info header.
            const Bytes& vol = s.video.codecData;
            // Must hold before the next line, which steps back `vol.size()` bytes from the end of
            // `typeData`.
            ASSERT_GE(video.typeData.size(), vol.size());
            EXPECT_TRUE(std::equal(vol.begin(), vol.end(), video.typeData.end() - static_cast<std::ptrdiff_t>(vol.size())));
        }
        rig.run();
        expectSamples(rig.video, s.videoFrames, s.prerollMs, true);
        expectSamples(rig.audio, s.audioObjects, s.prerollMs, false);
        // Each packet is parsed once, although the releases were spread over many pumps.
        EXPECT_EQ(rig.session->totalPacketsParsed(), s.packets.size());
    }
}

// Each case puts one fault into the stream and names the pictures it may cost. All other pictures,
// and the whole audio stream, must come through unchanged.
TEST(AsfSession, FaultsInTheStreamDamageOnlyWhatTheyTouch)
{
    struct Case {
        const char* what;
        camsim::asf::StreamOptions options;
        std::vector<std::size_t> damagedFrames;
    };
    auto with = [](auto change) {
        camsim::asf::StreamOptions o;
        o.durationMs = 3000;
        change(o);
        return o;
    };
    // A lost start costs the picture it belonged to. A jump in time costs the picture before it,
    // since that one's end can no longer be told from its successor. A packet of an undeclared
    // stream costs nothing, hence the empty list.
    const Case cases[] = {
        {"the start of picture 10 lost", with([](auto& o) { o.lostFrameStart = 10; }), {10}},
        {"a jump of 1500 ms after picture 20", with([](auto& o) { o.jumpAfterFrame = 20; }), {20}},
        {"a packet of an undeclared stream", with([](auto& o) { o.foreignStreamPacket = 5; }), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto s = simulatedStream(c.options);
        Rig rig(s.bytes());
        ASSERT_TRUE(rig.start(s.header.size()));
        rig.run();
        expectSamples(rig.video, s.videoFrames, s.prerollMs, true, c.damagedFrames);
        expectSamples(rig.audio, s.audioObjects, s.prerollMs, false);
    }
    // The jump: the picture before it lasts the default (averaged) frame gap.
    const auto s = simulatedStream(with([](auto& o) { o.jumpAfterFrame = 20; }));
    // The stream is run again because `expectSamples` skips the end time of a damaged picture, and
    // picture 20 is one.
    Rig rig(s.bytes());
    ASSERT_TRUE(rig.start(s.header.size()));
    rig.run();
    // Picture 21 must be there too, as it is the far side of the jump that gives picture 20 its
    // end.
    ASSERT_GT(rig.video.size(), 21u);
    // At 15 pictures a second the gap is 1000 / 15 = 66.7 ms, which whole milliseconds cut to 66.
    EXPECT_EQ(rig.video[20].record.endMs - rig.video[20].record.presentationMs, 66u) << "the averaged gap";
}

TEST(AsfSession, APacketWithABadLengthIsSkippedWhole)
{
    camsim::asf::StreamOptions o;
    o.durationMs = 3000;
    o.badLengthPacket = 12;
    const auto s = simulatedStream(o);
    Rig rig(s.bytes());
    ASSERT_TRUE(rig.start(s.header.size()));
    rig.run();
    // Every object that had a payload in packet 12 is damaged or gone; all
    // others arrive whole.
    std::size_t whole = 0, damaged = 0;
    // The object number serves directly as index into `videoFrames`. That works only while the
    // stream has at most 256 pictures; 3 seconds at 15 a second give about 45. A much longer
    // stream would wrap the number and compare the wrong pictures.
    for (const Delivered& d : rig.video) {
        if (d.record.damaged) {
            ++damaged;
            continue;
        }
        ++whole;
        EXPECT_EQ(d.bytes, s.videoFrames[d.record.objectNumber].bytes);
    }
    EXPECT_GE(damaged, 1u);
    // Bounds instead of an exact list, because the pictures that share packet 12 depend on how the
    // simulator packs them. At least one must be reported damaged, and at most three may fail to
    // arrive whole: of 45 sent, 42 or more.
    EXPECT_GE(whole, s.videoFrames.size() - 3);
}

// Every way a header can fail ends in the same result: one error code, a source stopped once, and
// a session that is still open but not receiving.
TEST(AsfSession, HeadersThatDoNotArriveWholeOrBreakTheRulesGive302)
{
    // The smallest stream that starts: a header followed by a data object's head declaring no
    // packets. Each faulty input below is this one cut short or changed in one place.
    const Bytes good = [] {
        Bytes b = usualHeader();
        append(b, dataObjectHeader(0));
        return b;
    }();
    Bytes badGuid = good;
    // Inside the 16-byte id that opens the header object. XOR with 0xFF changes the byte whatever
    // its value was.
    badGuid[3] ^= 0xFF;
    Bytes badData = good;
    // The data object follows the header directly, so this hits the third byte of its id and
    // leaves the header intact.
    badData[usualHeader().size() + 2] ^= 0xFF;
    Bytes badObject = usualHeader();
    // A header object has 30 bytes before its first child, and the child's size field follows its
    // 16-byte id. Twenty is less than the 24 bytes that id and size take by themselves, so no
    // object can be that small.
    badObject[30 + 16] = 20;  // the file properties claim 20 bytes
    append(badObject, dataObjectHeader(0));
    Bytes tooBig = good;
    // The low three bytes of the header's little-endian size: 0x01 + 0xF0 * 256 + 0x0A * 65536 = 1
    // + 61440 + 655360 = 716801. That is one byte more than 512 packets of 1400 bytes.
    tooBig[16] = 0x01;  // 716801 bytes
    tooBig[17] = 0xF0;
    tooBig[18] = 0x0A;

    struct Case {
        const char* what;
        Bytes bytes;
        bool ends;  // the reception ends after these bytes (else it waits until the limit)
    };
    const Case cases[] = {
        {"ends inside the preamble", Bytes(good.begin(), good.begin() + 20), true},
        {"ends inside the header", Bytes(good.begin(), good.begin() + 300), true},
        {"ends inside the data object's head", Bytes(good.begin(), good.end() - 10), true},
        {"nothing comes within the limit", {}, false},
        {"the header stops coming", Bytes(good.begin(), good.begin() + 300), false},
        {"not a header object", badGuid, true},
        {"not a data object", badData, true},
        {"an object breaks its size", badObject, true},
        {"a header larger than the packet ring", tooBig, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SessionOptions options;
        // Short, because the cases whose reception does not end fail only when this limit runs
        // out. The options go into the session's constructor, so they are set before the rig is
        // built.
        options.headerWaitLimit = milliseconds(150);
        options.headerReadPause = milliseconds(2);
        Rig rig(c.bytes, options);
        // `ReceiveStart` blocks this thread, so the source must be in its final state before the
        // call.
        rig.source->stillReceiving = !c.ends;
        rig.source->releaseAll();
        ASSERT_TRUE(rig.session->OpenSession({}));
        const auto began = std::chrono::steady_clock::now();
        EXPECT_FALSE(rig.session->ReceiveStart(nullptr, nullptr, nullptr));
        // A generous bound, far above the 150 ms limit, so that a slow machine passes while a
        // start that hangs on does not.
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5));
        EXPECT_EQ(rig.session->LastError(), kErrorHeaderNotReceived);
        // The failed start stops the source itself. The session stays open, and the caller need
        // not call `ReceiveStop`.
        EXPECT_EQ(rig.source->stops, 1);
        EXPECT_EQ(rig.session->GetState(), kStateOpened);
        std::uint32_t a = 9, v = 9;
        EXPECT_EQ(rig.session->Pump(a, v), 0u);
    }
}

// Each block builds its own rig, so codes and call counters start afresh and the blocks can be
// read or moved independently.
TEST(AsfSession, OperationsLeaveTheirCodes)
{
    {
        Rig rig({});
        EXPECT_FALSE(rig.session->ReceiveStart(nullptr, nullptr, nullptr));
        EXPECT_EQ(rig.session->LastError(), kErrorNotOpened);
        // Clears the code left by the failed start, so that the next check shows `ReceiveStop`
        // setting it by itself.
        rig.source->code = 0;
        EXPECT_FALSE(rig.session->ReceiveStop());
        EXPECT_EQ(rig.session->LastError(), kErrorNotOpened);
        EXPECT_EQ(rig.session->BeginCapture("/nonexistent/x.asf"), -1);
        EXPECT_EQ(rig.session->GetState(), 0u);
        // The refusal came from the session: the source was not asked to start.
        EXPECT_EQ(rig.source->starts, 0);
    }
    {
        Rig rig({});
        rig.source->openResult = false;
        EXPECT_FALSE(rig.session->OpenSession({}));
        // The session leaves the code of a failed open in place and does not put one of its own
        // over it.
        EXPECT_EQ(rig.session->LastError(), 101) << "the link's code";
        EXPECT_EQ(rig.session->GetState(), 0u);
    }
    {
        Rig rig({});
        rig.source->startResult = false;
        ASSERT_TRUE(rig.session->OpenSession({}));
        EXPECT_FALSE(rig.session->ReceiveStart(nullptr, nullptr, nullptr));
        EXPECT_EQ(rig.source->stops, 1) << "a failed start is stopped";
        EXPECT_EQ(rig.session->GetState(), kStateOpened);
    }
    {
        Bytes b = usualHeader();
        append(b, dataObjectHeader(0));
        Rig rig(b);
        ASSERT_TRUE(rig.start(b.size()));
        long total = 0;
        // 3 and 7 are the fixed answers of `FakeSource`, so this shows both values being passed
        // through unchanged.
        EXPECT_EQ(rig.session->GetLossRate(total), 3);
        EXPECT_EQ(total, 7);
        // A second start stops the running reception first.
        rig.source->served = 0;
        // `served` was rewound so that the fake hands out the same header again. Without that the
        // second start would find no bytes and fail at the header limit.
        EXPECT_TRUE(rig.session->ReceiveStart(nullptr, nullptr, nullptr));
        // The single stop so far is the one made by the second start. The explicit `ReceiveStop`
        // comes after it.
        EXPECT_EQ(rig.source->stops, 1);
        EXPECT_TRUE(rig.session->ReceiveStop());
        EXPECT_EQ(rig.session->GetState(), kStateOpened);
        EXPECT_TRUE(rig.session->close());
        EXPECT_EQ(rig.session->GetState(), 0u);
        EXPECT_EQ(rig.source->closes, 1);
    }
}

TEST(AsfSession, PrerollIsTakenOnlyFromTimesNotBelowIt)
{
    Bytes b = usualHeader();  // preroll 3000
    append(b, dataObjectHeader(0));
    const std::uint32_t times[] = {2500, 3000, 3066, 3132};
    // Each packet carries one complete 20-byte picture: offset 0, object size 20. The first is a
    // key picture, and the fill byte equals the object number.
    for (std::uint32_t i = 0; i < 4; ++i)
        append(b, packet({{1, i == 0, i, 0, 20, times[i], Bytes(20, static_cast<std::uint8_t>(i))}}));
    Rig rig(b);
    ASSERT_TRUE(rig.start(b.size()));
    // The fourth picture has no successor, so without `true` only three would come out.
    rig.takeAll(true);
    ASSERT_EQ(rig.video.size(), 4u);
    // Left as it is, because it lies below the preroll: 2500 - 3000 in 32 unsigned bits would give
    // 4294966796. The later times lose the preroll, 3000 becoming 0 and 3066 becoming 66.
    EXPECT_EQ(rig.video[0].record.presentationMs, 2500u);
    EXPECT_EQ(rig.video[1].record.presentationMs, 0u);
    EXPECT_EQ(rig.video[2].record.presentationMs, 66u);
    EXPECT_TRUE(rig.video[0].record.damaged) << "2500 is followed by 0";
}

// Keeps only what the test compares: the intervals in order, and each sample's stream number with
// its video flag.
class RecordingCast : public AsfCastSink {
public:
    std::vector<std::uint32_t> intervals;
    std::vector<std::pair<int, bool>> samples;
    void setFrameInterval(std::uint32_t ms) override { intervals.push_back(ms); }
    void writeSample(int streamNumber, const AsfSample&, std::span<const std::uint8_t>, bool video) override
    {
        samples.emplace_back(streamNumber, video);
    }
};

TEST(AsfSession, TheCastGetsTheFrameIntervalAndEverySample)
{
    camsim::asf::StreamOptions o;
    o.durationMs = 2000;
    const auto s = simulatedStream(o);
    Rig rig(s.bytes());
    RecordingCast cast;
    // Set before the start, so that the cast misses neither the first interval nor the first
    // sample.
    rig.session->setCastSink(&cast);
    ASSERT_TRUE(rig.start(s.header.size()));
    // 80 ms is the duration in use until picture times have been measured. After the run it has
    // become the stream's own 66.
    EXPECT_EQ(rig.session->defaultVideoDurationMs(), 80u);
    rig.run();
    ASSERT_FALSE(cast.intervals.empty());
    // The first interval reported is already the measured one. The provisional 80 does not reach
    // the cast.
    EXPECT_EQ(cast.intervals.front(), 66u);
    EXPECT_EQ(rig.session->defaultVideoDurationMs(), 66u);
    // The rig took everything the session delivered, so equal totals mean that no sample was left
    // out or written twice. The two counts below also tie each kind to its stream number.
    EXPECT_EQ(cast.samples.size(), rig.video.size() + rig.audio.size());
    EXPECT_EQ(std::count(cast.samples.begin(), cast.samples.end(), std::make_pair(1, true)),
              static_cast<long>(rig.video.size()));
    EXPECT_EQ(std::count(cast.samples.begin(), cast.samples.end(), std::make_pair(2, false)),
              static_cast<long>(rig.audio.size()));

    // The live form of the header: unbounded, broadcast.
    const Bytes live = rig.session->LiveHeader();
    // 1998 bytes of header object plus the 50-byte head of the data object. The two size fields,
    // each 16 bytes into its object, are checked against these numbers below.
    ASSERT_EQ(live.size(), 2048u);
    EXPECT_EQ(readU64(live.data() + 16), 1998u);
    // The file properties come first in the header object, right after its 30 leading bytes.
    const std::uint8_t* file = live.data() + 30;
    // The field is 64 bits wide, but only its low half is filled with ones. The data object's own
    // packet count, checked last, uses the same value.
    EXPECT_EQ(readU64(file + kFilePacketCountAt), 0xFFFFFFFFu);
    EXPECT_EQ(readU64(file + kFilePlayDurationAt), 0u);
    EXPECT_EQ(readU64(file + kFileSendDurationAt), 0u);
    EXPECT_EQ(readU32(file + kFileFlagsAt), 1u);
    EXPECT_EQ(readU64(live.data() + 1998 + 16), 50u);
    EXPECT_EQ(readU64(live.data() + 1998 + 40), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace asftest

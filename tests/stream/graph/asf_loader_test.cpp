// The ASF stream loader: its format blocks, its result codes and log lines
// over a scripted session, PrepareBuffer's stop and time-out on a clock the
// test turns, and the loader over the real session fed with the
// simulator's ASF stream.

#include "stream/asf/asf_loader.h"
#include "stream/asf/asf_loader_formats.h"
#include "stream/asf/rtsp_wrapper.h"

#include "asf_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <mutex>
#include <unistd.h>

namespace {

using namespace stream::asf;
namespace sg = stream::graph;
using asftest::Bytes;

// The defaulted equality compares the level as well as the text, so an expected line matches only
// when it was logged at exactly that level. The same text at 100 instead of 200 fails the test.
struct LogLine {
    int level;
    std::string text;
    bool operator==(const LogLine&) const = default;
};

struct Recorder {
    std::mutex lock;
    std::vector<LogLine> lines;
    // The returned function keeps a pointer to this recorder, so the recorder must outlive each
    // loader that logs into it. The tests declare it before the loader for that reason, because
    // locals are destroyed in reverse order. The lock lets lines arrive from a thread other than
    // the test's.
    sg::LogSink sink()
    {
        return [this](int level, std::string_view text) {
            std::lock_guard g(lock);
            lines.push_back({level, std::string(text)});
        };
    }
    // Looks for one exact line anywhere in the log. Neither order nor repetition is checked, and
    // unexpected extra lines do not fail a case.
    bool has(const LogLine& line)
    {
        std::lock_guard g(lock);
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    std::string dump()
    {
        std::string out;
        for (const auto& l : lines)
            out += std::to_string(l.level) + " " + l.text + "\n";
        return out;
    }
};

// --- format blocks -----------------------------------------------------------

Bytes videoTypeData(std::uint32_t headerSize, std::size_t bodyBytes)
{
    // Builds an 11-byte prefix (4 + 4 + 1 + 2 bytes) and then a body that begins with its own
    // 4-byte header size. For a body of 4 bytes or more the result has 11 + bodyBytes bytes: a
    // body of 40 gives 51, the TypeSpecLen the log lines show. The size written and the bytes
    // present are separate arguments, so a case can make them disagree.
    Bytes d;
    asftest::putLe(d, 176, 4);
    asftest::putLe(d, 144, 4);
    d.push_back(0);
    // The 2-byte copy keeps only the low half of the size, so 0xFFFFFFF0 becomes 0xFFF0 here while
    // the 4-byte copy at offset 11 holds the full value.
    asftest::putLe(d, static_cast<std::uint16_t>(headerSize), 2);
    asftest::putLe(d, headerSize, 4);
    // Each filler byte holds its own offset in the body, so a copy that starts at the wrong place
    // or is shifted by one byte shows up in the comparison.
    for (std::size_t i = 4; i < bodyBytes; ++i)
        d.push_back(static_cast<std::uint8_t>(i));
    return d;
}

// The fixed part is 18 bytes (2 + 2 + 4 + 4 + 2 + 2 + 2), and its last two bytes, at offset 16,
// state how many extra bytes follow. The stated count and the bytes really appended are
// independent, so waveTypeData(3, 2) claims 21 bytes but holds 20.
Bytes waveTypeData(std::uint16_t extra, std::size_t extraPresent)
{
    Bytes d;
    asftest::putLe(d, 0x45, 2);
    asftest::putLe(d, 1, 2);
    asftest::putLe(d, 8000, 4);
    asftest::putLe(d, 4000, 4);
    asftest::putLe(d, 1, 2);
    asftest::putLe(d, 4, 2);
    asftest::putLe(d, extra, 2);
    d.resize(d.size() + extraPresent, 0xAB);
    return d;
}

// A usable block is 48 zero bytes followed by the header taken from offset 11 of the data, so its
// size is 48 + headerSize: 88 for 40 and 107 for 59. An unusable input gives an empty block and no
// log line, which is how the loader learns that the stream is absent.
TEST(LoaderFormatBlocks, VideoBlockKeepsHeaderAndCodecDataOrCountsStreamAbsent)
{
    struct Case {
        const char* name;
        Bytes data;
        std::size_t blockSize;  // 0: absent
        const char* line;
    };
    // The refused sizes sit on the edges: 39 is one below the minimum, and 60 is one more than the
    // 59 body bytes present. For 0xFFFFFFF0 a 32-bit sum with 48 would wrap round to 32, so the
    // range check has to come before the addition. Twelve bytes hold the 11-byte prefix but just
    // one byte of the 4-byte header size.
    const Case cases[] = {
        {"plain 40-byte header", videoTypeData(40, 40), 88, "V:TypeSpecLen 51, Alloc Size 88 = 88 + ( 40 - 40 )"},
        {"header with 19 codec bytes", videoTypeData(59, 59), 107,
         "V:TypeSpecLen 70, Alloc Size 107 = 88 + ( 59 - 40 )"},
        {"trailing bytes past the header are left", videoTypeData(40, 60), 88,
         "V:TypeSpecLen 71, Alloc Size 88 = 88 + ( 40 - 40 )"},
        {"header size below 40", videoTypeData(39, 60), 0, nullptr},
        {"header size 0", videoTypeData(0, 60), 0, nullptr},
        {"header size past the data", videoTypeData(60, 59), 0, nullptr},
        {"header size near 4 GiB", videoTypeData(0xFFFFFFF0u, 60), 0, nullptr},
        {"data shorter than its prefix", Bytes(12, 0), 0, nullptr},
        {"no data", Bytes{}, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines;
        const auto block = buildVideoFormatBlock(c.data, [&](std::string_view l) { lines.emplace_back(l); });
        // This has to be a fatal check, because the comparisons below step 48 bytes into the block
        // and would run past the end of a shorter one.
        ASSERT_EQ(block.size(), c.blockSize);
        // The absent cases carry a null line, so they must leave the loop before it is turned into
        // a string.
        if (c.blockSize == 0) {
            EXPECT_TRUE(lines.empty());
            continue;
        }
        ASSERT_EQ(lines, std::vector<std::string>{c.line});
        EXPECT_TRUE(std::all_of(block.begin(), block.begin() + 48, [](std::uint8_t b) { return b == 0; }));
        // The comparison runs over the length of the block, not of the data. With a 60-byte body
        // and a 40-byte header, the 20 bytes left over are therefore not looked at.
        EXPECT_TRUE(std::equal(block.begin() + 48, block.end(), c.data.begin() + 11));
    }
}

// The whole input is the block when 18 plus the stated extra count fits into it. Two extra bytes
// give 20 bytes in and 20 out, while a count of 3 with 2 bytes present needs 21 of 20 and yields
// nothing. As with video, a refusal is silent.
TEST(LoaderFormatBlocks, AudioBlockCopiesWaveFormatOrCountsStreamAbsent)
{
    struct Case {
        const char* name;
        Bytes data;
        bool present;
    };
    const Case cases[] = {
        {"no extra bytes", waveTypeData(0, 0), true},
        {"two extra bytes", waveTypeData(2, 2), true},
        {"extra size past the block", waveTypeData(3, 2), false},
        {"extra size 0xFFFF", waveTypeData(0xFFFF, 4), false},
        {"shorter than a wave format", Bytes(16, 1), false},
        {"no data", Bytes{}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines;
        const auto block = buildAudioFormatBlock(c.data, [&](std::string_view l) { lines.emplace_back(l); });
        if (!c.present) {
            EXPECT_TRUE(block.empty());
            EXPECT_TRUE(lines.empty());
            continue;
        }
        EXPECT_EQ(block, c.data);
        const std::string want =
            "A:TypeSpecLen " + std::to_string(c.data.size()) + ", Alloc Size " + std::to_string(c.data.size());
        EXPECT_EQ(lines, std::vector<std::string>{want});
    }
}

// --- a scripted session ------------------------------------------------------

struct Script {
    // The defaults describe a session in which every step succeeds and both streams are usable, so
    // a case sets only what it is about. The script lives outside the session because the loader
    // creates and destroys the session itself, and the test still has to read the record
    // afterwards.
    bool openOk = true;
    bool startOk = true;
    bool stopOk = true;
    // The session reports this number whenever it is asked. Setting openOk, startOk or stopOk to
    // false does not change it, so a case that expects a particular error sets both.
    int lastError = 0;
    Bytes videoData = videoTypeData(40, 40);
    Bytes audioData = waveTypeData(0, 0);
    int beginCapture = 0;
    int finishCapture = 0;
    int requestCast = 0;
    int finishCast = 0;
    bool replyAccepted = true;
    int castPort = 0;
    // The session updates these bits as its calls come in, and the loader reads them back through
    // GetState. A case can also preset a bit to place the loader in the middle of a capture or a
    // cast.
    unsigned state = kStateOpened;
    // Pump results, one per call; the last repeats.
    std::vector<std::array<std::uint32_t, 3>> pumps{{0, 0, 0}};
    std::size_t pumpCalls = 0;
    // Video and audio takes draw from this one list in the order of the calls, and an empty list
    // gives size 0. An entry larger than the caller's buffer is what makes the scripted take set
    // the damaged mark.
    std::vector<std::uint32_t> takeSizes;  // per take; 0 damaged
    // Calls are kept in order, so a test can check the last one, or prove that a call was not
    // forwarded because an earlier one is still last.
    std::vector<std::string> calls;
};

// Holds only a reference to the script, so the script must outlive the loader that owns this
// session. What one session changed, such as state bits or used-up pump results, remains for the
// next session made from the same script.
class ScriptedSession : public AsfLoaderSession {
public:
    explicit ScriptedSession(Script& s) : s_(s) {}
    bool OpenSession(const SessionEndpoints& e) override
    {
        s_.calls.push_back("open " + e.serverAddress);
        return s_.openOk;
    }
    bool close() override
    {
        s_.calls.push_back("close");
        return true;
    }
    // On failure it returns before it touches the stream infos or the receiving bit, so the loader
    // sees a session that is open but not started. On success the type data goes out unchecked,
    // and judging it is left to the loader's format block builders.
    bool ReceiveStart(AsfStreamInfo* audio, AsfStreamInfo* video, std::uint32_t* total) override
    {
        s_.calls.push_back("receiveStart");
        if (!s_.startOk)
            return false;
        video->typeData = s_.videoData;
        audio->typeData = s_.audioData;
        *total = 42;
        s_.state |= kStateReceiving;
        return true;
    }
    bool ReceiveStop() override
    {
        s_.calls.push_back("receiveStop");
        // The receiving bit goes away even when the stop is scripted to fail, so a failed stop
        // still leaves the session not receiving.
        s_.state &= ~kStateReceiving;
        return s_.stopOk;
    }
    std::uint32_t Pump(std::uint32_t& audio, std::uint32_t& video) override
    {
        // The index is held at the last entry: with three entries, the calls read 0, 1, 2, 2 and
        // so on. The list must not be empty, because size() - 1 would then wrap to a huge number
        // and the index would be out of range.
        const auto& p = s_.pumps[std::min(s_.pumpCalls++, s_.pumps.size() - 1)];
        audio = p[1];
        video = p[2];
        return p[0];
    }
    // Fills in only the sample's description and does not write into the destination. A test can
    // therefore tell whether the loader itself touched the buffer.
    std::uint32_t take(std::span<std::uint8_t> d, AsfSample& r)
    {
        const std::uint32_t size = s_.takeSizes.empty() ? 0 : s_.takeSizes.front();
        if (!s_.takeSizes.empty())
            s_.takeSizes.erase(s_.takeSizes.begin());
        r = {};
        r.presentationMs = 100;
        r.endMs = 180;
        r.keyFrame = true;
        // An entry that does not fit returns 0 with the damaged mark set, while a scripted 0
        // returns 0 without the mark. The times and the key frame flag are filled in either way.
        if (size > d.size()) {
            r.damaged = true;
            return 0;
        }
        r.size = size;
        return size;
    }
    std::uint32_t TakeVideoSample(std::span<std::uint8_t> d, AsfSample& r) override { return take(d, r); }
    std::uint32_t TakeAudioSample(std::span<std::uint8_t> d, AsfSample& r) override { return take(d, r); }
    int BeginCapture(const std::string& p) override
    {
        s_.calls.push_back("beginCapture " + p);
        // Only a begin that answers 0 sets the capturing bit, so after a scripted failure the
        // loader does not find a capture running.
        if (s_.beginCapture == 0)
            s_.state |= kStateCapturing;
        return s_.beginCapture;
    }
    int FinishCapture() override
    {
        s_.calls.push_back("finishCapture");
        s_.state &= ~kStateCapturing;
        return s_.finishCapture;
    }
    int RequestCast(int port, int max) override
    {
        s_.calls.push_back("requestCast " + std::to_string(port) + " " + std::to_string(max));
        return s_.requestCast;
    }
    int FinishCast() override
    {
        s_.calls.push_back("finishCast");
        return s_.finishCast;
    }
    void SetCastPause(bool on) override { s_.calls.push_back(on ? "pause on" : "pause off"); }
    int AddPauseClip(int, int, int, std::span<const std::uint8_t>) override
    {
        s_.calls.push_back("clip");
        return 0;
    }
    int GetLossRate(long& lost) const override
    {
        // These fixed values, 9 lost and rate 4, come back in the loader's line for an empty
        // sample as PacketLossTotal=9 Rate=4.
        lost = 9;
        return 4;
    }
    unsigned GetState() const override { return s_.state; }
    int LastError() const override { return s_.lastError; }
    bool SendCaptureTriggerReply(int code) override
    {
        s_.calls.push_back("reply " + std::to_string(code));
        return s_.replyAccepted;
    }
    int GetCastPort() const override { return s_.castPort; }

private:
    Script& s_;
};

// A clock the loader's sleeps move on.
struct TurnedClock {
    // Time starts at the clock's zero and moves only when the loader sleeps, so a wait of seconds
    // takes no real time and the number of sleeps is exact.
    std::chrono::steady_clock::time_point t{};
    int sleeps = 0;
    // Runs after the time and the count have moved, so a hook that looks at the count already sees
    // the sleep it is called from. It lets a test act in the middle of a wait without a second
    // thread.
    std::function<void()> onSleep;
    // The options refer to this clock and to the script by address, so both must be declared
    // before the loader and outlive it. Each makeSession call builds a new session over the same
    // script.
    LoaderOptions options(Script& s)
    {
        LoaderOptions o;
        o.makeSession = [&s] { return std::make_unique<ScriptedSession>(s); };
        o.now = [this] { return t; };
        o.sleep = [this](std::chrono::milliseconds d) {
            t += d;
            ++sleeps;
            if (onSleep)
                onSleep();
        };
        return o;
    }
};

// The last three numbers appear in this order in the OpenRTP log line, after the address. The two
// zeros do not appear there.
sg::ServerEndpoints endpoints()
{
    return {"127.0.0.1", 0, 0, 554, 6970, 6972};
}

// Each case runs one action on a fresh loader and checks its code and its lines. The loader maps
// failures to its own codes, 210 for the open, 211 for the start and 203 for no usable stream. A
// failing stop instead passes the session's error through, as 305 shows.
TEST(LoaderCodes, OpenStartStopCloseGiveTheirCodesAndLines)
{
    struct Case {
        const char* name;
        std::function<void(Script&)> setup;
        std::function<int(CAsfLoader&)> act;
        int result;
        std::vector<LogLine> lines;  // must all appear
    };
    const auto open = [](CAsfLoader& l) { return l.OpenRTP(endpoints()); };
    // Opens first and ignores the result of that, so the code returned is the start's own. The
    // stop cases reuse it to get a started loader.
    const auto start = [](CAsfLoader& l) {
        l.OpenRTP(endpoints());
        return l.StartRTP();
    };
    // A failed open must also close and delete the session, which the two level 300 lines prove. A
    // start without a session still gives 211, but its line shows error 0 because there is no
    // session to ask. Stopping a loader that was opened but not started returns 1.
    const Case cases[] = {
        {"open succeeds", [](Script&) {}, open, 0,
         {{100, "CAsfLoader::OpenRTP(127.0.0.1,554,6970,6972 ) {"},
          {200, "CAsfLoader::CleanUp {"},
          {200, "CAsfLoader::OpenRTP new CRtspWrapper"},
          {100, "} CAsfLoader::OpenRTP() ASFL_OK"}}},
        {"open fails", [](Script& s) { s.openOk = false; }, open, 210,
         {{300, "CAsfLoader::CloseRTP CRtspWrapper::close"},
          {300, "CAsfLoader::CloseRTP delete CRtspWrapper"},
          {100, "} CAsfLoader::OpenRTP() Open error 210"}}},
        {"start succeeds with both streams", [](Script&) {}, start, 0,
         {{100, "CAsfLoader::StartRTP {"},
          {200, "CAsfLoader::StartRTP CRtspWrapper::ReceiveStart OK"},
          {200, "V:TypeSpecLen 51, Alloc Size 88 = 88 + ( 40 - 40 )"},
          {200, "A:TypeSpecLen 18, Alloc Size 18"},
          {100, "} CAsfLoader::StartRTP 0"}}},
        {"start fails", [](Script& s) { s.startOk = false; s.lastError = 302; }, start, 211,
         {{0, "!!! CAsfLoader::StartRTP CRtspWrapper::ReceiveStart error = 302"},
          {100, "} CAsfLoader::StartRTP 211"}}},
        {"start with neither stream usable",
         [](Script& s) {
             // The 40 body bytes would be enough, but a header size of 30 is below the minimum of
             // 40. Together with the empty audio data, this leaves neither stream usable.
             s.videoData = videoTypeData(30, 40);
             s.audioData = {};
         },
         start, 203, {{100, "} CAsfLoader::StartRTP 203"}}},
        {"start with only audio", [](Script& s) { s.videoData = {}; }, start, 0, {}},
        {"start without a session", [](Script&) {}, [](CAsfLoader& l) { return l.StartRTP(); }, 211,
         {{0, "!!! CAsfLoader::StartRTP CRtspWrapper::ReceiveStart error = 0"}}},
        {"stop when started", [](Script&) {},
         [&](CAsfLoader& l) {
             start(l);
             return l.StopRTP();
         },
         0,
         {{100, "CAsfLoader::StopRTP  {"},
          {200, "CAsfLoader::StopRTP  CRtspWrapper::ReceiveStop() ErrorCode = 0"},
          {100, "} CAsfLoader::StopRTP"}}},
        {"stop fails", [](Script& s) { s.stopOk = false; s.lastError = 305; },
         [&](CAsfLoader& l) {
             start(l);
             return l.StopRTP();
         },
         305, {{200, "CAsfLoader::StopRTP  CRtspWrapper::ReceiveStop() ErrorCode = 305"}}},
        {"stop when not started", [](Script&) {}, [&](CAsfLoader& l) { open(l); return l.StopRTP(); }, 1, {}},
        {"close", [](Script&) {}, [&](CAsfLoader& l) { open(l); return l.CloseRTP(); }, 0,
         {{300, "CAsfLoader::CloseRTP CRtspWrapper::close"}, {300, "CAsfLoader::CloseRTP delete CRtspWrapper"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Script script;
        c.setup(script);
        TurnedClock clock;
        Recorder rec;
        {
            // The loader lives in a scope of its own so that its destructor has run, and has
            // logged, before the check after the scope reads the recorder.
            CAsfLoader loader(rec.sink(), clock.options(script));
            EXPECT_EQ(c.act(loader), c.result);
            for (const auto& line : c.lines)
                EXPECT_TRUE(rec.has(line)) << line.level << " " << line.text << "\n" << rec.dump();
        }
        EXPECT_TRUE(rec.has({200, "} CAsfLoader::CleanUp"}));
    }
}

// Shows how the session's results become the loader's codes: -2 from a capture begin gives 201,
// while -1 from a begin or a finish gives 299. A refused cast request gives 233 and a failing cast
// finish gives 234. The log line keeps the session's own number.
TEST(LoaderCodes, CaptureAndCastForwardWithTheirCodes)
{
    struct Case {
        const char* name;
        std::function<void(Script&)> setup;
        // Only the case with a capture path before the start leaves this false. The loader then
        // finishes instead of beginning, because the session is not receiving.
        bool start;
        std::function<int(CAsfLoader&)> act;
        int result;
        std::vector<LogLine> lines;
        // Empty means the last call is not checked. Where it is "receiveStart", it proves that the
        // action under test did not reach the session, as when a capture is already running or a
        // pause is asked for while nothing is cast.
        std::string lastCall;
    };
    const auto begin = [](CAsfLoader& l) { return l.Capture(std::string("/tmp/x.asf")); };
    const auto finish = [](CAsfLoader& l) { return l.Capture(std::nullopt); };
    // Cast takes the clients first and the port second, but the session and the log line have the
    // port first: Cast(5, 8080) becomes "requestCast 8080 5". A client count of 0 or -1 means
    // finishing the cast.
    const Case cases[] = {
        {"capture begins", [](Script&) {}, true, begin, 0, {{0, "### CaptureBegin(/tmp/x.asf) = 0"}},
         "beginCapture /tmp/x.asf"},
        {"capture file not created", [](Script& s) { s.beginCapture = -2; }, true, begin, 201,
         {{0, "### CaptureBegin(/tmp/x.asf) = -2"}}, ""},
        {"capture not opened", [](Script& s) { s.beginCapture = -1; }, true, begin, 299, {}, ""},
        {"capture already running", [](Script& s) { s.state |= kStateCapturing; }, true, begin, 0, {}, "receiveStart"},
        {"capture with a path before the start finishes", [](Script&) {}, false, begin, 0,
         {{0, "### CaptureFinish = 0"}}, "finishCapture"},
        {"capture finishes", [](Script&) {}, true, finish, 0, {{0, "### CaptureFinish = 0"}}, "finishCapture"},
        {"capture finish fails", [](Script& s) { s.finishCapture = -1; }, true, finish, 299,
         {{0, "### CaptureFinish = -1"}}, ""},
        {"cast requested", [](Script&) {}, true, [](CAsfLoader& l) { return l.Cast(5, 8080); }, 0,
         {{0, "### CastRequested(8080,5) = 0"}}, "requestCast 8080 5"},
        {"cast request fails", [](Script& s) { s.requestCast = -3; }, true,
         [](CAsfLoader& l) { return l.Cast(5, 8080); }, 233, {{0, "### CastRequested(8080,5) = -3"}}, ""},
        {"cast with 0 clients finishes", [](Script&) {}, true, [](CAsfLoader& l) { return l.Cast(0, 8080); }, 0,
         {{0, "### CastFinish() = 0"}}, "finishCast"},
        {"cast finish fails", [](Script& s) { s.finishCast = 1; }, true,
         [](CAsfLoader& l) { return l.Cast(-1, 0); }, 234, {{0, "### CastFinish() = 1"}}, ""},
        {"pause cast only while casting", [](Script&) {}, true, [](CAsfLoader& l) { return l.PauseCast(true); }, 0,
         {}, "receiveStart"},
        {"pause cast while casting", [](Script& s) { s.state |= kStateCasting; }, true,
         [](CAsfLoader& l) { return l.PauseCast(true); }, 0, {}, "pause on"},
        {"cast port", [](Script& s) { s.castPort = 8090; }, true, [](CAsfLoader& l) { return l.GetCastPort(); },
         8090, {}, ""},
        {"trigger reply accepted", [](Script&) {}, true,
         [](CAsfLoader& l) { return l.SendCaptureTriggerReply(501) ? 1 : 0; }, 1,
         {{0, "### CaptureTriggerReply(501) = 1"}}, "reply 501"},
        {"trigger reply refused", [](Script& s) { s.replyAccepted = false; }, true,
         [](CAsfLoader& l) { return l.SendCaptureTriggerReply(603) ? 1 : 0; }, 0,
         {{0, "### CaptureTriggerReply(603) = 0"}}, "reply 603"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Script script;
        c.setup(script);
        TurnedClock clock;
        Recorder rec;
        CAsfLoader loader(rec.sink(), clock.options(script));
        ASSERT_EQ(loader.OpenRTP(endpoints()), 0);
        if (c.start)
            ASSERT_EQ(loader.StartRTP(), 0);
        EXPECT_EQ(c.act(loader), c.result);
        for (const auto& line : c.lines)
            EXPECT_TRUE(rec.has(line)) << line.text << "\n" << rec.dump();
        if (!c.lastCall.empty())
            EXPECT_EQ(script.calls.back(), c.lastCall);
    }
}

// The loader is never opened, so each call must answer without a session. The loss count starts at
// -1 to show that the loader writes 0 rather than leaving it alone, and the empty call list shows
// that nothing was forwarded. The log sink is empty here as well.
TEST(LoaderCodes, WithoutSessionCaptureCastAndLossAnswerZero)
{
    Script script;
    TurnedClock clock;
    CAsfLoader loader({}, clock.options(script));
    long lost = -1;
    EXPECT_EQ(loader.Capture(std::string("/tmp/y.asf")), 0);
    EXPECT_EQ(loader.Cast(3, 80), 0);
    EXPECT_EQ(loader.GetLossRate(lost), 0);
    EXPECT_EQ(lost, 0);
    EXPECT_FALSE(loader.SendCaptureTriggerReply(501));
    EXPECT_EQ(loader.GetCastPort(), 0);
    EXPECT_TRUE(script.calls.empty());
}

// A stop, by flag or by pin, returns 0 just like a ready sample, so a caller must look at ready()
// to tell them apart. Only the time-out returns -1. The log line names the pin by number: 2 for
// video and 1 for audio.
TEST(LoaderPrepare, StopsOnReadyOrStopAndTimesOutAfter3000Ms)
{
    struct Case {
        const char* name;
        sg::SourcePin pin;
        std::vector<std::array<std::uint32_t, 3>> pumps;  // parsed, audio, video
        bool stopAfterTwoPolls;
        bool pinStops;
        int result;
        int sleeps;
        const char* line;
    };
    // For the video pin, an audio sample counts only in a poll that also parsed packets: {0, 1, 0}
    // goes on waiting and {1, 1, 0} ends it. The time-out case keeps reporting two audio samples
    // with no packets and so never ends early. Its 301 sleeps fit a 10 ms step: 300 sleeps reach
    // exactly 3000 ms, and one more is needed to pass it.
    const Case cases[] = {
        {"video ready at once", sg::SourcePin::Video, {{1, 0, 1}}, false, false, 0, 0, nullptr},
        {"audio ready on the third poll", sg::SourcePin::Audio, {{0, 0, 0}, {0, 0, 0}, {0, 1, 0}}, false, false, 0, 2,
         nullptr},
        {"video pin takes an audio sample that came with packets", sg::SourcePin::Video,
         {{0, 1, 0}, {1, 1, 0}}, false, false, 0, 1, nullptr},
        {"stop flag", sg::SourcePin::Video, {{0, 0, 0}}, true, false, 0, 2, "CAsfLoader::PrepareBuffer pin[2] STOP"},
        {"pin no longer running", sg::SourcePin::Audio, {{0, 0, 0}}, false, true, 0, 0,
         "CAsfLoader::PrepareBuffer pin[1] STOP"},
        {"time-out", sg::SourcePin::Video, {{0, 2, 0}}, false, false, -1, 301,
         "!!! CAsfLoader::PrepareBuffer pin[2] TIMEOUT [dwDonePaket=0 dwAudioNum=2 dwVideoNum=0]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Script script;
        script.pumps = c.pumps;
        TurnedClock clock;
        Recorder rec;
        CAsfLoader loader(rec.sink(), clock.options(script));
        ASSERT_EQ(loader.OpenRTP(endpoints()), 0);
        ASSERT_EQ(loader.StartRTP(), 0);
        // Sleeps are counted from here, so any made while opening or starting do not enter the
        // expected number.
        const int sleepsBefore = clock.sleeps;
        if (c.stopAfterTwoPolls)
            clock.onSleep = [&] {
                // The stop comes from inside PrepareBuffer's own sleep, on the same thread, as if
                // another caller had stopped the loader during the wait. Testing for exactly 2
                // makes it happen once, even if the count goes on.
                if (clock.sleeps - sleepsBefore == 2)
                    loader.StopRTP();
            };
        const int r = loader.PrepareBuffer(c.pin, [&] { return !c.pinStops; });
        // The hook refers to locals of this loop pass and to the loader, so it is removed before
        // the loader is destroyed.
        clock.onSleep = {};
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(clock.sleeps - sleepsBefore, c.sleeps);
        if (c.line) {
            EXPECT_TRUE(rec.has({0, c.line})) << rec.dump();
            // After a stop or a time-out no sample may be left marked as ready, even though the
            // time-out case was told of two audio samples in every poll.
            EXPECT_EQ(loader.ready().video + loader.ready().audio, 0u);
        }
    }
}

TEST(LoaderSamples, TakesReadySamplesAndLogsEmptyOnes)
{
    Script script;
    // One packet, one audio and two video samples are ready. The first video take uses the entry
    // 50, the second uses the 0, and the audio take finds the list empty.
    script.pumps = {{1, 1, 2}};
    script.takeSizes = {50, 0};
    TurnedClock clock;
    Recorder rec;
    CAsfLoader loader(rec.sink(), clock.options(script));
    ASSERT_EQ(loader.OpenRTP(endpoints()), 0);
    ASSERT_EQ(loader.StartRTP(), 0);
    // The empty function passed here means there is no pin to ask whether it is still running, so
    // only a sample, a stop or the time-out can end the wait.
    ASSERT_EQ(loader.PrepareBuffer(sg::SourcePin::Video, {}), 0);
    std::vector<std::uint8_t> buffer(409600);
    auto s = loader.GetVideoSample(buffer);
    EXPECT_EQ(s.size, 50u);
    EXPECT_EQ(s.startMs, 100u);
    EXPECT_EQ(s.endMs, 180u);
    EXPECT_TRUE(s.keyFrame);
    // The second is damaged: logged, and the ready count is cleared, so the
    // next take needs a new prepare.
    s = loader.GetVideoSample(buffer);
    EXPECT_EQ(s.size, 0u);
    // The V and A numbers are the ready counts after the take. An empty video sample leaves the
    // audio count at 1, so the audio take below needs no new prepare.
    EXPECT_TRUE(rec.has({0, "CAsfLoader::GetVideoSample() Sample size = 0, V:0 A:1 PacketLossTotal=9 Rate=4"}))
        << rec.dump();
    EXPECT_EQ(loader.ready().video, 0u);
    s = loader.GetAudioSample(buffer);
    EXPECT_EQ(s.size, 0u);  // no sizes left in the script
    EXPECT_TRUE(rec.has({0, "CAsfLoader::GetAudioSample() Sample size = 0, V:0 A:0 PacketLossTotal=9 Rate=4"}))
        << rec.dump();
}

TEST(LoaderSamples, SampleLargerThanDestinationIsDroppedBeforeAnyCopy)
{
    Script script;
    script.pumps = {{1, 0, 1}};
    script.takeSizes = {5000};
    TurnedClock clock;
    CAsfLoader loader({}, clock.options(script));
    ASSERT_EQ(loader.OpenRTP(endpoints()), 0);
    ASSERT_EQ(loader.StartRTP(), 0);
    ASSERT_EQ(loader.PrepareBuffer(sg::SourcePin::Video, {}), 0);
    // The scripted sample of 5000 bytes does not fit into these 4096. The fill value makes any
    // write by the loader visible, since the scripted session writes nothing itself.
    std::vector<std::uint8_t> buffer(4096, 0x5A);
    EXPECT_EQ(loader.GetVideoSample(buffer).size, 0u);
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](std::uint8_t b) { return b == 0x5A; }));
}

// --- over the real session with the simulator's stream -----------------------

struct RealLoader {
    // Does not own the source. Ownership goes to the session, so the pointer is good only as long
    // as that session lives.
    asftest::FakeSource* source = nullptr;
    // Declared before the loader on purpose: members are destroyed in reverse order, so the loader
    // can still log while it is being destroyed.
    Recorder rec;
    std::unique_ptr<CAsfLoader> loader;

    // The patch changes the stream's bytes before the session gets the source, so a test can
    // damage the header that the real parser will read.
    explicit RealLoader(const camsim::asf::StreamOptions& options, const std::function<void(Bytes&)>& patch = {})
    {
        const auto stream = asftest::simulatedStream(options);
        auto fake = std::make_unique<asftest::FakeSource>();
        fake->bytes = stream.bytes();
        if (patch)
            patch(fake->bytes);
        fake->releaseAll();
        fake->stillReceiving = false;
        source = fake.get();
        // makeSession must be copyable, and a lambda that owns a unique_ptr is not. The shared
        // holder solves this, but the source is moved out on the first call, so each RealLoader
        // can be opened only once.
        auto holder = std::make_shared<std::unique_ptr<asftest::FakeSource>>(std::move(fake));
        LoaderOptions o;
        o.makeSession = [holder] { return makeWrapperSession(std::move(*holder)); };
        // This wait is not on the turned clock, so a short limit keeps a test from hanging for
        // long when the stream has run out of samples.
        o.prepareTimeout = std::chrono::milliseconds(300);
        loader = std::make_unique<CAsfLoader>(rec.sink(), o);
    }
};

// With one stream missing, the start must still succeed and the missing format must be empty. The
// audio format is 18 bytes, a wave format without extra bytes.
TEST(LoaderOverSession, AudioOnlyStreamStartsWithoutVideo)
{
    camsim::asf::StreamOptions options;
    options.video = false;
    options.durationMs = 2000;
    RealLoader r(options);
    ASSERT_EQ(r.loader->OpenRTP(endpoints()), 0);
    ASSERT_EQ(r.loader->StartRTP(), 0);
    EXPECT_FALSE(r.loader->videoPresent());
    EXPECT_TRUE(r.loader->audioPresent());
    EXPECT_TRUE(r.loader->GetVideoFormat().empty());
    ASSERT_EQ(r.loader->GetAudioFormat().size(), 18u);
    EXPECT_EQ(r.loader->GetAudioFormat()[0], 0x45);
    // The video output's wait ends once an audio sample came with packets.
    EXPECT_EQ(r.loader->PrepareBuffer(sg::SourcePin::Video, {}), 0);
    EXPECT_EQ(r.loader->ready().video, 0u);
    EXPECT_GT(r.loader->ready().audio, 0u);
    std::vector<std::uint8_t> buffer(409600);
    EXPECT_GT(r.loader->GetAudioSample(buffer).size, 0u);
}

// The type-dependent data of the header's stream of `media`, found by the
// stream-properties object that names that media type.
std::uint8_t* typeDataOf(Bytes& bytes, const Guid& media)
{
    // Writing the bound as a sum keeps it right for input shorter than the fixed part, where a
    // subtraction of unsigned sizes would wrap. It also keeps the read at offset 24 inside the
    // data.
    for (std::size_t at = 0; at + kStreamPropertiesFixedSize <= bytes.size(); ++at) {
        const std::span<const std::uint8_t> here(bytes.data() + at, bytes.size() - at);
        // The media type stands after the object's 16-byte id and 8-byte size, hence offset 24.
        // Checking both ids keeps the audio stream from being taken for the video one.
        if (isGuid(here, kStreamPropertiesId) && isGuid(here.subspan(24), media))
            return bytes.data() + at + kStreamPropertiesFixedSize;
    }
    ADD_FAILURE() << "no stream of that type in the header";
    // ADD_FAILURE does not end the function, so the caller will still write at index 11 or 16. The
    // static buffer gives that write a valid place, and the test fails by the recorded message
    // instead of crashing.
    static std::uint8_t spare[64];
    return spare;
}

// A stream whose format cannot be used is absent; the start fails with 203
// only when neither stream is usable.
TEST(LoaderOverSession, AnUnusableStreamIsAbsentAndNeitherGives203)
{
    // Index 11 is the low byte of the 4-byte header size and index 16 the low byte of the extra
    // size, both little-endian. Setting either to 0xFF makes the stated size at least 255.
    const auto breakVideo = [](Bytes& b) { typeDataOf(b, kVideoMediaId)[11] = 0xFF; };  // bitmap header past its data
    const auto breakAudio = [](Bytes& b) { typeDataOf(b, kAudioMediaId)[16] = 0xFF; };  // wave extra past its data
    struct Case {
        const char* what;
        std::function<void(Bytes&)> patch;
        int result;
        bool video;
        bool audio;
    };
    const Case cases[] = {
        {"video unusable", breakVideo, 0, false, true},
        {"audio unusable", breakAudio, 0, true, false},
        {"both unusable", [&](Bytes& b) { breakVideo(b); breakAudio(b); }, 203, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        camsim::asf::StreamOptions options;
        options.durationMs = 1000;
        RealLoader r(options, c.patch);
        ASSERT_EQ(r.loader->OpenRTP(endpoints()), 0);
        EXPECT_EQ(r.loader->StartRTP(), c.result);
        EXPECT_EQ(r.loader->videoPresent(), c.video);
        EXPECT_EQ(r.loader->audioPresent(), c.audio);
    }
}

// The stream loses the start of picture 1, so picture 0 comes out whole and the next take is
// empty. The empty take must also clear the ready count, so that the next round waits for new
// data.
TEST(LoaderOverSession, DamagedVideoSampleIsLoggedAndNeedsNewPrepare)
{
    camsim::asf::StreamOptions options;
    options.audio = false;
    options.durationMs = 2000;
    options.lostFrameStart = 1;
    RealLoader r(options);
    ASSERT_EQ(r.loader->OpenRTP(endpoints()), 0);
    ASSERT_EQ(r.loader->StartRTP(), 0);
    std::vector<std::uint8_t> buffer(409600);
    int good = 0;
    int empty = 0;
    // The loop ends at the first empty sample, at a failed prepare or after 40 rounds, so a stream
    // that never gives an empty sample fails the counts below instead of running on.
    for (int i = 0; i < 40 && empty == 0; ++i) {
        if (r.loader->PrepareBuffer(sg::SourcePin::Video, {}) != 0)
            break;
        const auto s = r.loader->GetVideoSample(buffer);
        if (s.size > 0) {
            ++good;
        } else {
            ++empty;
            EXPECT_EQ(r.loader->ready().video, 0u);
        }
    }
    EXPECT_EQ(good, 1);  // picture 0, then picture 1 lost its start
    EXPECT_EQ(empty, 1);
    const std::string dump = r.rec.dump();
    // Only the fixed beginning of the line is compared, because the counts and loss figures after
    // it depend on the stream.
    EXPECT_NE(dump.find("0 CAsfLoader::GetVideoSample() Sample size = 0, V:"), std::string::npos)
        << dump;
}

TEST(LoaderOverSession, StopDuringCaptureWritesTheCaptureFileFirst)
{
    camsim::asf::StreamOptions options;
    options.durationMs = 3000;
    RealLoader r(options);
    // The process id in the name keeps test processes that run at the same time out of each
    // other's files.
    const auto dir = std::filesystem::temp_directory_path() / ("h26-loader-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto file = dir / "capture.asf";
    // Removes a file left by an earlier run, so that the header read below can only come from this
    // capture.
    std::filesystem::remove(file);
    ASSERT_EQ(r.loader->OpenRTP(endpoints()), 0);
    ASSERT_EQ(r.loader->StartRTP(), 0);
    ASSERT_EQ(r.loader->Capture(file.string()), 0);
    r.loader->Pump();
    // No Capture(std::nullopt) is called before this, so the stop itself has to finish the running
    // capture. The log line checked next proves that it did.
    EXPECT_EQ(r.loader->StopRTP(), 0);
    EXPECT_TRUE(r.rec.has({0, "### CaptureFinish = 0"})) << r.rec.dump();
    std::ifstream in(file, std::ios::binary);
    Bytes head(30);
    // These 30 bytes are the fixed part of the ASF header object: a 16-byte id, an 8-byte size, a
    // 4-byte count and 2 reserved bytes. A shorter file sets the stream's fail state and stops the
    // test at the next line. The file is read while the loader still exists, so the stop alone
    // must have written it out.
    in.read(reinterpret_cast<char*>(head.data()), 30);
    ASSERT_TRUE(in);
    EXPECT_TRUE(isGuid(head, kHeaderObjectId));  // the header was written, not left as zeros
    EXPECT_EQ(readU64(head.data() + 16), 1998u);
    std::filesystem::remove_all(dir);
}

TEST(LoaderOverSession, CastWithZeroClientsFinishes)
{
    camsim::asf::StreamOptions options;
    options.durationMs = 1000;
    RealLoader r(options);
    ASSERT_EQ(r.loader->OpenRTP(endpoints()), 0);
    ASSERT_EQ(r.loader->StartRTP(), 0);
    // No cast was requested before, and finishing must still answer 0 on the real session.
    EXPECT_EQ(r.loader->Cast(0, 0), 0);
    EXPECT_TRUE(r.rec.has({0, "### CastFinish() = 0"})) << r.rec.dump();
}

}  // namespace

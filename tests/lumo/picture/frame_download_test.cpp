// The live-picture download against a scripted camera on loopback: page
// reassembly (lost, duplicate, out-of-order and wrongly resent pages), the
// frame status handling, the end notices, the length checks that keep bad
// packets out of the frame buffer, and the status notices.

#include "lumo/picture/frame_download.h"
#include "lumo/picture/jfif.h"
#include "platform/jpeg/jpeg.h"
#include "platform/net/udp_socket.h"
#include "platform/paths/paths.h"
#include "byte_fields.h"
#include "quality_tables.h"
#include "test_support.h"
#include "tools/camsim/simulator.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using lumo::FrameDownloader;
using picturetest::put16;

// Runs FrameDownloader over loopback UDP against two kinds of peer: a camera driven by a Script,
// whose packets are built here byte by byte, and the camera simulator. The scripted camera answers
// on its own thread and logs what it was asked, while Harness holds the channel, the downloader
// and the hooks that collect frames and notices under a mutex. The peer is the base class ahead of
// Harness, so it exists before the channel connects and outlasts the download. The remaining tests
// call the downloader directly, without a peer.
void put32(Bytes& b, std::size_t at, std::uint32_t v)
{
    put16(b, at, static_cast<int>(v & 0xFFFF));
    put16(b, at + 2, static_cast<int>(v >> 16));
}
// Gives -1 for a field beyond the end of the packet, so a request too short for a word is logged
// as -1 and not mistaken for a zero.
int get16(const Bytes& b, std::size_t at)
{
    return b.size() < at + 2 ? -1 : b[at] | (b[at + 1] << 8);
}

// What the scripted camera does. Its frames are `scan` cut into pages of
// `pageSize` bytes.
struct Script {
    int typeCode = 0;
    int cameraType = 0;                // word at 6 of the version reply
    std::vector<std::uint16_t> statuses;  // answered first, one per frame request
    std::uint16_t readyStatus = 1;     // then this one
    int framesServed = 1;              // ready frames; later requests answer status 2
    Bytes scan;
    std::size_t pageSize = 1000;
    std::vector<int> sendOrder;        // page numbers sent after the status (empty: 1..n)
    // These go to bytes 6, 7 and 22 of the page headers, and the width and height below to the
    // words at 8 and 10.
    std::uint8_t flags = 0, zoom = 0, qualityScale = 0x12;
    int width = 320, height = 240;
    int resendAnswerPage = 0;          // non-zero: a resend answers with this page instead
    Bytes headerBlock;                 // for 129
    int headerLengthField = -1;        // -1: the block's length
    // Overrides of page header fields of every page packet (-1: computed).
    int pageCountField = -1, dataLengthField = -1;
    // Wider than the 32-bit field it replaces, so -1 can mean "computed" without taking a value
    // away from the tests.
    std::int64_t totalField = -1;
    bool noPages = false;              // a ready frame sends no page at all
    // The first this many ready frames are spoilt: page 2 numbered past the
    // page count, or the header packet not marked as such.
    int spoiltFrames = 0;
    bool spoilHeaderMark = false;
    // sendOrder, resendAnswerPage, the field overrides and noPages apply to
    // the first this many ready frames only; later frames come whole.
    int faultyFrames = 1 << 30;
};

// One request as the camera received it. p12 and p14 are the words at bytes 12 and 14: the tests
// read p12 as the frame id of commands 128, 129 and 254 and as the mode of 112, and p14 as the
// page asked for by 240.
struct Logged {
    int command = 0, sequence = 0, p12 = 0, p14 = 0;
    std::chrono::steady_clock::time_point at;
};

// A camera on 127.0.0.1 that answers the opening (0, 1), set_jpeg_mode
// (112), the frame requests (128, 129), resends (240) and block (254) from a
// Script, with packets built by hand here.
class ScriptedCamera {
public:
    // The socket is bound before the thread starts, to a port the system picks, so port() can be
    // used as soon as the object exists. The thread is started in the body, after the members
    // declared behind it have been initialised.
    explicit ScriptedCamera(Script script) : script_(std::move(script))
    {
        socket_.open();
        socket_.bind(platform::net::Endpoint{platform::net::kLoopback, 0});
        thread_ = std::thread([this] { loop(); });
    }
    // The loop looks at the flag again after at most one 20 ms receive wait. The join has to come
    // before the socket, log and script are destroyed, because the thread uses them.
    ~ScriptedCamera()
    {
        stop_ = true;
        thread_.join();
    }
    std::uint16_t port() const { return socket_.localEndpoint()->port; }
    // Returns a copy made under the lock, so a test can walk the log while the camera thread goes
    // on appending to it.
    std::vector<Logged> log() const
    {
        std::lock_guard lock(mutex_);
        return log_;
    }
    std::vector<Logged> logOf(int command) const
    {
        std::vector<Logged> out;
        for (const Logged& l : log())
            if (l.command == command)
                out.push_back(l);
        return out;
    }
    // Rounds up, so a short last page counts: 2600 bytes in pages of 1000 give (2600 + 999) / 1000
    // = 3.
    int pages() const { return static_cast<int>((script_.scan.size() + script_.pageSize - 1) / script_.pageSize); }
    // Pages are numbered from 1. Page 3 of 2600 bytes runs from 2000 to 2600, the end being cut to
    // the scan's length. The page must lie within 1 to pages().
    Bytes pageData(int page) const
    {
        const std::size_t from = static_cast<std::size_t>(page - 1) * script_.pageSize;
        const std::size_t to = std::min(script_.scan.size(), from + script_.pageSize);
        return Bytes(script_.scan.begin() + static_cast<long>(from), script_.scan.begin() + static_cast<long>(to));
    }

private:
    // answer() raises served_ before it builds a frame's pages, so the first ready frame is tested
    // with served_ at 1. A later resend for that frame still sees the same count and gets the same
    // faults.
    bool faulty() const { return served_ <= script_.faultyFrames; }
    // Builds one page as the camera sends it, the 28-byte header followed by the data. The
    // overrides change header fields only, while the data keeps its real length, so a test can
    // make the header disagree with the packet that carries it.
    Bytes pagePacket(int sequence, int page) const
    {
        const Bytes data = pageData(page);
        Bytes p(28, 0);
        put16(p, 0, sequence);
        p[6] = script_.flags;
        p[7] = script_.zoom;
        put16(p, 8, script_.width);
        put16(p, 10, script_.height);
        put16(p, 16, page);
        const bool f = faulty();
        put16(p, 18, f && script_.pageCountField >= 0 ? script_.pageCountField : pages());
        put16(p, 20, f && script_.dataLengthField >= 0 ? script_.dataLengthField : static_cast<int>(data.size()));
        p[22] = script_.qualityScale;
        put32(p, 24, f && script_.totalField >= 0 ? static_cast<std::uint32_t>(script_.totalField)
                                                  : static_cast<std::uint32_t>(script_.scan.size()));
        p.insert(p.end(), data.begin(), data.end());
        return p;
    }
    Bytes reply(int sequence, int word, std::size_t size = 8) const
    {
        Bytes r(size, 0);
        put16(r, 0, sequence);
        put16(r, 4, word);
        return r;
    }
    void send(const Bytes& b) { socket_.sendTo(client_, b); }

    void answer(const Bytes& q)
    {
        const int sequence = get16(q, 0);
        const int command = get16(q, 2);
        {
            // Logged before the answer goes out, so a test that has seen the effect of a reply
            // also finds the request in the log. The inner block ends the lock before anything is
            // sent.
            std::lock_guard lock(mutex_);
            log_.push_back({command, sequence, get16(q, 12), get16(q, 14), std::chrono::steady_clock::now()});
        }
        switch (command) {
        case 1: {
            Bytes r = reply(sequence, script_.typeCode, 10);
            put16(r, 6, script_.cameraType);
            send(r);
            break;
        }
        case 128:
        case 129: {
            // The scripted statuses are used up first, then readyStatus until framesServed frames
            // have gone out, then 2. With statuses {2, 2} and one frame served, the requests are
            // answered 2, 2, 1, 2 and so on.
            std::uint16_t status = 2;
            if (statusIndex_ < script_.statuses.size())
                status = script_.statuses[statusIndex_++];
            else if (served_ < script_.framesServed)
                status = script_.readyStatus;
            Bytes r = reply(sequence, 0);
            put16(r, 6, status);
            send(r);
            // Header and page packets follow status 1 alone; with another status the reply is the
            // whole answer.
            if (status != 1)
                break;
            // Counted before the packets are built, because faulty() and the spoiling checks below
            // compare this frame's number, starting at 1, with their limits.
            ++served_;
            if (command == 129) {
                Bytes h(8, 0);
                put16(h, 0, sequence);
                // The tests treat 251 in this word as the mark of a header packet; 250 makes the
                // same packet one that must not be taken for a header.
                put16(h, 2, served_ <= script_.spoiltFrames && script_.spoilHeaderMark ? 250 : 251);
                put16(h, 4, script_.headerLengthField >= 0 ? script_.headerLengthField
                                                           : static_cast<int>(script_.headerBlock.size()));
                h.insert(h.end(), script_.headerBlock.begin(), script_.headerBlock.end());
                send(h);
            }
            std::vector<int> order = faulty() ? script_.sendOrder : std::vector<int>{};
            // An empty order stands for pages 1 to n. The noPages check is needed to tell that
            // default from a frame that deliberately sends no page.
            if (order.empty() && !(faulty() && script_.noPages))
                for (int p = 1; p <= pages(); ++p)
                    order.push_back(p);
            for (int p : order) {
                Bytes packet = pagePacket(sequence, p);
                // The data of page 2 stays as it is and only its number changes: in a frame of
                // three pages it arrives as page 4.
                if (p == 2 && served_ <= script_.spoiltFrames && !script_.spoilHeaderMark)
                    put16(packet, 16, pages() + 1);
                send(packet);
            }
            break;
        }
        // A resend is answered with the page packet itself, carrying the sequence of the resend
        // request, and with no separate reply before it.
        case 240: {
            const int asked = get16(q, 14);
            send(pagePacket(sequence, faulty() && script_.resendAnswerPage ? script_.resendAnswerPage : asked));
            break;
        }
        default:  // 0, 112, 254 and the rest: success
            send(reply(sequence, 0));
            break;
        }
    }

    void loop()
    {
        Bytes buffer(2048);
        while (!stop_) {
            const auto r = socket_.receiveFrom(buffer, 20ms);
            if (r.status != platform::net::IoStatus::Ok)
                continue;
            // Replies go to whoever sent the last request, so the camera needs no address in
            // advance. This is set before answer(), which sends to it.
            client_ = r.from;
            answer(Bytes(buffer.begin(), buffer.begin() + static_cast<long>(r.size)));
        }
    }

    Script script_;
    platform::net::UdpSocket socket_;
    platform::net::Endpoint client_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<Logged> log_;
    std::size_t statusIndex_ = 0;
    int served_ = 0;
};

// A repeatable sequence: the same seed gives the same bytes, so a test can compare with a fresh
// call instead of keeping the data. 0xFF is replaced by 0xFE, which keeps JPEG marker prefixes out
// of the data and lets a search for a marker find header bytes only.
Bytes bytePattern(std::size_t n, std::uint32_t seed = 7)
{
    Bytes b(n);
    for (auto& v : b) {
        seed = seed * 1103515245u + 12345u;
        v = static_cast<std::uint8_t>(seed >> 16);
        if (v == 0xFF)
            v = 0xFE;
    }
    return b;
}

// Together with the process id this gives each harness its own channel name, also when two live in
// one test or several test processes run at once.
std::atomic<int> g_tag{0};

// A channel in a private program folder, a downloader on it, and what the
// downloader handed over: delivered files, their sequences and notices.
class Harness {
public:
    Harness(const std::string& settings, int replyTimeoutMs)
        : channel(lumo::ChannelKind::CameraControl,
                  "dltest" + std::to_string(::getpid()) + "-" + std::to_string(g_tag.fetch_add(1)))
    {
        ::setenv("KDM5U_HOME", home_.path().c_str(), 1);
        // The paths are reset after the variable is set, so that they are worked out again from
        // the private folder. The settings file is written before the downloader is made, so it is
        // there whenever the downloader reads it.
        platform::paths::resetForTests();
        if (!settings.empty())
            kdtest::writeFile(home_ / "LUMO.INI", settings);
        channel.setReplyTimeout(replyTimeoutMs);
        lumo::DownloadHooks hooks;
        // Copies the bytes and lets the frame go. Holding the shared frame instead would keep the
        // downloader from using it again, and the simulator test counts how many frames were made.
        hooks.deliverFrame = [this] {
            const std::shared_ptr<const lumo::Frame> frame = info.frame();
            std::lock_guard lock(mutex_);
            frames_.emplace_back(frame->file().begin(), frame->file().end());
            sequences_.push_back(info.sequence.load());
        };
        hooks.postNotice = [this](int code, std::intptr_t value) {
            std::lock_guard lock(mutex_);
            notices_.emplace_back(code, value);
        };
        downloader = std::make_unique<FrameDownloader>(channel, info, hooks);
    }
    // The order matters. The download is stopped first, because its hooks write to the mutex and
    // the vectors, which are declared after the downloader and would otherwise be destroyed before
    // it. The channel is disconnected once no downloader uses it.
    ~Harness()
    {
        downloader->stopAndWait();
        downloader.reset();
        channel.DisconnectCamera();
        ::unsetenv("KDM5U_HOME");
        platform::paths::resetForTests();
    }
    void connectTo(std::uint16_t port) { connected = channel.ConnectCamera("127.0.0.1", port) == 0; }

    std::vector<Bytes> frames() const
    {
        std::lock_guard lock(mutex_);
        return frames_;
    }
    std::vector<std::uint16_t> sequences() const
    {
        std::lock_guard lock(mutex_);
        return sequences_;
    }

    std::vector<std::pair<int, std::intptr_t>> notices() const
    {
        std::lock_guard lock(mutex_);
        return notices_;
    }
    // Holds the values of the end notices in the order posted, so comparing it with a list of one
    // value also checks that the end was announced exactly once.
    std::vector<std::intptr_t> endValues() const
    {
        std::vector<std::intptr_t> out;
        for (const auto& n : notices())
            if (n.first == lumo::kNoticeDownloadEnd)
                out.push_back(n.second);
        return out;
    }
    bool waitEnded(std::chrono::milliseconds limit = 5000ms) const
    {
        return kdtest::waitFor([this] { return !downloader->running(); }, limit);
    }
    bool waitFrames(std::size_t n, std::chrono::milliseconds limit = 5000ms) const
    {
        return kdtest::waitFor([&] { return frames().size() >= n; }, limit);
    }
    // The scan data of a delivered file of a built-header camera.
    static Bytes scanOf(const Bytes& file, std::size_t scanLength)
    {
        if (file.size() < scanLength + 2)
            return {};
        // A file with a built header ends in the two-byte end marker, so the scan is found by
        // counting back from there, whatever the header's length. A file too short for that gives
        // an empty result, which fails the comparison.
        const std::size_t start = file.size() - 2 - scanLength;
        return Bytes(file.begin() + static_cast<long>(start), file.end() - 2);
    }

private:
    // Declared ahead of the channel, so the folder is made before it and removed after it.
    kdtest::TempDir home_;

public:
    lumo::CameraCommands channel;
    lumo::FrameInfo info;
    std::unique_ptr<FrameDownloader> downloader;
    bool connected = false;

private:
    mutable std::mutex mutex_;
    std::vector<Bytes> frames_;
    std::vector<std::uint16_t> sequences_;
    std::vector<std::pair<int, std::intptr_t>> notices_;
};

// The camera is made first and goes last.
struct ScriptedPeer {
    explicit ScriptedPeer(const Script& script) : camera(script) {}
    ScriptedCamera camera;
};

class Download : public ScriptedPeer, public Harness {
public:
    explicit Download(const Script& script, const std::string& settings = "", int replyTimeoutMs = 200)
        : ScriptedPeer(script), Harness(settings, replyTimeoutMs)
    {
        // Both base classes are complete here, so the camera is already listening. A failed
        // opening is only recorded in connected, which is why the tests assert that before they
        // start.
        connectTo(camera.port());
    }
};

Script threePages()
{
    Script s;
    s.scan = bytePattern(2600);  // pages of 1000, 1000, 600
    s.pageSize = 1000;
    return s;
}

TEST(FrameDownload, AFrameWhosePagesAllArriveIsDeliveredWithOneBlockAndNoResend)
{
    Download d(threePages());
    ASSERT_TRUE(d.connected);
    ASSERT_EQ(d.downloader->StartFrameDownload(), 0);
    ASSERT_TRUE(d.waitFrames(1));
    d.downloader->stopAndWait();

    const auto frames = d.frames();
    ASSERT_EQ(frames.size(), 1u);
    const Bytes& file = frames[0];
    ASSERT_GE(file.size(), 4u);
    EXPECT_EQ(file[0], 0xFF);
    EXPECT_EQ(file[1], 0xD8);
    EXPECT_EQ(file[file.size() - 2], 0xFF);
    EXPECT_EQ(file.back(), 0xD9);
    EXPECT_TRUE(Harness::scanOf(file, 2600) == bytePattern(2600)) << "the scan data at their places";

    const auto blocks = d.camera.logOf(254);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_TRUE(d.camera.logOf(240).empty());
    EXPECT_EQ(d.info.sequence.load(), blocks[0].sequence) << "the sequence of the frame's last request";
    const auto requests = d.camera.logOf(128);
    // After its one ready frame the camera answers "not ready", so further requests may have been
    // logged before the stop. Only the lower bound is certain, while the number of block requests
    // is exact.
    ASSERT_GE(requests.size(), 1u);
    EXPECT_EQ(requests[0].p12, FrameDownloader::firstFrameId(d.channel.sessionSeed()));
    EXPECT_EQ(blocks[0].p12, requests[0].p12);
    const auto setMode = d.camera.logOf(112);
    ASSERT_EQ(setMode.size(), 1u);
    EXPECT_EQ(setMode[0].p12, 3);
    EXPECT_EQ(d.endValues(), std::vector<std::intptr_t>{101}) << "stopped on request, one end notice";
}

TEST(FrameDownload, FirstFrameIdFoldsAndReversesTheSessionSeed)
{
    // 0x1234 ^ 0x5600 = 0x4434; reversed bit order gives 0x2C22.
    EXPECT_EQ(FrameDownloader::firstFrameId(0x12345600u), 0x2C22);
    EXPECT_EQ(FrameDownloader::firstFrameId(0x00000001u), 0x8000);
    // Equal halves cancel out, so 0 is a possible first id and not a sign that none was set.
    EXPECT_EQ(FrameDownloader::firstFrameId(0x00010001u), 0x0000);
}

// Pages that come lost, twice or out of order end up at their places.
TEST(FrameDownload, PagesAreReassembledWhateverTheOrderAndLosses)
{
    struct Case {
        const char* name;
        std::vector<int> order;
        std::vector<int> resent;  // pages asked for again
    };
    // In the duplicate row three packets arrive for three pages, so counting packets alone would
    // call the frame complete without page 2. In the rows that begin with page 3, its 600 bytes
    // say nothing about the size of the others: its place is 2000, not 2 x 600 = 1200.
    const Case cases[] = {
        {"page 2 of 3 lost", {1, 3}, {2}},
        {"a duplicate counts and the missing page is asked again", {1, 1, 3}, {2}},
        {"short last page first", {3, 1, 2}, {}},
        {"short last page first, then a loss", {3, 2}, {1}},
        {"only the short last page arrives", {3}, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Script s = threePages();
        s.sendOrder = c.order;
        Download d(s);
        ASSERT_TRUE(d.connected);
        ASSERT_EQ(d.downloader->StartFrameDownload(), 0);
        ASSERT_TRUE(d.waitFrames(1));
        d.downloader->stopAndWait();
        std::vector<int> resent;
        for (const Logged& l : d.camera.logOf(240))
            resent.push_back(l.p14);
        EXPECT_EQ(resent, c.resent);
        ASSERT_EQ(d.frames().size(), 1u);
        EXPECT_TRUE(Harness::scanOf(d.frames()[0], 2600) == bytePattern(2600)) << "the scan data at their places";
    }
}

// A frame that cannot be used is dropped, without a block request, and the
// download goes on with the next frame id; the next frame comes whole.
TEST(FrameDownload, UnusableFramesAreDroppedAndTheDownloadGoesOn)
{
    struct Case {
        const char* name;
        std::function<void(Script&)> change;
        std::vector<int> resent;  // pages asked for again in the dropped frame
    };
    // A start marker followed by a comment segment of length 4, which is the two length bytes and
    // the two letters.
    const Bytes ownHeader{0xFF, 0xD8, 0xFF, 0xFE, 0x00, 0x04, 'h', 'i'};
    // In the row with a total of 1500, pages 1 and 2 alone bring 2000 bytes. In the last row page
    // 2 is missing and the resend brings page 3 again, so the one resend allowed is used up
    // without filling the gap.
    const Case cases[] = {
        {"page number past the page count", [](Script& s) { s.spoiltFrames = 1; }, {}},
        {"header packet not marked",
         [&](Script& s) {
             s.typeCode = 12;
             s.cameraType = 20;
             s.headerBlock = ownHeader;
             s.spoilHeaderMark = true;
             s.spoiltFrames = 1;
         },
         {}},
        {"page count beyond the page table", [](Script& s) { s.pageCountField = 300; }, {}},
        {"total length beyond the frame", [](Script& s) { s.totalField = 4 * 1024 * 1024; }, {}},
        {"total length below the data received", [](Script& s) { s.totalField = 1500; }, {}},
        {"no page at all", [](Script& s) { s.noPages = true; }, {}},
        {"page 2 resent as page 3",
         [](Script& s) {
             s.sendOrder = {1, 3};
             s.resendAnswerPage = 3;
         },
         {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Script s = threePages();
        c.change(s);
        // The first ready frame is bad and the second is whole, so the single frame delivered has
        // to be the second. The spoilt rows are limited by spoiltFrames in the same way.
        s.faultyFrames = 1;
        s.framesServed = 2;
        Download d(s);  // resend window 0: one resend per page
        ASSERT_TRUE(d.connected);
        ASSERT_EQ(d.downloader->StartFrameDownload(), 0);
        ASSERT_TRUE(d.waitFrames(1));
        d.downloader->stopAndWait();
        ASSERT_EQ(d.frames().size(), 1u);
        // The row with its own header block is a type-20 camera, whose files get no end marker
        // appended, so scanOf would look in the wrong place.
        if (s.headerBlock.empty())
            EXPECT_TRUE(Harness::scanOf(d.frames()[0], 2600) == bytePattern(2600)) << "the next frame whole";
        const auto requests = d.camera.logOf(s.cameraType == 20 ? 129 : 128);
        ASSERT_GE(requests.size(), 2u);
        // Frame ids are 16 bits wide and wrap, so the id after 0xFFFF is 0.
        EXPECT_EQ(requests[1].p12, (requests[0].p12 + 1) & 0xFFFF);
        std::vector<int> resent;
        for (const Logged& l : d.camera.logOf(240))
            resent.push_back(l.p14);
        EXPECT_EQ(resent, c.resent);
        const auto blocks = d.camera.logOf(254);
        ASSERT_EQ(blocks.size(), 1u) << "a dropped frame is not blocked";
        EXPECT_EQ(blocks[0].p12, requests[1].p12);
        EXPECT_EQ(d.endValues(), std::vector<std::intptr_t>{101});
        EXPECT_EQ(d.channel.cl_nop(), 0) << "the command lock was released";
    }
}

// A page asked for again that keeps coming back as another page is asked
// for during five resend windows; then the frame is given up.
TEST(FrameDownload, AResendThatKeepsBringingAnotherPageGivesTheFrameUp)
{
    Script s = threePages();
    s.sendOrder = {1, 3};
    s.resendAnswerPage = 1;
    s.faultyFrames = 1;
    s.framesServed = 2;
    // The retry setting opens the resend window. Without it, as in the tests above, a page is
    // asked for once. Five windows have to pass before the second frame is requested, hence the
    // longer wait below.
    Download d(s, "[udp]\nretry=300\n");
    ASSERT_TRUE(d.connected);
    ASSERT_EQ(d.downloader->StartFrameDownload(), 0);
    ASSERT_TRUE(d.waitFrames(1, 10000ms));
    d.downloader->stopAndWait();
    const auto resends = d.camera.logOf(240);
    EXPECT_GE(resends.size(), 2u);
    for (const Logged& l : resends)
        EXPECT_EQ(l.p14, 2);
    EXPECT_EQ(d.frames().size(), 1u);
    EXPECT_EQ(d.endValues(), std::vector<std::intptr_t>{101});
}

// Cameras with type code 11 and above are paced process-wide: requests of
// two downloads keep the frame interval between them.
TEST(FrameDownload, TwoDownloadsShareTheFramePacing)
{
    Script s = threePages();
    s.typeCode = 12;  // camera type 0: frames with built headers
    // Enough ready frames that no request is a repeat after a "not ready" reply; what is measured
    // is the distance between frames.
    s.framesServed = 1000;
    Download a(s), b(s);
    ASSERT_TRUE(a.connected);
    ASSERT_TRUE(b.connected);
    ASSERT_EQ(a.downloader->SetFrameRateCode(14), 0);  // 500 ms
    ASSERT_EQ(b.downloader->SetFrameRateCode(14), 0);
    ASSERT_EQ(a.downloader->StartFrameDownload(), 0);
    ASSERT_EQ(b.downloader->StartFrameDownload(), 0);
    ASSERT_TRUE(kdtest::waitFor([&] { return a.camera.logOf(128).size() + b.camera.logOf(128).size() >= 4; }));
    a.downloader->stopAndWait();
    b.downloader->stopAndWait();

    std::vector<std::chrono::steady_clock::time_point> times;
    for (const auto* d : {&a, &b})
        for (const Logged& l : d->camera.logOf(128))
            times.push_back(l.at);
    // The two cameras log separately but on the same steady clock, so their times can be merged.
    // Downloads that paced themselves independently would start together and show requests close
    // to 0 ms apart in the merged list.
    std::sort(times.begin(), times.end());
    EXPECT_FALSE(a.camera.logOf(128).empty());
    EXPECT_FALSE(b.camera.logOf(128).empty());
    for (std::size_t i = 1; i < times.size(); ++i)
        EXPECT_GE(times[i] - times[i - 1], 350ms) << "request " << i;  // room for scheduling delays
}

TEST(FrameDownload, FrameStatusRepliesEndOrRepeatTheRequest)
{
    struct Case {
        const char* name;
        int cameraType;
        std::vector<std::uint16_t> statuses;
        bool delivered;
        std::vector<std::pair<int, std::intptr_t>> endNotices;  // notices 0 and 10
    };
    // In the rows that end by themselves the end notice carries the status the camera gave: 6, 7,
    // 3 or 4. The mpeg row posts notice 0 as well, and before the end notice. The first row ends
    // with 101 because the test stops it.
    const Case cases[] = {
        {"not ready twice, then ready", 0, {2, 2}, true, {{10, 101}}},
        {"mpeg mode", 20, {6}, false, {{0, 0}, {10, 6}}},
        {"status 7", 0, {7}, false, {{10, 7}}},
        {"status 3", 0, {3}, false, {{10, 3}}},
        {"status 4", 0, {4}, false, {{10, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Script s = threePages();
        s.typeCode = c.cameraType ? 12 : 0;
        s.cameraType = c.cameraType;
        s.statuses = c.statuses;
        Download d(s);
        ASSERT_TRUE(d.connected);
        ASSERT_EQ(d.downloader->StartFrameDownload(), 0);
        if (c.delivered)
            ASSERT_TRUE(d.waitFrames(1));
        else
            ASSERT_TRUE(d.waitEnded());
        d.downloader->stopAndWait();
        EXPECT_EQ(d.frames().size(), c.delivered ? 1u : 0u);
        std::vector<std::pair<int, std::intptr_t>> ends;
        // Other notices, such as those about the picture size, may come in between and are left
        // out of the comparison.
        for (const auto& n : d.notices())
            if (n.first == 0 || n.first == 10)
                ends.push_back(n);
        EXPECT_EQ(ends, c.endNotices);
        if (c.delivered) {
            const auto requests = d.camera.logOf(128);
            // Two "not ready" replies and the ready one make three requests. They must share one
            // id, because the download is still waiting for the same frame; the id moves on with
            // the next frame.
            ASSERT_GE(requests.size(), 3u);
            EXPECT_EQ(requests[0].p12, requests[1].p12);
            EXPECT_EQ(requests[1].p12, requests[2].p12) << "the same frame id is asked again";
        }
    }
}

TEST(FrameDownload, AStopDuringStatusPollsEndsWithValue101)
{
    Script s = threePages();
    s.framesServed = 0;  // never ready
    Download d(s);
    ASSERT_TRUE(d.connected);
    ASSERT_EQ(d.downloader->StartFrameDownload(), 0);
    // Three requests show that the download is in its polling loop, so the stop has to break into
    // that and not into the opening. PollDownload gives 1 while it runs and 0 once it has ended.
    ASSERT_TRUE(kdtest::waitFor([&] { return d.camera.logOf(128).size() >= 3; }));
    EXPECT_EQ(d.downloader->PollDownload(), 1);
    d.downloader->stopAndWait();
    EXPECT_FALSE(d.downloader->running());
    EXPECT_EQ(d.endValues(), std::vector<std::intptr_t>{101});
    EXPECT_EQ(d.downloader->PollDownload(), 0);
    EXPECT_EQ(d.channel.cl_nop(), 0);
}

// Lengths from the camera that do not fit end the download before anything
// is copied (AddressSanitizer watches the copies).
TEST(FrameDownload, LengthsOutOfRangeEndTheDownload)
{
    struct Case {
        const char* name;
        std::function<void(Script&)> change;
    };
    // 1400 is refused for the header block, while the next test shows that 1300 is accepted. A
    // data length of 2000 is twice what the packet carries, and 0xFFFF is out of range whether it
    // is read as -1 or as 65535.
    const Case cases[] = {
        {"header length 1400", [](Script& s) { s.headerLengthField = 1400; s.headerBlock = Bytes(1400, 0xAB); }},
        {"data length 2000", [](Script& s) { s.dataLengthField = 2000; }},
        {"data length negative", [](Script& s) { s.dataLengthField = 0xFFFF; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Script s = threePages();
        s.typeCode = 12;
        s.cameraType = 20;
        s.headerBlock = Bytes{0xFF, 0xD8, 0xFF, 0xFE, 0x00, 0x04, 'h', 'i'};
        // Applied last, so the first row can replace the small header block. The other two rows
        // keep it, which makes the page length the thing that ends the download.
        c.change(s);
        Download d(s);
        ASSERT_TRUE(d.connected);
        ASSERT_EQ(d.downloader->StartFrameDownload(), 0);
        ASSERT_TRUE(d.waitEnded());
        EXPECT_TRUE(d.frames().empty());
        // Value 100 marks an end by error, unlike the 101 of a requested stop. A wrong page number
        // or total merely drops the frame; a length that cannot fit ends the whole download.
        EXPECT_EQ(d.endValues(), std::vector<std::intptr_t>{100});
        EXPECT_EQ(d.channel.cl_nop(), 0) << "the command lock was released";
    }
}

TEST(FrameDownload, AHeaderBlockOf1300BytesIsKeptWhole)
{
    Script s = threePages();
    s.typeCode = 12;
    s.cameraType = 20;
    s.headerBlock = bytePattern(1300, 99);
    // The pattern contains no 0xFF, so the start marker is written over its first two bytes. Seed
    // 99 makes the block differ from the scan data, so mixing the two up would show in the
    // comparison.
    s.headerBlock[0] = 0xFF;
    s.headerBlock[1] = 0xD8;
    Download d(s);
    ASSERT_TRUE(d.connected);
    ASSERT_EQ(d.downloader->StartFrameDownload(), 0);
    ASSERT_TRUE(d.waitFrames(1));
    d.downloader->stopAndWait();
    Bytes expected = s.headerBlock;
    const Bytes scan = bytePattern(2600);
    expected.insert(expected.end(), scan.begin(), scan.end());
    ASSERT_EQ(d.frames().size(), 1u);
    EXPECT_EQ(d.frames()[0], expected) << "type 20: the camera's block unchanged, no end marker appended";
    EXPECT_TRUE(d.camera.logOf(128).empty());
}

// The DQT segment of a built header holds the table of q = index x scale.
TEST(FrameDownload, TheQualityValueComesFromTheIndexAndTheFrameScale)
{
    // The low four bits are 2 in all three rows, so the difference between 50, 12 and 100 comes
    // from the high four bits alone, which are 1, 3 and 0.
    const std::pair<std::uint8_t, int> cases[] = {{0x12, 50}, {0x32, 12}, {0x02, 100}};
    for (const auto& [qualityScale, q] : cases) {
        SCOPED_TRACE(q);
        Script s = threePages();
        s.qualityScale = qualityScale;
        Download d(s);
        ASSERT_TRUE(d.connected);
        ASSERT_EQ(d.downloader->StartFrameDownload(), 0);
        ASSERT_TRUE(d.waitFrames(1));
        d.downloader->stopAndWait();
        const Bytes file = d.frames().at(0);
        const picturetest::QuantTable& table = picturetest::knownQualityTables().at(q);
        bool found = false;
        // The segment is the marker 0xFF 0xDB, two length bytes and one byte of precision and
        // table number, so the 64 table bytes start at offset 5. The loop bound leaves room for
        // them, and the search stops at the first segment.
        for (std::size_t i = 0; i + 5 + 64 <= file.size() && !found; ++i) {
            if (file[i] == 0xFF && file[i + 1] == 0xDB) {
                found = true;
                EXPECT_TRUE(std::equal(table.begin(), table.end(), file.begin() + static_cast<long>(i) + 5));
            }
        }
        EXPECT_TRUE(found) << "no DQT segment";
    }
}

// CheckCameraStatus on its own: what each status field posts.
TEST(FrameDownload, StatusChangesPostTheirNotices)
{
    // The channel is not connected and no download runs. The test calls CheckCameraStatus itself,
    // so the hook fills the list without a lock.
    lumo::CameraCommands channel(lumo::ChannelKind::CameraControl, "");
    lumo::FrameInfo info;
    std::vector<std::pair<int, std::intptr_t>> notices;
    lumo::DownloadHooks hooks;
    hooks.postNotice = [&](int code, std::intptr_t value) { notices.emplace_back(code, value); };
    FrameDownloader d(channel, info, hooks);

    auto only = [&](int code) {
        std::vector<std::intptr_t> out;
        for (const auto& n : notices)
            if (n.first == code)
                out.push_back(n.second);
        return out;
    };

    struct SizeCase {
        int width, height;
        std::vector<std::intptr_t> posted;
    };
    // The rows depend on their order, since one downloader remembers what it reported last. 320 x
    // 240 posts nothing because it follows 352 x 240, and 800 x 600 posts nothing at all. The 160
    // x 120 row posts 2 again because 1 was reported in between.
    const SizeCase sizes[] = {
        {176, 112, {2}}, {704, 480, {0}}, {800, 600, {}}, {352, 240, {1}}, {320, 240, {}}, {160, 120, {2}},
    };
    for (const SizeCase& c : sizes) {
        SCOPED_TRACE(c.width);
        notices.clear();
        d.frameStatus().width = c.width;
        d.frameStatus().height = c.height;
        d.CheckCameraStatus();
        EXPECT_EQ(only(lumo::kNoticeFrameSize), c.posted);
    }

    // Everything else was reported by the first call; a moving motor and a
    // new position post 4 (1) before 5, and the stop posts 4 (0) after it.
    notices.clear();
    d.frameStatus().motorMoving = 1;
    d.frameStatus().pan = -1;
    d.frameStatus().tilt = -2;
    d.CheckCameraStatus();
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0], (std::pair<int, std::intptr_t>{4, 1}));
    EXPECT_EQ(notices[1].first, 5);
    // Pan is in the upper 16 bits and tilt in the lower: -1 gives 0xFFFF and -2 gives 0xFFFE. The
    // cast drops the upper half of a 64-bit notice value, so the comparison does not depend on the
    // pointer size.
    EXPECT_EQ(static_cast<std::uint32_t>(notices[1].second), 0xFFFFFFFEu);

    notices.clear();
    d.frameStatus().motorMoving = 0;
    d.frameStatus().qualityIndex = 9;  // beyond 8: not reported
    d.CheckCameraStatus();
    EXPECT_EQ(notices, (std::vector<std::pair<int, std::intptr_t>>{{4, 0}}));

    // Zoom of a type-3 camera is reported in percent.
    lumo::CameraIdentity identity;
    identity.typeCode = 12;
    identity.cameraType = 3;
    channel.setIdentity(identity);
    // Only a change is posted, so each row has to differ from the one before. Raw 0 comes after 10
    // for that reason, and raw 10 must already give 1.
    for (const auto& [raw, value] : std::vector<std::pair<int, int>>{{10, 1}, {0, 0}, {234, 100}}) {
        notices.clear();
        d.frameStatus().zoom = raw;
        d.CheckCameraStatus();
        EXPECT_EQ(only(lumo::kNoticeZoom), std::vector<std::intptr_t>{value}) << raw;
    }
}

TEST(FrameDownload, EndCodesMapToNoticeValues)
{
    // -1 is the code for a request without a usable answer and -2 for a refused one, as the
    // simulator test below shows. Codes without a value of their own, here -7 and 5, come out as
    // 100.
    const std::pair<int, int> table[] = {{-26, 7}, {-25, 6}, {-24, 5}, {-23, 4}, {-20, 0},
                                         {-2, 3},  {-1, 10}, {-7, 100}, {5, 100}};
    for (const auto& [code, value] : table)
        EXPECT_EQ(FrameDownloader::endNoticeValue(code, false), value) << code;
    // For code 0 the second argument decides: true gives the 101 of a requested stop, false the
    // general 100.
    EXPECT_EQ(FrameDownloader::endNoticeValue(0, true), 101);
    EXPECT_EQ(FrameDownloader::endNoticeValue(0, false), 100);
}

TEST(FrameDownload, OperationsOnAClosedChannelAnswerMinus200)
{
    lumo::CameraCommands channel(lumo::ChannelKind::CameraControl, "");
    lumo::FrameInfo info;
    FrameDownloader d(channel, info, {});
    EXPECT_EQ(d.SetFrameRateCode(2), -200);
    EXPECT_EQ(d.StartFrameDownload(), -200);
    EXPECT_EQ(d.RequestDownloadStop(), -200);
    EXPECT_EQ(d.PollDownload(), -200);
    EXPECT_EQ(d.SetFrameReverse(1), -200);
    // No download was ever started here, so this call must return instead of waiting for one to
    // end.
    d.stopAndWait();
}

TEST(FrameDownload, FrameRateCodesSetTheIntervalAndUnknownCodesAreKept)
{
    Script s = threePages();
    // No frame ever becomes ready, so the first download is still polling when the second start is
    // tried at the end and answered with -60.
    s.framesServed = 0;
    Download d(s);
    ASSERT_TRUE(d.connected);
    EXPECT_EQ(d.downloader->SetFrameRateCode(14), 0);
    EXPECT_EQ(d.downloader->frameInterval(), 500);
    EXPECT_EQ(d.downloader->SetFrameRateCode(7), -10);
    // The unknown code is remembered although it was answered with -10, while the interval stays
    // at the 500 ms of code 14. Code and interval can therefore disagree after a failed call.
    EXPECT_EQ(d.downloader->frameRateCode(), 7);
    EXPECT_EQ(d.downloader->frameInterval(), 500);
    // Checked before the download starts, because the start sends a 112 of its own.
    EXPECT_EQ(d.camera.logOf(112).size(), 1u) << "an unknown code is not sent";
    ASSERT_EQ(d.downloader->StartFrameDownload(), 0);
    EXPECT_EQ(d.downloader->StartFrameDownload(), -60);
}

// --- End to end against the camera simulator ---------------------------------

struct SimulatedPeer {
    // The simulator is started in the constructor so that its port is known when the derived class
    // connects. A constructor cannot use ASSERT, so the result is kept in started for the test to
    // check.
    explicit SimulatedPeer(const camsim::SimulatorOptions& options) : sim(options) { started = sim.start(); }
    camsim::Simulator sim;
    bool started = false;
};

class SimDownload : public SimulatedPeer, public Harness {
public:
    explicit SimDownload(const camsim::SimulatorOptions& options) : SimulatedPeer(options), Harness("", 300)
    {
        if (started)
            connectTo(sim.port());
    }
    // Reads the id from bytes 12 and 13, low byte first. Requests too short to hold it are left
    // out, so a missing id shows up as a shorter list.
    std::vector<int> frameIdsOf(int command) const
    {
        std::vector<int> ids;
        for (const auto& e : sim.log())
            if (e.command == command && e.bytes.size() >= 14)
                ids.push_back(e.bytes[12] | (e.bytes[13] << 8));
        return ids;
    }
    // The commands the camera received, for failure messages.
    std::string commandList() const
    {
        std::string list;
        for (const auto& e : sim.log())
            list += std::to_string(e.command) + " ";
        return list;
    }
    std::vector<camsim::LogEntry> commandsOf(int command) const
    {
        std::vector<camsim::LogEntry> entries;
        for (const auto& e : sim.log())
            if (e.command == command)
                entries.push_back(e);
        return entries;
    }
    std::vector<int> resentPages() const
    {
        std::vector<int> pages;
        for (const auto& e : sim.log())
            if (e.command == 240 && e.bytes.size() >= 16)
                pages.push_back(e.bytes[14] | (e.bytes[15] << 8));
        return pages;
    }
};

// Every kind of header: the frames decode, their comment's size item is the
// exact file length (cameras of types 11 and 20 write the length plus 6), a
// lost page is asked for once, and frame ids count up.
TEST(FrameDownloadWithSimulator, FramesOfEveryHeaderKindArriveDecodableAndALostPageIsRecovered)
{
    struct Case {
        const char* name;
        std::int16_t typeCode, cameraType;
        int frameCommand;
    };
    const Case cases[] = {{"type 0, built header", 0, 0, 128},
                          {"type 13, the camera's header with our comment", 12, 13, 129},
                          {"type 11, the camera's comment stamped", 12, 11, 129},
                          {"type 20, the camera's header", 12, 20, 129}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        camsim::SimulatorOptions options;
        options.startFlagSet = false;
        options.identity.typeCode = c.typeCode;
        options.identity.cameraType = c.cameraType;
        SimDownload d(options);
        ASSERT_TRUE(d.started) << d.sim.lastError();
        ASSERT_TRUE(d.connected);
        d.sim.loseFramePage(2, 1);
        ASSERT_EQ(d.downloader->StartFrameDownload(), 0);
        ASSERT_TRUE(d.waitFrames(3, 10000ms));
        d.downloader->stopAndWait();

        const auto frames = d.frames();
        const auto sequences = d.sequences();
        ASSERT_GE(frames.size(), 3u);
        for (std::size_t i = 0; i < frames.size(); ++i) {
            SCOPED_TRACE(i);
            const auto picture = platform::jpeg::GetPicture(frames[i]);
            ASSERT_TRUE(picture.has_value());
            EXPECT_EQ(picture->width, 320);
            EXPECT_EQ(picture->height, 240);
            EXPECT_EQ(lumo::commentSizeField(frames[i]), std::optional<std::uint32_t>(frames[i].size()));
            if (i > 0) {
                // Sequences are 16 bits wide and may wrap, so the difference is taken modulo 65536
                // and must be in the lower half: from 0xFFFE to 3 is a step of 5. An unchanged
                // sequence would pass this check, hence the next one.
                EXPECT_LT(static_cast<std::uint16_t>(sequences[i] - sequences[i - 1]), 0x8000) << "sequences increase";
                EXPECT_NE(sequences[i], sequences[i - 1]);
            }
        }
        EXPECT_EQ(d.resentPages(), std::vector<int>{2}) << "the lost page was asked for once";

        const auto ids = d.frameIdsOf(c.frameCommand);
        ASSERT_GE(ids.size(), 3u);
        EXPECT_EQ(ids[0], FrameDownloader::firstFrameId(d.channel.sessionSeed()));
        // Steps of exactly one also mean that no frame was asked for twice, so the lost page was
        // recovered by a resend and not by a new frame request.
        for (std::size_t i = 1; i < ids.size(); ++i)
            EXPECT_EQ(ids[i], (ids[i - 1] + 1) & 0xFFFF);
        auto blocks = d.frameIdsOf(254);
        EXPECT_GE(blocks.size(), frames.size());
        // Sorting brings equal ids together, so adjacent_find reports a frame that was blocked
        // more than once.
        std::sort(blocks.begin(), blocks.end());
        EXPECT_EQ(std::adjacent_find(blocks.begin(), blocks.end()), blocks.end()) << "one block per frame";
        EXPECT_EQ(d.endValues(), std::vector<std::intptr_t>{101});
        // The harness keeps copies of the bytes and no frames, so two frames are enough however
        // many pictures arrive.
        EXPECT_LE(d.downloader->framesMade(), 2u) << "the frames let go are used again";
    }
}

// How the download meets a camera that leaves a request unanswered, refuses
// it, answers too short or with the start flag set, or never sends a page
// it said would come. A reply too short for the field the command reads is
// no usable reply. The frame requests do not look at the start flag; the
// resend and block requests clear it (command 176) and go on.
TEST(FrameDownloadWithSimulator, ErrorPathsOfTheRequestsEndAsTheTableSays)
{
    struct Case {
        const char* name;
        std::function<void(camsim::Simulator&)> fault;
        int endCode;  // 0: the download goes on (frames arrive) until stopped
        std::intptr_t noticeValue;
        bool startFlagCleared;
    };
    using camsim::kAlways;
    // A missing or short reply ends the download with -1 and a refusal with -2, except that a
    // refused frame request also gives -1. The short replies stop just before the field that is
    // read: 6 bytes cut off the status word at 6 of a frame reply. The resend rows lose a page
    // first, because otherwise no resend would be sent.
    const Case cases[] = {
        {"jpeg mode unanswered", [](camsim::Simulator& s) { s.dropReplies(kAlways, 112); }, -1, 10, false},
        {"jpeg mode refused", [](camsim::Simulator& s) { s.refuseCommand(112); }, -2, 3, false},
        {"frame request unanswered", [](camsim::Simulator& s) { s.dropReplies(kAlways, 128); }, -1, 10, false},
        {"frame request refused", [](camsim::Simulator& s) { s.refuseCommand(128); }, -1, 10, false},
        {"frame request answered short", [](camsim::Simulator& s) { s.truncateReplies(6, 1, 128); }, -1, 10, false},
        {"frame request answered with the start flag",
         [](camsim::Simulator& s) { s.markStartFlagInReplies(1, 128); }, 0, 101, false},
        {"block request unanswered", [](camsim::Simulator& s) { s.dropReplies(1, 254); }, -1, 10, false},
        {"block request refused", [](camsim::Simulator& s) { s.refuseCommand(254); }, -2, 3, false},
        {"block request answered short", [](camsim::Simulator& s) { s.truncateReplies(4, 1, 254); }, -1, 10, false},
        {"block request answered with the start flag",
         [](camsim::Simulator& s) { s.markStartFlagInReplies(1, 254); }, 0, 101, true},
        {"resend unanswered",
         [](camsim::Simulator& s) {
             s.loseFramePage(2, 1);
             s.dropReplies(1, 240);
         },
         -1, 10, false},
        {"resend refused",
         [](camsim::Simulator& s) {
             s.loseFramePage(2, 1);
             s.refuseCommand(240);
         },
         -2, 3, false},
        {"resend answered short",
         [](camsim::Simulator& s) {
             s.loseFramePage(2, 1);
             s.truncateReplies(8, 1, 240);
         },
         -1, 10, false},
        {"resend answered gone",
         [](camsim::Simulator& s) {
             s.loseFramePage(1, 1);
             s.answerResendGone(1);
         },
         -20, 0, false},
        {"resend answered, the page never follows",
         [](camsim::Simulator& s) {
             s.loseFramePage(2, 1);
             s.answerResendWithoutPage(1);
         },
         -1, 10, false},
        {"resend answered with the start flag",
         [](camsim::Simulator& s) {
             s.loseFramePage(2, 1);
             s.markStartFlagInReplies(1, 240);
         },
         0, 101, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        camsim::SimulatorOptions options;
        options.startFlagSet = false;
        options.identity.typeCode = 0;
        options.identity.cameraType = 0;
        SimDownload d(options);  // resend window 0
        ASSERT_TRUE(d.started) << d.sim.lastError();
        ASSERT_TRUE(d.connected);
        // Set after the connection is open, so the faults meet the download's own requests and not
        // the opening.
        c.fault(d.sim);
        ASSERT_EQ(d.downloader->StartFrameDownload(), 0);
        if (c.endCode == 0) {
            // Two frames are awaited because the fault hits one reply only: the second frame shows
            // that the download really went on after it.
            ASSERT_TRUE(d.waitFrames(2, 10000ms));
            d.downloader->stopAndWait();
        } else {
            ASSERT_TRUE(d.waitEnded(10000ms)) << d.commandList();
            // This holds for the block request rows too, where the pages had all come: a frame is
            // handed over only after its block request has succeeded.
            EXPECT_TRUE(d.frames().empty());
        }
        EXPECT_EQ(d.downloader->endCode(), c.endCode);
        EXPECT_EQ(d.endValues(), std::vector<std::intptr_t>{c.noticeValue});
        EXPECT_EQ(!d.commandsOf(176).empty(), c.startFlagCleared);
        // The faults are removed first, so the command below depends only on the state the
        // download left the channel in.
        d.sim.clearFaults();
        EXPECT_EQ(d.channel.cl_nop(), 0) << "the command lock was released";
    }
}

}  // namespace

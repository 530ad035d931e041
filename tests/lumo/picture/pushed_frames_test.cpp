// Frames a camera pushes to its multicast group, put together by the frame
// download's assembly one datagram at a time: the simulated camera's own
// header and page packets, in order, out of order and with faults.

#include "lumo/picture/lumo_camera.h"
#include "tools/camsim/camera_state.h"
#include "tools/camsim/frame_server.h"
#include "tools/camsim/wire.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Pushed = lumo::FrameDownloader::PushedPacket;
using Datagram = std::vector<std::uint8_t>;

// Both members hold whole datagrams, byte for byte as take() gets them, so a test can reorder them
// or overwrite single fields before handing them in.
struct PushedPackets {
    Datagram header;
    std::vector<Datagram> pages;
};

// The simulated camera's next frame as it sends it to its group.
PushedPackets pushedFrame(camsim::FrameServer& server, std::uint16_t sequence)
{
    camsim::CameraState state;
    // The same three numbers as the fixture gives its camera; change both together.
    state.identity = {12, 11, 110};
    state.frameSize = {640, 480};  // a frame of several pages
    const camsim::FrameServer::PushedFrame frame = server.buildPushedFrame(state);
    PushedPackets packets;
    camsim::WireWriter h(packets.header);
    // Bytes 0 to 7 are the packet's own header: sequence, type 251, the length of the header
    // block, and zero. The block itself starts at byte 8. The damage cases overwrite the length at
    // byte 4.
    h.u16(0, sequence);
    h.u16(2, 251);
    h.i16(4, static_cast<std::int16_t>(frame.headerBlock.size()));
    h.u16(6, 0);
    h.bytes(8, frame.headerBlock);
    // Each page is copied because `frame` is const. Only bytes 0 to 3 are written here; the fields
    // the tests change later (16 page number, 18 page count, 20 data length) come from the server.
    for (Datagram page : frame.pages) {
        camsim::WireWriter w(page);
        w.u16(0, sequence);
        w.u16(2, 252);
        packets.pages.push_back(std::move(page));
    }
    return packets;
}

class PushedFramesTest : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so one stream is begun here. Tests that loop over
    // cases begin another one for each case.
    PushedFramesTest()
    {
        camera.setIdentity({12, 11, 110});
        camera.downloader().beginPushedStream();
    }
    Pushed take(const Datagram& d) { return camera.downloader().takePushedPacket(d); }

    // The process id keeps the names apart when several test processes run at the same time.
    lumo::CLumoCamera camera{"pushedtest" + std::to_string(::getpid())};
    camsim::FrameServer server;
};

TEST_F(PushedFramesTest, PagesInOrderMakeTheFrameAfterTheLastOne)
{
    const PushedPackets f = pushedFrame(server, 7);
    ASSERT_GE(f.pages.size(), 3u);
    EXPECT_EQ(take(f.header), Pushed::Taken);
    // Stops before the last page, which has to answer differently: FrameReady instead of Taken.
    for (std::size_t i = 0; i + 1 < f.pages.size(); ++i)
        EXPECT_EQ(take(f.pages[i]), Pushed::Taken) << i;
    EXPECT_EQ(take(f.pages.back()), Pushed::FrameReady);
    const auto frame = camera.frameInfo().frame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->sequence(), 7);
    const auto file = frame->file();
    ASSERT_GT(file.size(), 4u);
    // FF D8 is the start-of-image marker of a JPEG file.
    EXPECT_EQ(file[0], 0xFF);
    EXPECT_EQ(file[1], 0xD8);
}

TEST_F(PushedFramesTest, PacketsOutOfTurnAreRefusedOrDropTheFrame)
{
    struct Case {
        const char* what;
        // Indexes into the frame's pages in sending order; -1 the header.
        std::vector<int> order;
        // One outcome for each entry of `order`, compared as a whole, so a wrong answer in the
        // middle of a sequence shows too.
        std::vector<Pushed> outcomes;
    };
    const Case cases[] = {
        {"a page before any header", {0, -1}, {Pushed::Refused, Pushed::Taken}},
        // The last page ends the frame with a page missing: dropped, and the
        // missing page coming late is refused (the frame is over).
        {"pages 1, 3, 2 of 3", {-1, 0, 2, 1}, {Pushed::Taken, Pushed::Taken, Pushed::Dropped, Pushed::Refused}},
        {"a second header starts anew", {-1, 0, -1, 0, 1, 2},
         {Pushed::Taken, Pushed::Taken, Pushed::Taken, Pushed::Taken, Pushed::Taken, Pushed::FrameReady}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one camera and the sequence number 9; a new stream keeps what one case
        // left half done out of the next.
        camera.downloader().beginPushedStream();
        PushedPackets f = pushedFrame(server, 9);
        // Three pages: the first two and the last.
        f.pages = {f.pages[0], f.pages[1], f.pages.back()};
        // The frame may have more than three pages, so the three kept are made to agree with each
        // other: each says 3 as the page count.
        for (Datagram& page : f.pages) {
            camsim::WireWriter w(page);
            w.u16(18, 3);  // page count
        }
        // Page numbers count from 1. The last page still has its number from the full frame, so it
        // becomes 3 of 3.
        camsim::WireWriter(f.pages[2]).u16(16, 3);
        std::vector<Pushed> got;
        for (int index : c.order)
            got.push_back(take(index < 0 ? f.header : f.pages[static_cast<std::size_t>(index)]));
        EXPECT_EQ(got, c.outcomes);
    }
}

TEST_F(PushedFramesTest, DamagedPacketsNeverMakeAFrame)
{
    struct Case {
        const char* what;
        std::function<void(PushedPackets&)> damage;
        // The answer to the last packet handed in. Refused stands for a header that is turned
        // down: there the answers to the pages are not compared, only that no frame comes out.
        Pushed atEnd;
    };
    const Case cases[] = {
        {"header longer than 1300", [](PushedPackets& f) { camsim::WireWriter(f.header).i16(4, 1301); }, Pushed::Refused},
        {"header cut short", [](PushedPackets& f) { f.header.resize(20); }, Pushed::Refused},
        {"page number beyond the count", [](PushedPackets& f) { camsim::WireWriter(f.pages.back()).u16(16, 999); },
         Pushed::Dropped},
        {"page count beyond the page table", [](PushedPackets& f) {
             for (Datagram& p : f.pages)
                 camsim::WireWriter(p).u16(18, 300);
         }, Pushed::Dropped},
        {"data length beyond a page", [](PushedPackets& f) { camsim::WireWriter(f.pages.back()).u16(20, 1400); },
         Pushed::Dropped},
        {"unknown packet type", [](PushedPackets& f) { camsim::WireWriter(f.pages.back()).u16(2, 253); },
         Pushed::Unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        camera.downloader().beginPushedStream();
        // Empties the frame info, so that the null check at the end speaks of this case alone.
        camera.frameInfo().clear();
        PushedPackets f = pushedFrame(server, 11);
        c.damage(f);
        Pushed last = take(f.header);
        for (const Datagram& page : f.pages) {
            // Stops at the first Dropped, which can come before the last page. A page after it
            // would be answered with Refused, as the test above shows, and hide the outcome.
            last = take(page);
            if (last == Pushed::Dropped)
                break;
        }
        if (c.atEnd != Pushed::Refused)
            EXPECT_EQ(last, c.atEnd);
        EXPECT_EQ(camera.frameInfo().frame(), nullptr);
    }
}

}  // namespace

// The simulated memory card: the list records as the camera sends them, a
// recording of the recording engine put on the card with the times and
// frame count of its header, and the answers of a deletion.

#include <cstring>
#include <fstream>
#include <iterator>

#include "camsim_test_support.h"
#include "engine_recordings.h"
#include "test_support.h"
#include "tools/camsim/commands.h"

namespace camsimtest {
namespace {

using camsim::CameraState;

CameraState::CardFile named(const std::string& name)
{
    CameraState::CardFile f;
    std::memcpy(f.name.data(), name.data(), std::min(name.size(), f.name.size()));
    return f;
}

// Records of 64 bytes back to back: the name's first 27 bytes, NUL-ended
// when shorter, a zero byte at 27, both times and the count in place.
TEST(CamsimCard, ListRecordsHoldNameTimesAndCountInPlace)
{
    CameraState s;
    const std::string names[] = {"a.rec", std::string(27, 'n'), std::string(32, 'l')};
    for (std::size_t i = 0; i < std::size(names); ++i) {
        CameraState::CardFile f = named(names[i]);
        for (std::size_t k = 0; k < 8; ++k) {
            f.start[k] = static_cast<std::uint16_t>(100 * i + k);
            f.end[k] = static_cast<std::uint16_t>(100 * i + 50 + k);
        }
        f.count = static_cast<std::int32_t>(70000 + i);
        s.cardFiles.push_back(f);
    }
    const Bytes list = camsim::cardFileList(s);
    ASSERT_EQ(list.size(), 3u * 64);
    for (std::size_t i = 0; i < std::size(names); ++i) {
        SCOPED_TRACE(names[i]);
        const std::size_t at = i * 64;
        const std::string expected = names[i].substr(0, 27);
        EXPECT_EQ(std::string(list.begin() + static_cast<long>(at), list.begin() + static_cast<long>(at + expected.size())),
                  expected);
        for (std::size_t b = at + expected.size(); b < at + 28; ++b)
            EXPECT_EQ(list[b], 0) << "byte " << b - at;
        for (std::size_t k = 0; k < 8; ++k) {
            EXPECT_EQ(le16(list, at + 28 + 2 * k), 100 * i + k);
            EXPECT_EQ(le16(list, at + 44 + 2 * k), 100 * i + 50 + k);
        }
        EXPECT_EQ(le32(list, at + 60), 70000 + i);
    }
    EXPECT_TRUE(camsim::cardFileList(CameraState{}).empty());
}

// A recording made by the recording engine goes on the card with its own
// bytes, and its list record carries the header's times and frame count;
// another file counts one and has no times.
TEST(CamsimCard, RecordingOnTheCardCarriesItsHeader)
{
    kdtest::TempDir temp;
    const auto& dir = temp.path();
    const auto file = dir / "r.rec";
    recordings::record(file, recordings::at(2026, 12, 17, 10, 1, 2), recordings::at(2026, 12, 17, 10, 3, 4), 4,
                       dir / "none.ini");
    std::ifstream in(file, std::ios::binary);
    Bytes bytes{std::istreambuf_iterator<char>(in), {}};
    ASSERT_GT(bytes.size(), 8390u);

    const CameraState::CardFile card = camsim::cardFileOf("r.rec", bytes);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(card.name.data())), "r.rec");
    EXPECT_EQ(card.size, bytes.size());
    EXPECT_EQ(camsim::cardFileContent(card), bytes);
    EXPECT_EQ(card.count, 4);
    const std::array<std::uint16_t, 8> start{2026, 12, 0, 17, 10, 1, 2, 0};
    const std::array<std::uint16_t, 8> end{2026, 12, 0, 17, 10, 3, 4, 0};
    EXPECT_EQ(card.start[0], start[0]);
    EXPECT_EQ(card.start[1], start[1]);
    EXPECT_EQ(card.start[3], start[3]);
    EXPECT_EQ((std::array{card.start[4], card.start[5], card.start[6]}), (std::array{start[4], start[5], start[6]}));
    EXPECT_EQ((std::array{card.end[4], card.end[5], card.end[6]}), (std::array{end[4], end[5], end[6]}));

    const CameraState::CardFile other = camsim::cardFileOf("notes.txt", Bytes(9000, 'x'));
    EXPECT_EQ(other.count, 1);
    EXPECT_EQ(other.start, (std::array<std::uint16_t, 8>{}));
    EXPECT_EQ(camsim::cardFileContent(other), Bytes(9000, 'x'));
}

class CamsimCardDelete : public ClearedSimulatorFixture {};

// Deleting one file (197): 0 deleted (the others stay), 2 no such file, 3
// while the camera records onto the card (nothing deleted).
TEST_F(CamsimCardDelete, AnswersAndWhatStaysOnTheCard)
{
    const struct {
        const char* what;
        bool recording;
        const char* nameHex;
        const char* reply;
        std::size_t left;
    } cases[] = {
        {"deleted", false, "62", "34 12 00 00 00 00", 2},
        {"no such file", false, "63", "34 12 00 00 02 00", 3},
        {"recording onto the card", true, "62", "34 12 00 00 03 00", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sim.updateState([&](CameraState& s) {
            s.cardFiles = {named("a"), named("b"), named("d")};
            s.localRecording = c.recording;
        });
        std::string request = "34 12 c5 00 00 00 00 00 00 00 00 00 " + std::string(c.nameHex);
        for (int i = 0; i < 39; ++i)
            request += " 00";
        EXPECT_EQ(toHex(ask(request)), toHex(hex(c.reply)));
        const CameraState s = sim.state();
        ASSERT_EQ(s.cardFiles.size(), c.left);
        EXPECT_EQ(s.cardFiles.front().name[0], 'a');
        EXPECT_EQ(s.cardFiles.back().name[0], 'd');
    }
}

// A slow card holds the pages of its next transfer back once: they still
// come after the opening reply, and the next transfer is not held.
TEST_F(CamsimCardDelete, ASlowCardHoldsItsFirstPagesBackOnce)
{
    sim.updateState([](CameraState& s) {
        s.cardFiles = {named("a"), named("b")};
        s.cardFirstPagesDelayMs = 300;
    });
    const std::string listRequest = "34 12 c3 00 00 00 00 00 00 00 00 00 ee ee 00 00 00 00 00 00";
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(toHex(ask(listRequest)), toHex(hex("34 12 00 00 00 00 01 00 02 00 00 00")));
        const auto page = client.receive(kReplyTimeout);
        ASSERT_TRUE(page.has_value());
        EXPECT_EQ(page->bytes.size(), 28u + 2 * 64);
        EXPECT_EQ(sim.state().cardFirstPagesDelayMs, 0);
    }
}

}  // namespace
}  // namespace camsimtest

// The snapshot slot tables, the names of the forms and temporary files, and
// the time in a snapshot window's caption (from the clock, or from the time
// stamp in a JPEG still's comment).

#include "app/liveview/snapshot_slots.h"
#include "app/liveview/snapshot_time.h"
#include "platform/jpeg/jpeg.h"

#include <QImage>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace app::liveview;

SnapshotOrder orderOf(std::initializer_list<int> entries)
{
    SnapshotOrder order{};
    std::size_t position = 1;
    for (int slot : entries)
        order[position++] = static_cast<std::int16_t>(slot);
    return order;
}

TEST(SnapshotSlots, TheOrderListClosesItsGapsAndStaysEndedByZero)
{
    struct Case {
        const char* what;
        SnapshotOrder before;
        int removed;
        SnapshotOrder after;
        int nextPosition;
    };
    SnapshotOrder full{};
    for (int position = 1; position <= 16; ++position)
        full[static_cast<std::size_t>(position)] = static_cast<std::int16_t>(17 - position);
    SnapshotOrder fullWithoutTen = full;
    for (std::size_t position = 7; position < 17; ++position)
        fullWithoutTen[position] = full[position + 1];
    fullWithoutTen[16] = 0;
    const Case cases[] = {
        {"window 3 of 5, 3, 9", orderOf({5, 3, 9}), 3, orderOf({5, 9}), 3},
        {"the first", orderOf({5, 3, 9}), 5, orderOf({3, 9}), 3},
        {"the last", orderOf({5, 3, 9}), 9, orderOf({5, 3}), 3},
        {"a slot not listed", orderOf({5, 3, 9}), 4, orderOf({5, 3, 9}), 4},
        {"slot 0 (the list's end) is never removed", orderOf({5, 3}), 0, orderOf({5, 3}), 3},
        {"the only one", orderOf({7}), 7, orderOf({}), 1},
        {"from a full list", full, 10, fullWithoutTen, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SnapshotOrder order = c.before;
        removeFromOrder(order, c.removed);
        EXPECT_EQ(order, c.after);
        EXPECT_EQ(order[17], 0);
        EXPECT_EQ(firstFreeOrderPosition(order), c.nextPosition);
    }
    EXPECT_EQ(firstFreeOrderPosition(full), 0) << "sixteen windows fill the list";
    EXPECT_EQ(full[17], 0);
}

TEST(SnapshotSlots, TheLowestFreeSlotIsTaken)
{
    SnapshotSlotFlags used{};
    EXPECT_EQ(lowestFreeSlot(used), 1);
    for (int slot = 1; slot <= 16; ++slot)
        used[static_cast<std::size_t>(slot)] = -1;
    EXPECT_EQ(lowestFreeSlot(used), 0);
    used[3] = 0;
    EXPECT_EQ(lowestFreeSlot(used), 3);
    used[0] = 0;  // entry 0 is no slot
    used[3] = -1;
    EXPECT_EQ(lowestFreeSlot(used), 0);
}

TEST(SnapshotSlots, FormAndTemporaryFileNames)
{
    EXPECT_EQ(snapshotTempName(false, 1234, 3), "KD12343");
    EXPECT_EQ(snapshotTempName(false, 1234, 10), "KD123410");
    EXPECT_EQ(snapshotTempName(true, 1234, 10), "BKD123410");
    EXPECT_TRUE(isBitmapTempName("BKD123410"));
    EXPECT_FALSE(isBitmapTempName("KD123410"));

    struct Case {
        const char* name;
        int slot;
    };
    const Case cases[] = {
        {"frmSnap1", 1}, {"frmSnap12", 12}, {"frmSnap16", 16}, {"frmSnap17", 0}, {"frmSnap0", 0},
        {"frmSnap", 0},  {"frmSnap1x", 0},  {"frmSnap-1", 0},  {"frmCamW_P8", 0}, {"frmSnap123", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(slotOfFormName(QLatin1String(c.name)), c.slot);
    }
    for (int slot = 1; slot <= 16; ++slot)
        EXPECT_EQ(slotOfFormName(snapshotFormName(slot)), slot);
}

TEST(SnapshotTime, TheCaptionTimeKeepsTheFirstTwoDigitsOfTheMilliseconds)
{
    struct Case {
        ClockTime time;
        const char* text;
    };
    const Case cases[] = {
        {{14, 5, 9, 45}, "14:05:09:45"},  {{14, 5, 9, 5}, "14:05:09:05"},   {{14, 5, 9, 120}, "14:05:09:12"},
        {{14, 5, 9, 123}, "14:05:09:12"}, {{0, 0, 0, 0}, "00:00:00:00"},    {{23, 59, 59, 999}, "23:59:59:99"},
        {{9, 0, 1, 10}, "09:00:01:10"},   {{9, 0, 1, 100}, "09:00:01:10"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(snapshotTimeText(c.time), QLatin1String(c.text)) << c.text;
}

std::vector<std::uint8_t> stillWithComment(const std::string& comment)
{
    QImage picture(32, 24, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    return platform::jpeg::encode(picture, 80, comment);
}

TEST(SnapshotTime, TheTimeStampOfAStillComesFromItsComment)
{
    const std::string stamped = "size =       1234; reverse = 0; timestamp = 20261217140509045; camera = Gate;";
    const std::vector<std::uint8_t> good = stillWithComment(stamped);
    std::vector<std::uint8_t> cut(good.begin(), good.begin() + 60);  // inside the comment
    std::vector<std::uint8_t> notJpeg = good;
    notJpeg[1] = 0x00;
    struct Case {
        const char* what;
        std::vector<std::uint8_t> file;
        std::optional<ClockTime> time;
    };
    const Case cases[] = {
        {"a still of the camera control", good, ClockTime{14, 5, 9, 45}},
        {"no comment", stillWithComment({}), std::nullopt},
        {"a comment without a time stamp", stillWithComment("size = 1; reverse = 0;"), std::nullopt},
        {"a time stamp cut short", stillWithComment("timestamp = 2026121714"), std::nullopt},
        {"letters in the time stamp", stillWithComment("timestamp = 2026121714O509045;"), std::nullopt},
        {"an hour past 23", stillWithComment("timestamp = 20261217250509045;"), std::nullopt},
        {"the file cut inside the comment", cut, std::nullopt},
        {"not a JPEG file", notJpeg, std::nullopt},
        {"an empty file", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(jpegCommentTime(c.file), c.time);
    }
}

}  // namespace

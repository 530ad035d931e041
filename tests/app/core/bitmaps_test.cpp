// The program's drawn pictures: every number the forms ask for exists with
// its documented size and depth, the animation frames differ from each
// other, and numbers the program has no picture for give none.

#include "app/core/bitmaps.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using app::core::bitmapResource;
using app::core::waitIconFrame;

TEST(Bitmaps, TheLogoFramesAreDistinctPicturesOfTheDocumentedSize)
{
    std::vector<QImage> frames;
    for (int number : {1301, 1321, 1322, 1323, 1324, 1325, 1326, 1327, 1328, 1329, 1330, 1331, 1332, 1333, 1334,
                       1335, 1336, 1337}) {
        const QImage frame = bitmapResource(number);
        ASSERT_FALSE(frame.isNull()) << number;
        EXPECT_EQ(frame.size(), QSize(447, 221)) << number;
        EXPECT_EQ(frame.depth(), 24) << number;
        for (const QImage& earlier : frames)
            EXPECT_NE(frame, earlier) << number;
        frames.push_back(frame);
    }
}

TEST(Bitmaps, NumbersWithoutAPictureGiveANullImage)
{
    for (int number : {0, -1, 1300, 1302, 1320, 1338, 1024, 9999})
        EXPECT_TRUE(bitmapResource(number).isNull()) << number;
}

TEST(Bitmaps, TheWaitIconHasEightDistinctFrames)
{
    std::vector<QImage> frames;
    for (int i = 0; i < 8; ++i) {
        const QImage frame = waitIconFrame(i);
        ASSERT_FALSE(frame.isNull()) << i;
        EXPECT_EQ(frame.size(), QSize(40, 40));
        for (const QImage& earlier : frames)
            EXPECT_NE(frame, earlier) << i;
        frames.push_back(frame);
    }
    EXPECT_TRUE(waitIconFrame(8).isNull());
    EXPECT_TRUE(waitIconFrame(-1).isNull());
}

}  // namespace

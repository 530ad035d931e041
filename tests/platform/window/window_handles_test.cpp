// Window handles: one per living window, never a pointer, naming nothing
// once the window has gone or the handle was released.

#include "platform/window/window_handles.h"

#include <QObject>
#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(WindowHandles, OneHandlePerWindowWhileItLives)
{
    EXPECT_EQ(platform::windowHandle(nullptr), 0);
    EXPECT_EQ(platform::windowOfHandle(0), nullptr);

    auto first = std::make_unique<QObject>();
    QObject second;
    const std::int32_t a = platform::windowHandle(first.get());
    const std::int32_t b = platform::windowHandle(&second);
    EXPECT_NE(a, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(platform::windowHandle(first.get()), a) << "asked again: the same handle";
    EXPECT_EQ(platform::windowOfHandle(a), first.get());
    EXPECT_EQ(platform::windowOfHandle(b), &second);

    // A gone window: its handle names nothing, even when a new object takes
    // its address.
    first.reset();
    EXPECT_EQ(platform::windowOfHandle(a), nullptr);
    auto third = std::make_unique<QObject>();
    EXPECT_NE(platform::windowHandle(third.get()), a);

    // A released handle names nothing; the window gets a new one.
    platform::releaseWindowHandle(b);
    EXPECT_EQ(platform::windowOfHandle(b), nullptr);
    const std::int32_t again = platform::windowHandle(&second);
    EXPECT_NE(again, b);
    EXPECT_EQ(platform::windowOfHandle(again), &second);
    EXPECT_EQ(platform::windowOfHandle(-5), nullptr);
}

}  // namespace

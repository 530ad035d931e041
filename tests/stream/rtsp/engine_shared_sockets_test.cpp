// The engine's sockets in the slots it shares with the stream link: the
// link's receiver thread may poll them until the link's threads are gone,
// so a destroyed engine leaves them open in the slots for the link.

#include "engine_fixture.h"

#include <fcntl.h>
#include <unistd.h>

namespace enginetest {
namespace {

bool isOpen(int fd) { return fd >= 0 && ::fcntl(fd, F_GETFD) != -1; }

TEST_F(EngineTest, ADestroyedEngineLeavesTheSharedSocketsToTheLink)
{
    ASSERT_TRUE(connect());
    const int rtsp = socketSlots[kRtspSocketSlot].load();
    const int rtp = socketSlots[kRtpSocketSlot].load();
    ASSERT_TRUE(isOpen(rtsp));
    ASSERT_TRUE(isOpen(rtp));

    engine.reset();
    EXPECT_EQ(socketSlots[kRtspSocketSlot].load(), rtsp);
    EXPECT_EQ(socketSlots[kRtpSocketSlot].load(), rtp);
    EXPECT_TRUE(isOpen(rtsp)) << "still there for the receiver that polls it";
    EXPECT_TRUE(isOpen(rtp));
    for (auto& slot : socketSlots) {
        const int fd = slot.exchange(-1);
        if (fd >= 0)
            ::close(fd);
    }
}

}  // namespace
}  // namespace enginetest

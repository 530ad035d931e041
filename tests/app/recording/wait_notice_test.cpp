// The wait-notice launcher when the notice cannot be started: the caller
// learns it at once and goes on; ending the notice then does nothing.

#include "app/recording/wait_notice_program.h"
#include "test_support.h"

#include <sys/stat.h>

#include <chrono>

namespace {

namespace fs = std::filesystem;

TEST(WaitNoticeProgram, AMissingProgramDoesNotStopTheCaller)
{
    kdtest::TempDir dir;
    kdtest::writeFile(dir / "not-executable", "#!/bin/sh\nsleep 100\n");
    ::chmod((dir / "not-executable").c_str(), 0600);
    fs::create_directories(dir / "folder");
    for (const fs::path& program : {dir / "ovrel", dir / "not-executable", dir / "folder"}) {
        SCOPED_TRACE(program.string());
        app::recording::WaitNoticeProgram notice(program);
        EXPECT_FALSE(notice.start(3));
        EXPECT_FALSE(notice.running());
        notice.end();
        EXPECT_FALSE(notice.running());
    }
}

}  // namespace

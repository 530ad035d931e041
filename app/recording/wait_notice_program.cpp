#include "app/recording/wait_notice_program.h"

#include "app/core/session_state.h"
#include "platform/paths/paths.h"

#include <chrono>
#include <string>

namespace app::recording {

WaitNoticeProgram::WaitNoticeProgram() : WaitNoticeProgram(platform::paths::installFolder() / "ovrel") {}

WaitNoticeProgram::WaitNoticeProgram(std::filesystem::path program) : program_(std::move(program))
{
    process_.setKillOnDestroy(true);
}

WaitNoticeProgram::~WaitNoticeProgram()
{
    end();
}

bool WaitNoticeProgram::start(int messageNumber)
{
    end();
    // The notice reads the UI texts of the program folder, its current folder.
    const std::filesystem::path& folder = core::session().AppPath;
    return process_.start(program_.string(), {std::to_string(messageNumber), "0"}, folder.string());
}

void WaitNoticeProgram::end()
{
    // The notice installs no handler: SIGTERM ends it at once, and the short
    // grace only bounds the wait for a notice that is stuck.
    process_.terminate(std::chrono::milliseconds(1000));
}

}  // namespace app::recording

#pragma once
// The wait-notice program ovrel, run beside a blocking operation of the
// window thread: start() launches it from the install folder with the
// message number and "0" (no shell, never waiting for it) in the program
// folder; end() ends it with SIGTERM and reaps it. When it cannot be started
// the caller goes on without the notice and end() does nothing.

#include "platform/process/child_process.h"

#include <filesystem>

namespace app::recording {

class WaitNoticeProgram {
public:
    // The program: "ovrel" of the install folder unless `program` is given.
    WaitNoticeProgram();
    explicit WaitNoticeProgram(std::filesystem::path program);
    ~WaitNoticeProgram();  // ends a notice still shown
    WaitNoticeProgram(const WaitNoticeProgram&) = delete;
    WaitNoticeProgram& operator=(const WaitNoticeProgram&) = delete;

    // Shows the [WAIT_A] text `messageNumber`; false (and no notice) when
    // the program cannot be started. A notice already shown is ended first.
    bool start(int messageNumber);
    // Ends the notice and reaps its process; nothing when none runs.
    void end();

    bool running() { return process_.running(); }
    pid_t pid() const { return process_.pid(); }
    const std::filesystem::path& program() const { return program_; }

private:
    std::filesystem::path program_;
    platform::ChildProcess process_;
};

}  // namespace app::recording

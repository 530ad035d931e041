/*
 * Shared helpers for the tests: a scratch folder and a lowered file size limit that undo
 * themselves on destruction, waits that keep the event loop turning, and plain reading and writing
 * of files. The waits work in short slices on the calling thread, so posted messages of that
 * thread are handled between two looks at the condition. The environment check decides whether a
 * missing tool skips or fails a test.
 */
#include "test_support.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kdtest {

bool underCi()
{
    const char* ci = std::getenv("CI");
    if (!ci)
        return false;
    const std::string value(ci);
    return !value.empty() && value != "0" && value != "false";
}

testing::TestPartResult::Type missingToolResult()
{
    return underCi() ? testing::TestPartResult::kFatalFailure : testing::TestPartResult::kSkip;
}

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "kdtest-XXXXXX").string();
    // mkdtemp replaces the X's in the buffer itself, so pattern holds the folder's real name only
    // after this call.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir()
{
    // The error_code overload reports a failed removal here instead of throwing out of a
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

bool waitFor(const std::function<bool()>& pred, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!pred()) {
        // A last look after the deadline: the predicate may have turned true since the loop
        // condition tested it.
        if (std::chrono::steady_clock::now() >= deadline)
            return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

void failStuck(const std::string& what)
{
    ADD_FAILURE() << what << " (the test program ends here)";
    std::fflush(stdout);
    std::fflush(stderr);
    // _Exit runs no destructors or exit handlers and need not flush stdio, hence the two flushes
    // above.
    std::_Exit(1);
}

void pumpEvents(std::chrono::milliseconds duration)
{
    // At least one pass, so that pumpEvents(0ms) handles what is already
    // posted instead of nothing.
    const auto deadline = std::chrono::steady_clock::now() + duration;
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (std::chrono::steady_clock::now() >= deadline)
            return;
        QThread::msleep(1);
    }
}

std::string readFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const std::filesystem::path& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

FileSizeLimit::FileSizeLimit(rlim_t limit)
{
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    // Ignored before the limit drops, because the default action of SIGXFSZ ends the process.
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = saved_;
    // The hard limit stays as it was, so the destructor may raise the soft one again without
    // privileges.
    lowered.rlim_cur = limit;
    ::setrlimit(RLIMIT_FSIZE, &lowered);
}

FileSizeLimit::~FileSizeLimit()
{
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previousHandler_);
}

}  // namespace kdtest

/*
 * Wraps one QProcess whose output is appended to two strings by drain(). The accessors, the waits
 * and finish() all call it before they look, so text is only added and an offset into it stays
 * valid.
 */
#include "child_process.h"

#include "test_support.h"

namespace viewertest {

ChildProcess::~ChildProcess()
{
    if (!finished_)
        finish(std::chrono::milliseconds(5000));
}

bool ChildProcess::start(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment)
{
    process_.setProcessEnvironment(environment);
    process_.start(program, arguments);
    started_ = process_.waitForStarted(10000);
    return started_;
}

void ChildProcess::send(const std::string& line)
{
    const std::string bytes = line + "\n";
    process_.write(bytes.data(), static_cast<qint64>(bytes.size()));
    process_.waitForBytesWritten(5000);
}

void ChildProcess::drain()
{
    out_ += process_.readAllStandardOutput().toStdString();
    err_ += process_.readAllStandardError().toStdString();
}

const std::string& ChildProcess::out()
{
    drain();
    // A reference to the member, so a caller that keeps it sees later output too.
    return out_;
}

const std::string& ChildProcess::err()
{
    drain();
    return err_;
}

bool ChildProcess::waitUntil(const std::function<bool(const std::string& out, const std::string& err)>& done,
                             std::chrono::milliseconds timeout)
{
    return kdtest::waitFor(
        [&] {
            drain();
            return done(out_, err_);
        },
        timeout);
}

std::optional<int> ChildProcess::finish(std::chrono::milliseconds timeout)
{
    // Set even when nothing was started, so the destructor does not finish a second time.
    finished_ = true;
    if (!started_)
        return std::nullopt;
    process_.closeWriteChannel();
    const bool ended = kdtest::waitFor([&] { return process_.state() == QProcess::NotRunning; }, timeout);
    if (!ended) {
        process_.kill();
        process_.waitForFinished(5000);
    }
    // The last output may still be in QProcess's buffers after the exit, so it is collected here,
    // also after a kill.
    drain();
    if (!ended || process_.exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    return process_.exitCode();
}

}  // namespace viewertest

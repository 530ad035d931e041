#pragma once
// A program a test starts beside itself: its standard output and error
// gathered as they come (whenever the test's event loop runs), its input
// written line by line, every wait bounded; at the end it is asked to end
// (its input closed) and killed when it does not.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace viewertest {

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // False (see error()) when the program did not start.
    bool start(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment);
    bool started() const { return started_; }
    bool running() const { return process_.state() != QProcess::NotRunning; }

    // Writes `line` and a line break to its input.
    void send(const std::string& line);

    // Everything it wrote so far.
    const std::string& out();
    const std::string& err();

    // Runs the event loop until `done` sees the output (out, err) or the time
    // is up; returns `done`'s last value.
    bool waitUntil(const std::function<bool(const std::string& out, const std::string& err)>& done,
                   std::chrono::milliseconds timeout);

    // Closes its input and waits up to `timeout` for it to end; kills it
    // after that. Its exit code when it ended by itself, else nothing.
    std::optional<int> finish(std::chrono::milliseconds timeout);

    std::string error() const { return process_.errorString().toStdString(); }

private:
    void drain();

    QProcess process_;
    std::string out_;
    std::string err_;
    bool started_ = false;
    bool finished_ = false;
};

}  // namespace viewertest

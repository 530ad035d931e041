/*
 * Runs a Python RTSP server script as a child process and learns its port from what it prints.
 * missingPackages() first lets a test ask whether the script can run at all; the constructor then
 * blocks until the port is known, and the destructor ends the child.
 */
#include "real_rtsp_server.h"

#include <gtest/gtest.h>

#include <QString>

#include <chrono>
#include <map>
#include <mutex>

namespace kdtest {
namespace {

std::optional<std::string> runCheck(const std::string& script)
{
    QProcess check;
    check.start(QString::fromUtf8(KD_REAL_RTSP_PYTHON3), {QString::fromStdString(script), "--check"});
    if (!check.waitForFinished(30000)) {
        // The second wait lets the killed child end before its QProcess is destroyed.
        check.kill();
        check.waitForFinished(5000);
        return "the server's check did not finish";
    }
    if (check.exitStatus() == QProcess::NormalExit && check.exitCode() == 0)
        return std::nullopt;
    const std::string why = check.readAllStandardError().trimmed().toStdString();
    return why.empty() ? std::string("python3 cannot run the server script") : why;
}

}  // namespace

std::optional<std::string> RealRtspServer::missingPackages(const std::string& script)
{
    static std::mutex lock;
    static std::map<std::string, std::optional<std::string>> checked;
    // Held during the check too, so a second caller waits for the result instead of starting its
    // own. Failures are remembered as well.
    const std::lock_guard<std::mutex> guard(lock);
    const auto found = checked.find(script);
    if (found != checked.end())
        return found->second;
    return checked.emplace(script, runCheck(script)).first->second;
}

RealRtspServer::RealRtspServer(const std::string& script, const QStringList& arguments)
{
    process_.start(QString::fromUtf8(KD_REAL_RTSP_PYTHON3), QStringList{QString::fromStdString(script)} + arguments);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::string out;
    while (std::chrono::steady_clock::now() < deadline && process_.state() != QProcess::NotRunning) {
        process_.waitForReadyRead(200);
        out += process_.readAllStandardOutput().toStdString();
        // Output can arrive in pieces; without the newline "ready 85" might be the start of a
        // longer port number.
        if (const std::size_t at = out.find("ready "); at != std::string::npos && out.find('\n', at) != std::string::npos) {
            port_ = static_cast<std::uint16_t>(std::stoi(out.substr(at + 6)));
            return;
        }
    }
    ADD_FAILURE() << "the RTSP server did not start: " << out << process_.readAllStandardError().toStdString();
}

RealRtspServer::~RealRtspServer()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    // Asks first and kills only after five seconds.
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

}  // namespace kdtest

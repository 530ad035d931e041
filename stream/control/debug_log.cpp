/*
 * Turns messages into prefixed lines and appends them to the file at the set path. Write and the
 * callback from sink both end in WriteText, which drops an unwanted line before any file work,
 * then stamps and appends it under the mutex that also guards the path. The log starts disabled
 * and without a path, so both must be set first.
 */
#include "stream/control/debug_log.h"

#include "stream/control/utf8_prefix.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <ctime>

namespace stream::control {

namespace {

// "%Y/%m/%d %X " of the current local time.
std::string dateTimeText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[64];
    const std::size_t n = std::strftime(text, sizeof text, "%Y/%m/%d %X ", &local);
    return std::string(text, n);
}

// Writes all of `text`; false when the file refuses part of it.
bool writeAll(int fd, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        // A signal that interrupts the call before any byte is written is no failure, so the same
        // bytes are tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

void DebugLog::SetPath(std::string_view path)
{
    std::lock_guard guard(lock_);
    path_ = utf8Prefix(path, kMaxPathBytes);
}

std::string DebugLog::path() const
{
    std::lock_guard guard(lock_);
    return path_;
}

std::string DebugLog::levelPrefix(int level)
{
    char bracket[32];
    const int n = std::snprintf(bracket, sizeof bracket, "[%3d]\t", level);
    std::string prefix(bracket, static_cast<std::size_t>(std::max(n, 0)));
    // Level 100 gives two tabs and 300 gives four; the clamp keeps a level such as -250, which
    // works out at -1, from becoming a huge count.
    if (level != 0)
        prefix.append(static_cast<std::size_t>(std::max(level / 100 + 1, 0)), '\t');
    return prefix;
}

int DebugLog::Write(int level, const char* format, ...)
{
    if (!wanted(level))
        return kWritten;
    va_list args;
    va_start(args, format);
    // The measuring pass uses up its va_list, so it gets a copy and the real pass keeps the
    // original.
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::string message;
    if (length > 0) {
        // The extra byte holds vsnprintf's terminator and is cut off again below.
        message.resize(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(message.data(), message.size(), format, args);
        message.resize(static_cast<std::size_t>(length));
    }
    va_end(args);
    return WriteText(level, message);
}

int DebugLog::WriteText(int level, std::string_view message)
{
    if (!wanted(level))
        return kWritten;
    std::string line = levelPrefix(level);
    line.append(message);
    line.append("\r\n");

    std::lock_guard guard(lock_);
    // The time is taken under the lock so that the lines' times rise with
    // their order in the file.
    line.insert(0, dateTimeText());
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return kOpenFailed;
    const bool whole = writeAll(fd, line);
    ::close(fd);
    return whole ? kWritten : kWriteFailed;
}

graph::LogSink DebugLog::sink()
{
    // The callback captures this, so the DebugLog must outlive it; the write result is discarded.
    return [this](int level, std::string_view line) { WriteText(level, line); };
}

}  // namespace stream::control

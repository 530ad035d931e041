#pragma once
// DebugLog: the streaming control's text log, "Log.txt" in the capture
// folder. Each line is
//
//     <local date and time "%Y/%m/%d %X "><"[%3d]\t" level><tabs><message>\r\n
//
// where a non-zero level adds level / 100 + 1 tabs, so the loader's inner
// steps stand indented under its entry lines. The file is opened, appended
// to and closed for every line, under one lock, so a line is on disk when
// Write returns and lines from several threads never mix.
//
// Levels: 0 errors, results and "###" lines; 100 entry and exit lines; 200
// inner steps; 300 close steps. A line is written when the log is enabled
// and its level is at most the threshold (0 until someone sets it).

#include "stream/graph/graph_log.h"

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

namespace stream::control {

inline constexpr const char* kLogFileName = "Log.txt";
inline constexpr const char* kLogStartLine = "------------------------ START ------------------------";
// The threshold the graph's log uses: every level of the loader is written.
inline constexpr int kGraphLogThreshold = 300;

class DebugLog {
public:
    static constexpr std::size_t kMaxPathBytes = 259;

    enum Result : int { kWritten = 0, kOpenFailed = -1, kWriteFailed = -2 };

    DebugLog() = default;
    DebugLog(const DebugLog&) = delete;
    DebugLog& operator=(const DebugLog&) = delete;

    // The log file's path, cut to kMaxPathBytes bytes (never inside a
    // character).
    void SetPath(std::string_view path);
    void SetEnabled(bool enabled) { enabled_.store(enabled, std::memory_order_relaxed); }
    void SetThreshold(int level) { threshold_.store(level, std::memory_order_relaxed); }

    bool enabled() const { return enabled_.load(std::memory_order_relaxed); }
    int threshold() const { return threshold_.load(std::memory_order_relaxed); }
    std::string path() const;

    // One line from a printf format: kWritten (also when the line is not
    // for the log), kOpenFailed, kWriteFailed. A failed line is dropped.
    int Write(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // One line of ready text.
    int WriteText(int level, std::string_view message);

    // The sink the graph writes its lines through.
    graph::LogSink sink();

    // The fixed start of a line for `level`: "[%3d]\t" and the tabs.
    static std::string levelPrefix(int level);

private:
    bool wanted(int level) const { return enabled() && level <= threshold(); }

    std::atomic<bool> enabled_{false};
    std::atomic<int> threshold_{0};
    mutable std::mutex lock_;
    std::string path_;
};

}  // namespace stream::control

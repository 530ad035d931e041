#pragma once
// When the video output's last fill started and ended (nullopt before any);
// a start later than the end: a fill is running now. Read by a watchdog on
// another thread.

#include <chrono>
#include <optional>

namespace stream::graph {

struct VideoFillTimes {
    std::optional<std::chrono::steady_clock::time_point> lastStart;
    std::optional<std::chrono::steady_clock::time_point> lastEnd;
};

}  // namespace stream::graph

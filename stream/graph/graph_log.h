#pragma once
// The graph's log lines go to a sink its owner passes in (the control's
// debug log): one call per line, with a level (0 errors, results and "###"
// lines; 100 steps). The sink is called from the GUI thread, the streaming
// thread and the event thread, so it must take its own lock. Without a sink
// nothing is formatted.

#include <functional>
#include <string_view>

namespace stream::graph {

using LogSink = std::function<void(int level, std::string_view line)>;

constexpr int kLogResult = 0;
constexpr int kLogStep = 100;

class GraphLog {
public:
    GraphLog() = default;
    explicit GraphLog(LogSink sink) : sink_(std::move(sink)) {}

    bool enabled() const { return static_cast<bool>(sink_); }
    void write(int level, const char* format, ...) const __attribute__((format(printf, 3, 4)));

private:
    LogSink sink_;
};

}  // namespace stream::graph

#include "stream/graph/graph_log.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace stream::graph {

void GraphLog::write(int level, const char* format, ...) const
{
    if (!sink_)
        return;
    char line[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (n < 0)
        return;
    // A longer line is cut at the buffer's end rather than dropped.
    sink_(level, std::string_view(line, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof line - 1)));
}

}  // namespace stream::graph

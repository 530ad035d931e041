#pragma once
// What the graph's tests share: camera-like streams made once per run, a log
// sink that keeps the lines, and the pictures the grabber passes on.

#include "gov_fixture.h"
#include "stream/graph/decoding_graph.h"
#include "stream/graph/yuv_to_rgb.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace kdtest::graph {

// The stream for `params`, made on first use and kept for the run (its files
// go with the folder when the program ends).
inline const gov::Stream& streamFor(const gov::StreamParams& params)
{
    static TempDir folder;
    static std::map<std::tuple<int, int, int, int, int>, gov::Stream> streams;
    const auto key = std::make_tuple(params.width, params.height, params.rate, params.frames, params.govLength);
    auto it = streams.find(key);
    if (it == streams.end()) {
        std::string error;
        auto made = gov::makeStream(folder.path(), params, &error);
        if (!made)
            throw std::runtime_error("cannot make the test stream: " + error);
        it = streams.emplace(key, std::move(*made)).first;
    }
    return it->second;
}

class LogLines {
public:
    stream::graph::LogSink sink()
    {
        return [this](int level, std::string_view line) {
            std::lock_guard lock(mutex_);
            lines_.push_back({level, std::string(line)});
        };
    }
    int count(const std::string& line) const
    {
        std::lock_guard lock(mutex_);
        int n = 0;
        for (const auto& l : lines_)
            n += l.second == line;
        return n;
    }
    bool contains(const std::string& part) const
    {
        std::lock_guard lock(mutex_);
        for (const auto& l : lines_)
            if (l.second.find(part) != std::string::npos)
                return true;
        return false;
    }
    std::string all() const
    {
        std::lock_guard lock(mutex_);
        std::string text;
        for (const auto& l : lines_)
            text += "[" + std::to_string(l.first) + "] " + l.second + "\n";
        return text;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<int, std::string>> lines_;
};

// Every picture the grabber passes on, in order.
class Pictures {
public:
    void attach(stream::graph::DecodingGraph& graph)
    {
        graph.grabber()->setCallback([this](const stream::graph::MediaSample& s) { record(s); });
    }
    void record(const stream::graph::MediaSample& s)
    {
        std::lock_guard lock(mutex_);
        pictures_.push_back({s.picture, s.yuv});
    }
    std::size_t count() const
    {
        std::lock_guard lock(mutex_);
        return pictures_.size();
    }
    // Pictures that came as 4:2:0 planes are converted when asked for.
    QImage at(std::size_t i) const
    {
        std::lock_guard lock(mutex_);
        if (i >= pictures_.size())
            return QImage();
        const auto& [image, yuv] = pictures_[i];
        return yuv ? stream::graph::toRgb32Image(*yuv) : image;
    }
    bool waitFor(std::size_t n, std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) const
    {
        return kdtest::waitFor([&] { return count() >= n; }, limit);
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<QImage, stream::graph::YuvPictureRef>> pictures_;
};

// Pushes the planes of one camera GOV as the control does; the number of
// planes queued.
inline int pushGov(stream::graph::DecodingGraph& graph, const gov::Bytes& govBytes)
{
    int queued = 0;
    for (const auto& plane : gov::planesOf(govBytes))
        queued += graph.pushVideoSample(plane);
    return queued;
}

}  // namespace kdtest::graph

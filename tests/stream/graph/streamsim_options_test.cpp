// streamsim's stream options: picture size, rate, variant, length and
// speed reach the stream the server's media side makes; bad values are
// refused with a message.

#include "tools/camsim/streamserver/cli.h"

#include <gtest/gtest.h>

namespace {

using camsim::streamserver::CliParse;
using camsim::streamserver::parseCommandLine;

TEST(StreamsimOptions, StreamOptionsReachTheMedia)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::function<bool(const camsim::streamserver::AsfMediaOptions&)> check;
    };
    const Case cases[] = {
        {"defaults", {}, [](const auto& m) {
             return m.stream.width == 176 && m.stream.height == 144 && !m.stream.halfRate && m.stream.video
                    && m.stream.audio && m.stream.durationMs == 120000 && m.speed == 1.0;
         }},
        {"large pictures at half rate", {"--size", "352x288", "--rate", "7.5"},
         [](const auto& m) { return m.stream.width == 352 && m.stream.height == 288 && m.stream.halfRate; }},
        {"audio only", {"--variant", "audio-only"}, [](const auto& m) { return !m.stream.video && m.stream.audio; }},
        {"video only", {"--variant", "video-only"}, [](const auto& m) { return m.stream.video && !m.stream.audio; }},
        {"lost picture start", {"--variant", "lost-frame-start"}, [](const auto& m) { return m.stream.lostFrameStart >= 0; }},
        {"time jump", {"--variant", "time-jump"}, [](const auto& m) { return m.stream.jumpAfterFrame >= 0; }},
        {"bad length packet", {"--variant", "bad-length-packet"},
         [](const auto& m) { return m.stream.badLengthPacket >= 0; }},
        {"foreign stream", {"--variant", "foreign-stream"},
         [](const auto& m) { return m.stream.foreignStreamPacket >= 0; }},
        {"length and speed", {"--stream-seconds", "30", "--speed", "2.5"},
         [](const auto& m) { return m.stream.durationMs == 30000 && m.speed == 2.5; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CliParse parsed = parseCommandLine(c.args);
        ASSERT_TRUE(parsed.options) << parsed.error;
        EXPECT_TRUE(c.check(parsed.options->media));
    }
}

TEST(StreamsimOptions, BadStreamOptionsAreRefused)
{
    const std::vector<std::vector<std::string>> cases = {
        {"--size", "320x240"}, {"--size", "176"},        {"--rate", "30"},          {"--variant", "nonsense"},
        {"--stream-seconds", "0"}, {"--stream-seconds", "9999"}, {"--speed", "0"}, {"--speed", "fast"},
        {"--speed", "1e9"},    {"--size"},
    };
    for (const auto& args : cases) {
        const CliParse parsed = parseCommandLine(args);
        EXPECT_FALSE(parsed.options) << args[0];
        EXPECT_FALSE(parsed.error.empty());
    }
}

}  // namespace

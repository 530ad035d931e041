// The graph's audio output when the stream server's source comes after the
// graph was built, as the control builds it at creation: the audio output
// renders for the default audio format from then on, so mute is there
// before any view; without a sound device it stays unrendered.

#include "stream/asf/asf_loader.h"
#include "stream/graph/decoding_graph.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace stream::graph;

class SilentSink : public AudioSink {
public:
    bool start(int, int) override { return true; }
    void write(std::span<const std::int16_t>) override {}
    std::int64_t playedMs() const override { return 0; }
    void setVolume(double) override {}
    void stop() override {}
};

TEST(GraphServerAudio, AServerSourceGivenAfterTheBuildRendersTheAudioOutput)
{
    struct Case {
        const char* what;
        bool soundDevice;
        bool audioMissing;
    };
    const Case cases[] = {
        {"a sound device", true, false},
        {"no sound device", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DecodingGraph graph;
        ServerRoadOptions options;
        if (c.soundDevice)
            options.audioSinks = [] { return std::make_unique<SilentSink>(); };
        else
            options.audioSinks = [] { return std::unique_ptr<AudioSink>(); };
        graph.setServerRoadOptions(options);
        ASSERT_EQ(graph.initialise(nullptr, 1000), 0);
        EXPECT_TRUE(graph.audioMissing()) << "no stream server yet: no audio decoder";

        graph.setServerSource(std::make_unique<stream::asf::CAsfLoader>());
        EXPECT_EQ(graph.audioMissing(), c.audioMissing);
        EXPECT_EQ(graph.mute(true), 1);
        EXPECT_EQ(graph.muted(), !c.audioMissing) << "the mute state follows only a rendered audio output";
    }
}

}  // namespace

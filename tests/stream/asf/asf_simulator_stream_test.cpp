// The simulator's ASF stream, written to a file, is read by Debian's
// ffprobe and ffmpeg and by GStreamer's asfdemux: the independent check that
// the peer the session is tested against speaks the format.

#include "asf_test_support.h"
#include "test_support.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace asftest {
namespace {

// Each variant is read three ways: ffprobe for codecs, width and duration, ffmpeg for a full
// decode, and asfdemux for data on every stream the variant has.
TEST(AsfSimulatorStream, DebianToolsReadEveryVariant)
{
    if (!haveTool("ffprobe") || !haveTool("ffmpeg") || !haveTool("gst-launch-1.0"))
        KD_MISSING_TOOL() << "ffmpeg and gstreamer1.0-tools (with gstreamer1.0-plugins-ugly) are needed";
    // codecs is the list as the loop below builds it, with a comma after each name. width is
    // compared just where there is a video line, so audio-only has 0.
    struct Case {
        const char* what;
        camsim::asf::StreamOptions options;
        const char* codecs;
        int width;
    };
    // Starts from the default options with 3000 ms of stream, then lets the row change what it
    // tests; the duration check relies on that length.
    auto with = [](auto change) {
        camsim::asf::StreamOptions o;
        o.durationMs = 3000;
        change(o);
        return o;
    };
    const Case cases[] = {
        {"176x144 at 15, 128-byte audio", with([](auto&) {}), "mpeg4,adpcm_g726,", 176},
        {"352x288 at 7.5, 256-byte audio",
         with([](auto& o) { o.width = 352; o.height = 288; o.halfRate = true; o.audioObjectBytes = 256; }),
         "mpeg4,adpcm_g726,", 352},
        {"video only, key frames 2 s apart", with([](auto& o) { o.audio = false; o.keyIntervalMs = 2000; }), "mpeg4,", 176},
        {"audio only", with([](auto& o) { o.video = false; }), "adpcm_g726,", 0},
        {"filled header extension", with([](auto& o) { o.filledHeaderExtension = true; }), "mpeg4,adpcm_g726,", 176},
        {"header over 1998 bytes", with([](auto& o) { o.bigHeader = true; }), "mpeg4,adpcm_g726,", 176},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kdtest::TempDir dir;
        const auto s = simulatedStream(c.options);
        const auto file = dir / "stream.asf";
        const Bytes bytes = s.bytes();
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before a tool opens the file.
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        if (c.options.bigHeader)
            EXPECT_GT(s.header.size(), 1998u + 50u);

        const ToolRun probe = runTool("ffprobe", {"-v", "error", "-show_entries", "stream=codec_name,width:format=duration",
                                                  "-of", "csv=p=0", file.string()},
                                      dir.path());
        ASSERT_EQ(probe.exitCode, 0) << probe.output;
        std::string codecs;
        std::istringstream lines(probe.output);
        std::string line;
        double duration = 0;
        // ffprobe prints one line per stream and one for the duration. A line starting with a
        // codec name is a stream; another line that is not empty is read as the duration. If a
        // stream line has no comma, find returns npos and substr keeps it whole.
        while (std::getline(lines, line)) {
            if (line.rfind("mpeg4", 0) == 0 || line.rfind("adpcm_g726", 0) == 0)
                codecs += line.substr(0, line.find(',')) + ",";
            // Comparing the whole line also checks the width, for example mpeg4,176.
            if (line.rfind("mpeg4", 0) == 0)
                EXPECT_EQ(line, "mpeg4," + std::to_string(c.width));
            else if (!line.empty() && line.rfind("adpcm", 0) != 0)
                duration = std::atof(line.c_str());
        }
        EXPECT_EQ(codecs, c.codecs);
        EXPECT_NEAR(duration, 3.0, 0.2);

        const ToolRun decode = runTool("ffmpeg", {"-v", "error", "-i", file.string(), "-f", "null", "-"}, dir.path());
        EXPECT_EQ(decode.exitCode, 0);
        // ffmpeg can exit with 0 after reporting decoding errors. runTool captures the error
        // output as well, so an empty output is the stricter check.
        EXPECT_EQ(decode.output, "");

        // The arguments go to the program without a shell, so each exclamation mark is an element
        // of its own. A branch is added just for streams the variant has, and each has its own
        // queue so that one sink waiting for data does not hold up the other.
        std::vector<std::string> gst{"-v", "filesrc", "location=" + file.string(), "!", "asfdemux", "name=d"};
        if (c.options.video)
            gst.insert(gst.end(), {"d.video_0", "!", "queue", "!", "fakesink", "name=v", "silent=false"});
        if (c.options.audio)
            gst.insert(gst.end(), {"d.audio_0", "!", "queue", "!", "fakesink", "name=a", "silent=false"});
        const ToolRun demux = runTool("gst-launch-1.0", gst, dir.path());
        EXPECT_EQ(demux.exitCode, 0) << demux.output;
        // With -v and silent=false a fakesink reports the buffers it gets under its own name. The
        // exit code alone would not show that data reached it.
        if (c.options.video)
            EXPECT_NE(demux.output.find("(v:sink)"), std::string::npos) << "asfdemux gave no picture";
        if (c.options.audio)
            EXPECT_NE(demux.output.find("(a:sink)"), std::string::npos) << "asfdemux gave no audio";
    }
}

}  // namespace
}  // namespace asftest

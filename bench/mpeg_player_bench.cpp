// The MPEG-4 player's slider on a one-hour recording (7,200 GOVs of 15
// pictures at 30 per second), against libavcodec decoding one of its GOVs:
//  mpeg_player/reference  the GOV parsed and decoded from memory by
//                         libavcodec's MPEG-4 decoder
//  mpeg_player/slider     one slider step of the player: the item written to
//                         a temporary file, decoded and drawn by picMpeg4
// The recording (320 x 240 GOVs of the simulated camera, 16 distinct ones
// repeated) is written once into a temp folder.
#include "app/core/form_timer.h"
#include "app/core/forms.h"
#include "app/core/session_state.h"
#include "app/recording/frmWork_Playback_Mpeg.h"
#include "app/recording/player_link.h"
#include "app/recording/playback_state.h"
#include "bench/bench_support.h"
#include "lumo/recordplay/recorded_file_format.h"
#include "tools/camsim/rtsp/gov_encoder.h"

#include <QApplication>
#include <QSlider>

#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <fstream>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The number of GOVs written, the header's frameCount and the PlayFrameCount that BM_Slider
// expects all come from this one value.
constexpr int kGovs = 7200;
constexpr int kDistinct = 16;

// Keeps the distinct GOVs in memory beside the file made from them, so BM_Reference decodes the
// same bytes that stand in the file as items 1, 17, 33 and so on.
class Recording {
public:
    Recording()
    {
        camsim::GovEncoder encoder(camsim::StreamFormat{});
        for (int i = 0; i < kDistinct; ++i) {
            auto gov = encoder.nextGov();
            if (!gov)
                throw std::runtime_error("cannot encode a GOV: " + encoder.error());
            govs_.push_back(std::move(*gov));
        }
        lumo::recfile::Header header;
        // The fields run year, month, weekday, day, hour, minute, second, millisecond. Hour 10 to
        // hour 11 matches 7,200 GOVs of half a second each.
        header.firstFrame = {2026, 12, 4, 17, 10, 0, 0, 0};
        header.lastFrame = {2026, 12, 4, 17, 11, 0, 0, 0};
        // One recorded item is a whole GOV, so the count is 7,200 and not the 108,000 pictures.
        header.frameCount = kGovs;
        const auto head = lumo::recfile::headerBytes(header);
        std::ofstream out(file(), std::ios::binary);
        out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
        for (int i = 0; i < kGovs; ++i) {
            const camsim::Bytes& gov = govs_[static_cast<std::size_t>(i % kDistinct)];
            out.write(reinterpret_cast<const char*>(gov.data()), static_cast<std::streamsize>(gov.size()));
        }
        if (!out)
            throw std::runtime_error("cannot write the recording");
    }
    fs::path file() const { return folder_.path() / "hour.m4r"; }
    const camsim::Bytes& gov() const { return govs_.front(); }

private:
    kdbench::ScratchFolder folder_;
    std::vector<camsim::Bytes> govs_;
};

// Built on the first call and shared from then on. If the constructor throws, the next call tries
// again.
const Recording& recording()
{
    static const Recording r;
    return r;
}

// Makes the recording the only entry of the shared playback state before the open call, which
// takes no arguments. BM_Slider checks the returned form for null.
app::recording::frmWork_Playback_Mpeg* openPlayer()
{
    auto& pb = app::recording::playback();
    app::recording::RecordingListEntry entry;
    entry.FileName = QString::fromStdString(recording().file().string());
    entry.ListText = QStringLiteral("hour");
    pb.SerialPlayList.assign(1, entry);
    pb.PlaybackFile = entry.FileName;
    app::recording::OpenMpegPlaybackWait();
    return app::core::forms::loaded<app::recording::frmWork_Playback_Mpeg>(
        QLatin1String(app::recording::kMpegPlayer));
}

// No event loop runs between benchmarks, so objects handed to deleteLater would linger. Sending
// the DeferredDelete events here destroys them at once.
void closePlayer()
{
    app::core::forms::unload(QLatin1String(app::recording::kMpegPlayer));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_Reference(benchmark::State& state)
{
    const camsim::Bytes& gov = recording().gov();
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MPEG4);
    AVCodecContext* context = codec ? avcodec_alloc_context3(codec) : nullptr;
    AVCodecParserContext* parser = av_parser_init(AV_CODEC_ID_MPEG4);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // The checks stop at the first failure, so avcodec_open2 never sees a null context. Both
    // branches reach the frees below, which accept null pointers.
    if (!context || !parser || !packet || !frame || avcodec_open2(context, codec, nullptr) < 0) {
        state.SkipWithError("no MPEG-4 decoder");
    } else {
        for (auto _ : state) {
            int pictures = 0;
            const std::uint8_t* data = gov.data();
            int left = static_cast<int>(gov.size());
            // Runs while bytes are left and then once more with null input, which makes the parser
            // hand out the packet it still holds. That extra pass clears data before the outSize
            // test, so the loop ends even when no packet comes out.
            while (left > 0 || data) {
                std::uint8_t* out = nullptr;
                int outSize = 0;
                const int used = av_parser_parse2(parser, context, &out, &outSize, left > 0 ? data : nullptr, left,
                                                  AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
                if (left > 0) {
                    data += used;
                    left -= used;
                } else {
                    data = nullptr;  // the parser's last packet is out
                }
                // The parser can take in bytes without completing a packet; there is nothing to
                // decode yet.
                if (outSize == 0)
                    continue;
                packet->data = out;
                packet->size = outSize;
                // One packet may yield no picture or several, so frames are fetched until the
                // decoder has none ready.
                if (avcodec_send_packet(context, packet) == 0)
                    while (avcodec_receive_frame(context, frame) == 0)
                        ++pictures;
            }
            // Drops the decoder's state, so the next iteration does not build on pictures of this
            // one.
            avcodec_flush_buffers(context);
            if (pictures == 0) {
                // Leaves by break, not return, so that the frees after the loop still run.
                state.SkipWithError("the GOV does not decode");
                break;
            }
            benchmark::DoNotOptimize(pictures);
        }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    if (parser)
        av_parser_close(parser);
    avcodec_free_context(&context);
}

void BM_Slider(benchmark::State& state)
{
    auto* player = openPlayer();
    if (!player || app::recording::playback().PlayFrameCount != kGovs) {
        state.SkipWithError("the player did not open the recording");
        closePlayer();
        return;
    }
    // Slider positions count from 1. Each step adds 1010 and wraps within 1 to 7200: 1, 1011, 2021
    // and so on to 7071, then (7071 + 1009) % 7200 + 1 = 881.
    int position = 1;
    for (auto _ : state) {
        // A stride through the whole hour, never the same item twice in a row.
        position = (position + 1009) % kGovs + 1;
        // QSlider emits valueChanged only when the value differs from the current one, so a
        // repeated position would time an empty call.
        player->sldPictBar->setValue(position);
    }
    // Catches a run in which the slider moved but the player never wrote an item.
    if (player->m_FrameTmpFile.isEmpty())
        state.SkipWithError("no item was shown");
    closePlayer();
}

}  // namespace

BENCHMARK(BM_Reference)->Name("mpeg_player/reference")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Slider)->Name("mpeg_player/slider")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Qt picks its platform plugin here, so the variable has to be set before. The 0 in setenv
    // keeps a value already in the environment.
    QApplication application(argc, argv);
    app::core::FormTimer::holdAll(true);
    kdbench::ScratchFolder home;
    kdbench::useProgramFolder(home.path());
    app::core::SessionState& s = app::core::session();
    s.AppPath = home.path();
    s.LocalizeFile = fs::path(KD_SOURCE_DIR) / "localize" / "Lumo.ini";
    app::recording::registerMpegPlayer();
    // Writes the file before the benchmarks start, so a failure to encode shows up here and not in
    // the middle of a run.
    recording();
    return kdbench::runBenchmarks(argc, argv);
}

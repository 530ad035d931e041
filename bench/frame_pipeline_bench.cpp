// One live frame from scan data to the drawn picture, against a bare
// TurboJPEG decode of the same frame file:
//  frame_pipeline/reference/WxH  tjDecompress2 of the complete frame file
//                                into a buffer (BGR, bottom-up)
//  frame_pipeline/pipeline/WxH   what the control does per frame: takes a
//                                frame of the download's pool, puts the
//                                scan data in behind the header room (as
//                                the pages land), writes the JFIF header in
//                                front of them and the EOI behind, reads
//                                the comment, shares the frame through
//                                FrameInfo, delivers it through
//                                CLumoCamera::DeliverFrame (decode with the
//                                180-degree turn, picture lock, the frame
//                                made the current picture), draws it into
//                                the canvas (UpdateImage) and releases the
//                                lock as the control's new-frame handler
//                                does.
//  frame_pipeline/upright/WxH    the same for a camera mounted normally
//  frame_pipeline/time_stamp/WxH the same (upright) with the time stamp
//                                drawn over every frame
//  frame_pipeline/deliver/WxH    the first part alone (turned): assembly,
//                                DeliverFrame and the lock release
//  frame_pipeline/update_image/WxH  the second part alone: UpdateImage of
//                                an already decoded frame
//  frame_pipeline/update_image_stamp/WxH  the same with the time stamp on
//  frame_pipeline/lean32/WxH     a yardstick for the pipeline: the same
//                                work with 32-bit pixels: assembly in a
//                                buffer, decode straight to BGRX, the
//                                picture lock, one pass that turns the
//                                picture into an RGB32 canvas kept from
//                                frame to frame (the format the control
//                                paints with)
// The scan data come from the simulated camera's encoder (test pattern,
// quality value 50, luminance 2x1), exactly as a type-0 camera sends them.
#include "bench/bench_support.h"
#include "lumo/picture/frame.h"
#include "lumo/picture/frame_download.h"
#include "lumo/picture/jfif.h"
#include "lumo/picture/lumo_camera.h"
#include "platform/jpeg/jpeg.h"
#include "platform/paths/paths.h"
#include "tools/camsim/jpeg_encoder.h"
#include "tools/camsim/test_pattern.h"

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace {

// The client's quality value for the camera's default quality index 2 and
// scale code 0x10 (2 x 25), and its sampling code for 2x1 luminance.
constexpr int kQuality = 50;
constexpr int kSamplingTwoByOne = 1;
constexpr std::size_t kFrameBufferSize = 1024 * 1024;

// Scan data of one test-pattern frame, encoded with the tables the client
// rebuilds.
const std::vector<std::uint8_t>& scanData(int width, int height)
{
    static std::map<std::pair<int, int>, std::vector<std::uint8_t>> cache;
    auto& scan = cache[{width, height}];
    if (scan.empty()) {
        camsim::JpegSettings settings;
        settings.qualityValue = kQuality;
        settings.samplingTwoByOne = true;
        const auto file = camsim::encodeJpeg(camsim::renderTestPattern(width, height, 17), settings);
        if (file) {
            if (auto parts = camsim::splitAtScan(*file))
                scan = std::move(parts->scan);
        }
    }
    return scan;
}

// Header, scan data and EOI into `buffer`; the file's length (0 when it
// does not fit).
std::size_t assembleFrame(std::vector<std::uint8_t>& buffer, int width, int height,
                          const std::vector<std::uint8_t>& scan)
{
    const std::size_t header = lumo::BuildJfifHeader(buffer, width, height, kSamplingTwoByOne, kQuality, 1,
                                                     static_cast<std::uint32_t>(scan.size()), lumo::localTimeNow());
    const std::size_t size = header + scan.size() + 2;
    if (header == 0 || size > buffer.size())
        return 0;
    std::memcpy(buffer.data() + header, scan.data(), scan.size());
    buffer[header + scan.size()] = 0xFF;
    buffer[header + scan.size() + 1] = 0xD9;
    return size;
}

void reference(benchmark::State& state, int width, int height)
{
    std::vector<std::uint8_t> file(kFrameBufferSize);
    const std::size_t size = assembleFrame(file, width, height, scanData(width, height));
    if (size == 0) {
        state.SkipWithError("frame");
        return;
    }
    tjhandle handle = tjInitDecompress();
    std::vector<std::uint8_t> target(lumo::CLumoCamera::kDecodeBufferSize);
    for (auto _ : state) {
        int rc = tjDecompress2(handle, file.data(), static_cast<unsigned long>(size), target.data(), width, 0,
                               height, TJPF_BGR, TJFLAG_BOTTOMUP);
        if (rc != 0) {
            state.SkipWithError("decode");
            break;
        }
        benchmark::ClobberMemory();
    }
    tjDestroy(handle);
}

// A frame as the download completes it: taken from the pool, the scan data
// behind the header room (where the pages land), the header written in
// front of them and the EOI behind, the comment read; then shared.
std::shared_ptr<const lumo::Frame> assembleShared(lumo::FramePool& pool, int width, int height, bool reverse,
                                                  std::uint16_t sequence, const std::vector<std::uint8_t>& scan)
{
    using lumo::FrameDownloader;
    std::unique_ptr<lumo::Frame> frame = pool.take();
    if (!frame)
        return nullptr;
    const std::span<std::uint8_t> storage = frame->storage();
    const std::size_t room = FrameDownloader::kHeaderRoom;
    std::memcpy(storage.data() + room, scan.data(), scan.size());
    const std::size_t header = lumo::kBuiltHeaderFixedLength + lumo::kEmptyNameCommentLength;
    if (lumo::BuildJfifHeader(storage.subspan(room - header, header), width, height, kSamplingTwoByOne, kQuality,
                              reverse ? 1 : 0, static_cast<std::uint32_t>(scan.size()), lumo::localTimeNow()) != header)
        return nullptr;
    storage[room + scan.size()] = 0xFF;
    storage[room + scan.size() + 1] = 0xD9;
    frame->setFile(room - header, header + scan.size() + 2);
    frame->setFacts({width, height, reverse, sequence});
    frame->readComment(nullptr);
    return pool.share(std::move(frame));
}

// All: every stage for a camera mounted upside down (the turn runs);
// Upright: every stage for a camera mounted normally; TimeStamp: Upright
// with the time stamp on.
enum class Stages { All, Upright, TimeStamp, Deliver, UpdateImage, UpdateImageStamp };

void pipeline(benchmark::State& state, int width, int height, Stages stages)
{
    const auto& scan = scanData(width, height);
    if (scan.empty()) {
        state.SkipWithError("scan");
        return;
    }
    lumo::CLumoCamera camera("bench-pipeline-" + std::to_string(width));
    lumo::FramePool pool(lumo::FrameDownloader::kFrameStorage);
    lumo::FrameInfo& info = camera.frameInfo();
    const bool drawn = stages == Stages::All || stages == Stages::Upright || stages == Stages::TimeStamp;
    const bool stamp = stages == Stages::TimeStamp || stages == Stages::UpdateImageStamp;
    const bool reverse = !(stages == Stages::Upright || stamp);
    lumo::SetTimeStampSettings(stamp ? 1 : 0, 255, 255, 255, 0, 0, 0, 0, 2, 10, 5);
    std::uint16_t sequence = 0;
    if (stages == Stages::UpdateImage || stages == Stages::UpdateImageStamp) {
        info.publish(assembleShared(pool, width, height, reverse, ++sequence, scan));
        camera.DeliverFrame();
        camera.LockPictureSemaphore(2);
        for (auto _ : state) {
            camera.UpdateImage();
            benchmark::ClobberMemory();
        }
        if (camera.frameWidth() != width)
            state.SkipWithError("frame not drawn");
        lumo::SetTimeStampSettings(0, 255, 255, 255, 0, 0, 0, 0, 2, 10, 5);
        return;
    }
    for (auto _ : state) {
        info.busy = 1;
        if (++sequence == 0)
            sequence = 1;
        info.publish(assembleShared(pool, width, height, reverse, sequence, scan));
        info.busy = 0;
        camera.DeliverFrame();
        if (drawn)
            camera.UpdateImage();
        camera.LockPictureSemaphore(2);
        benchmark::ClobberMemory();
    }
    if (camera.decodedWidth() != width || camera.lastDeliveredSequence() != sequence ||
        (drawn && camera.frameWidth() != width) || pool.framesMade() > 2)
        state.SkipWithError("frame not delivered and drawn, or frames not used again");
    lumo::SetTimeStampSettings(0, 255, 255, 255, 0, 0, 0, 0, 2, 10, 5);
}

void lean32(benchmark::State& state, int width, int height)
{
    const auto& scan = scanData(width, height);
    if (scan.empty()) {
        state.SkipWithError("scan");
        return;
    }
    lumo::CLumoCamera camera("bench-lean32-" + std::to_string(width));  // for its picture lock
    std::vector<std::uint8_t> buffer(kFrameBufferSize);
    std::vector<std::uint32_t> work(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    QImage canvas(width, height, QImage::Format_RGB32);
    tjhandle handle = tjInitDecompress();
    for (auto _ : state) {
        const std::size_t size = assembleFrame(buffer, width, height, scan);
        if (tjDecompress2(handle, buffer.data(), static_cast<unsigned long>(size),
                          reinterpret_cast<unsigned char*>(work.data()), width, 0, height, TJPF_BGRX, 0) != 0) {
            state.SkipWithError("decode");
            break;
        }
        camera.LockPictureSemaphore(1);
        // Turned by 180 degrees: canvas row y is row h-1-y read backwards.
        for (int y = 0; y < height; ++y) {
            const std::uint32_t* row = work.data() + static_cast<std::size_t>(height - 1 - y) * static_cast<std::size_t>(width);
            std::reverse_copy(row, row + width, reinterpret_cast<std::uint32_t*>(canvas.scanLine(y)));
        }
        camera.LockPictureSemaphore(2);
        benchmark::ClobberMemory();
    }
    tjDestroy(handle);
}

}  // namespace

int main(int argc, char** argv)
{
    // The camera object reads its settings file in a private program folder.
    const kdbench::ScratchFolder folder;
    kdbench::useProgramFolder(folder.path());
    // The time stamp is drawn with a font: that needs the GUI application.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication application(argc, argv);

    for (const auto& [w, h] : {std::pair{320, 240}, std::pair{640, 480}}) {
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        benchmark::RegisterBenchmark(("frame_pipeline/reference/" + size).c_str(), reference, w, h);
        benchmark::RegisterBenchmark(("frame_pipeline/pipeline/" + size).c_str(), pipeline, w, h, Stages::All);
        benchmark::RegisterBenchmark(("frame_pipeline/upright/" + size).c_str(), pipeline, w, h, Stages::Upright);
        benchmark::RegisterBenchmark(("frame_pipeline/time_stamp/" + size).c_str(), pipeline, w, h,
                                     Stages::TimeStamp);
        benchmark::RegisterBenchmark(("frame_pipeline/deliver/" + size).c_str(), pipeline, w, h, Stages::Deliver);
        benchmark::RegisterBenchmark(("frame_pipeline/update_image/" + size).c_str(), pipeline, w, h,
                                     Stages::UpdateImage);
        benchmark::RegisterBenchmark(("frame_pipeline/update_image_stamp/" + size).c_str(), pipeline, w, h,
                                     Stages::UpdateImageStamp);
        benchmark::RegisterBenchmark(("frame_pipeline/lean32/" + size).c_str(), lean32, w, h);
    }

    return kdbench::runBenchmarks(argc, argv);
}

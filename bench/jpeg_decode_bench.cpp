// Frame decoding against a bare TurboJPEG decode of the same 640x480 frame:
//  frame_decode/reference        tjDecompress2 into a buffer (BGR, bottom-up)
//  frame_decode/decode_to_dib    platform::jpeg::decodeToDib
//  frame_decode/camera_decode    CLumoCamera::DecodeJpeg (work buffer, copy)
//  frame_decode/camera_reversed  the same with the 180-degree turn
//  frame_decode/to_image         decodeToDib then dibToImage (a DIB made
//                                into a picture that can be painted)
//  frame_decode/decode_to_image  platform::jpeg::decodeToImage straight
//                                into a reused picture (what a live frame
//                                costs); ..._turned the same turned by 180
//                                degrees
#include "bench/bench_support.h"
#include "lumo/picture/lumo_camera.h"
#include "platform/jpeg/jpeg.h"

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <QColor>
#include <QImage>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Fills a 640x480 picture with a computed pattern and encodes it, so no image file is needed and
// the pixels are the same on each run. The size must stay 640x480, because reference passes those
// numbers to TurboJPEG by hand.
std::vector<std::uint8_t> makeFrame()
{
    QImage image(640, 480, QImage::Format_RGB888);
    // The masks keep each channel within QColor's 0 to 255. At x = 100, y = 50 red is 750 & 0xFF =
    // 238, green is 150 and blue is 100 ^ 50 = 86.
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            image.setPixelColor(x, y, QColor((x * 7 + y) & 0xFF, (y * 3) & 0xFF, (x ^ y) & 0xFF));
    return platform::jpeg::encode(image, 75);
}

// The frame is encoded on the first call and kept until the program ends, so all the benchmarks
// decode identical bytes.
const std::vector<std::uint8_t>& frame()
{
    static const std::vector<std::uint8_t> f = makeFrame();
    return f;
}

// Handle, buffer and frame are made ready before the loop, which leaves only the decompression in
// the measured time.
void reference(benchmark::State& state)
{
    tjhandle handle = tjInitDecompress();
    std::vector<std::uint8_t> target(lumo::CLumoCamera::kDecodeBufferSize);
    const auto& f = frame();
    for (auto _ : state) {
        // Pitch 0 means tightly packed rows, here 640 * 3 = 1920 bytes. That is already a multiple
        // of 4, so the rows match a 24-bit DIB without padding.
        int rc = tjDecompress2(handle, f.data(), static_cast<unsigned long>(f.size()), target.data(), 640, 0, 480,
                               TJPF_BGR, TJFLAG_BOTTOMUP);
        benchmark::DoNotOptimize(rc);
        // Makes the compiler treat the pixels as read, so that the writes to the buffer are not
        // dropped.
        benchmark::ClobberMemory();
    }
    tjDestroy(handle);
}
BENCHMARK(reference)->Name("frame_decode/reference");

void decodeToDib(benchmark::State& state)
{
    std::vector<std::uint8_t> target(lumo::CLumoCamera::kDecodeBufferSize);
    int w = 0, h = 0;
    for (auto _ : state) {
        bool ok = platform::jpeg::decodeToDib(frame(), target.data(), target.size(), w, h);
        benchmark::DoNotOptimize(ok);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(decodeToDib)->Name("frame_decode/decode_to_dib");

void cameraDecode(benchmark::State& state, int reverse)
{
    lumo::CLumoCamera camera("bench-decode-" + std::to_string(reverse));
    // Set once before the loop: 0 for the plain capture, 1 for the reversed one.
    camera.frameInfo().reverse = reverse;
    std::vector<std::uint8_t> target(lumo::CLumoCamera::kDecodeBufferSize);
    int w = 0, h = 0;
    for (auto _ : state) {
        int rc = camera.DecodeJpeg(frame(), target.data(), target.size(), w, h);
        benchmark::DoNotOptimize(rc);
        benchmark::ClobberMemory();
    }
}
BENCHMARK_CAPTURE(cameraDecode, plain, 0)->Name("frame_decode/camera_decode");
BENCHMARK_CAPTURE(cameraDecode, reversed, 1)->Name("frame_decode/camera_reversed");

void toImage(benchmark::State& state)
{
    std::vector<std::uint8_t> target(lumo::CLumoCamera::kDecodeBufferSize);
    int w = 0, h = 0;
    for (auto _ : state) {
        platform::jpeg::decodeToDib(frame(), target.data(), target.size(), w, h);
        // w and h come from the decode just above. The picture is created and destroyed within
        // each pass, so that cost is part of the result.
        QImage image = platform::jpeg::dibToImage(target.data(), w, h);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(toImage)->Name("frame_decode/to_image");

void decodeToImage(benchmark::State& state, bool turned)
{
    // Lives outside the loop so that each pass after the first hands the previous picture back in.
    QImage image;
    for (auto _ : state) {
        bool ok = platform::jpeg::decodeToImage(frame(), image, lumo::CLumoCamera::kDecodeBufferSize, turned);
        benchmark::DoNotOptimize(ok);
        benchmark::ClobberMemory();
    }
}
BENCHMARK_CAPTURE(decodeToImage, upright, false)->Name("frame_decode/decode_to_image");
BENCHMARK_CAPTURE(decodeToImage, turned, true)->Name("frame_decode/decode_to_image_turned");

}  // namespace

// The BENCHMARK macros have registered everything during static initialisation, before main
// starts.
int main(int argc, char** argv)
{
    return kdbench::runBenchmarks(argc, argv);
}

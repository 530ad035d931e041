// Arbitrary bytes as a stream-properties object's type-specific data, given
// to the loader's format-block builder as video and as audio data. A block
// that comes out must lie within what came in and hold what the graph reads
// of it: the video block 48 zero bytes and a whole bitmap header whose size
// is the block's rest; the audio block a whole wave format with its extra
// bytes.

#include "stream/asf/asf_format.h"
#include "stream/asf/asf_loader_formats.h"

#include <cstdint>
#include <span>

#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace stream::asf;
    const std::span<const std::uint8_t> input(data, size);

    const auto video = buildVideoFormatBlock(input, [](std::string_view line) { check(!line.empty()); });
    if (!video.empty()) {
        check(video.size() >= kVideoInfoZeroBytes + kMinBitmapHeaderSize);
        check(video.size() - kVideoInfoZeroBytes <= size - kVideoTypeDataPrefix);
        check(readU32(video.data() + kVideoInfoZeroBytes) == video.size() - kVideoInfoZeroBytes);
        for (std::size_t i = 0; i < kVideoInfoZeroBytes; ++i)
            check(video[i] == 0);
    }

    const auto audio = buildAudioFormatBlock(input);
    if (!audio.empty()) {
        check(audio.size() == size);
        check(audio.size() >= kWaveFormatSize);
        check(kWaveFormatSize + readU16(audio.data() + 16) <= audio.size());
    }
    return 0;
}

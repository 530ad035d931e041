// Arbitrary bytes as a JPEG file: header reading and decoding into a fixed
// 1 MiB target must neither crash nor write outside it, and a decode that
// reports success must report sizes that fit.
#include "platform/jpeg/jpeg.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    constexpr std::size_t kTargetSize = 1 << 20;
    static const auto target = std::make_unique<std::uint8_t[]>(kTargetSize);
    const std::span<const std::uint8_t> file(data, size);

    platform::jpeg::PictureInfo info;
    const bool headerOk = platform::jpeg::GetPictureInfo(file, info);
    if (headerOk && (info.width < 1 || info.height < 1 || info.width > platform::jpeg::kMaxDimension
                     || info.height > platform::jpeg::kMaxDimension))
        std::abort();

    int width = 0, height = 0;
    if (platform::jpeg::decodeToDib(file, target.get(), kTargetSize, width, height)) {
        if (!headerOk || width != info.width || height != info.height
            || platform::jpeg::dibStride(width) * static_cast<std::size_t>(height) > kTargetSize)
            std::abort();
    }
    return 0;
}

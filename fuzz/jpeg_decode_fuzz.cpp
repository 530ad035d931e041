// Arbitrary bytes as a JPEG file: header reading and decoding into a fixed
// 1 MiB target, and decoding into an image upright and turned, must neither
// crash nor write outside their memory; a decode that reports success must
// report sizes that fit, and both decoders must agree on the picture.
#include "platform/jpeg/jpeg.h"

#include <QImage>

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
    QImage upright, turned;
    const bool imageOk = platform::jpeg::decodeToImage(file, upright, kTargetSize);
    if (imageOk != platform::jpeg::decodeToImage(file, turned, kTargetSize, true))
        std::abort();
    if (imageOk) {
        if (!headerOk || upright.width() != info.width || upright.height() != info.height
            || turned.size() != upright.size())
            std::abort();
        if (turned != upright.mirrored(true, true))
            std::abort();
    }
    return 0;
}

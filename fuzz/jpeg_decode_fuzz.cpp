// Arbitrary bytes as a JPEG file, read every way: header reading, decoding
// into a fixed 1 MiB DIB target, and decoding into an image upright and
// turned. None may crash or write outside its memory; a decode that reports
// success must report sizes that fit and agree with the header; the DIB and
// the image decoders must agree on the result and on every pixel.
//
// A file must also decode the same whatever was decoded before it. Decoders
// keep the Huffman and quantization tables of the files they read, and a
// file that uses a table it does not define could pick one of those up. So
// the file is read three times, and all three readings must agree: alone,
// on a thread of its own whose decoders have read no other file (the
// header, the DIB and the upright image); right after the previous input on
// this thread (the header and the turned image); and after a small file
// that leaves unusual tables in every slot a decoder has (the header, the
// DIB and the upright image again). Inputs come in a random order, so the
// previous input is any other file.
#include "fuzz_check.h"
#include "platform/jpeg/jpeg.h"

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <thread>
#include <vector>

namespace {

namespace pj = platform::jpeg;

constexpr std::size_t kTargetSize = 1 << 20;

void appendSegment(std::vector<std::uint8_t>& out, std::uint8_t marker, const std::vector<std::uint8_t>& body)
{
    const std::size_t length = body.size() + 2;
    out.insert(out.end(), {0xFF, marker, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)});
    out.insert(out.end(), body.begin(), body.end());
}

// A 2x2 picture whose file defines, after its scan (where they no longer
// change its own picture), quantization tables 0-3 and DC and AC Huffman
// tables 0-3 unlike any an encoder writes: every quantizer a different odd
// value, DC codes all 4 bits long in reverse order, AC codes all 8 bits long
// for the first 162 symbol values. A decoder that kept them would hand them
// to a later file that uses a table it does not define.
const std::vector<std::uint8_t>& tableLeavingFile()
{
    static const std::vector<std::uint8_t> file = [] {
        QImage image(2, 2, QImage::Format_RGB888);
        image.fill(Qt::darkCyan);
        std::vector<std::uint8_t> encoded = pj::encode(image, 50);
        check(encoded.size() > 4);
        std::vector<std::uint8_t> tail;
        for (std::uint8_t id = 0; id < 4; ++id) {
            std::vector<std::uint8_t> dqt{id};
            for (int k = 0; k < 64; ++k)
                dqt.push_back(static_cast<std::uint8_t>(1 + 2 * ((k * 7 + id * 13) % 120)));
            appendSegment(tail, 0xDB, dqt);

            std::vector<std::uint8_t> dc{id, 0, 0, 0, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
            for (int symbol = 11; symbol >= 0; --symbol)
                dc.push_back(static_cast<std::uint8_t>((symbol + id) % 12));
            appendSegment(tail, 0xC4, dc);

            std::vector<std::uint8_t> ac{static_cast<std::uint8_t>(0x10 | id), 0, 0, 0, 0, 0, 0, 0, 162,
                                         0, 0, 0, 0, 0, 0, 0, 0};
            for (int symbol = 0; symbol < 162; ++symbol)
                ac.push_back(static_cast<std::uint8_t>((symbol + 37 * id) % 162));
            appendSegment(tail, 0xC4, ac);
        }
        encoded.insert(encoded.end() - 2, tail.begin(), tail.end());  // before the end-of-image marker
        return encoded;
    }();
    return file;
}

// Reads the table-leaving file every way; it must decode cleanly, so that
// each decoder has read all of its tables.
void leaveTables()
{
    const auto& file = tableLeavingFile();
    pj::PictureInfo info;
    check(pj::GetPictureInfo(file, info));
    check(pj::GetPicture(file).has_value());
    QImage image;
    check(pj::decodeToImage(file, image, kTargetSize));
}

bool sameInfo(const pj::PictureInfo& a, const pj::PictureInfo& b)
{
    return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height
           && a.xDensity == b.xDensity && a.yDensity == b.yDensity && a.colourDepth == b.colourDepth;
}

// The DIB (bottom-up BGR) and the RGB32 image hold the same pixels.
bool samePixels(const std::uint8_t* dib, const QImage& image)
{
    const int width = image.width();
    const int height = image.height();
    const std::size_t stride = pj::dibStride(width);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* from = dib + stride * static_cast<std::size_t>(height - 1 - y);
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x, from += 3)
            if (row[x] != qRgb(from[2], from[1], from[0]))
                return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const auto target = std::make_unique<std::uint8_t[]>(kTargetSize);
    static const auto targetAgain = std::make_unique<std::uint8_t[]>(kTargetSize);
    const std::span<const std::uint8_t> file(data, size);

    // Alone: on a thread of its own, whose decoders (and whatever else a
    // thread keeps) have read no other file.
    pj::PictureInfo info;
    bool headerOk = false, dibOk = false, uprightOk = false;
    int width = 0, height = 0;
    QImage upright;
    std::thread([&] {
        headerOk = pj::GetPictureInfo(file, info);
        dibOk = pj::decodeToDib(file, target.get(), kTargetSize, width, height);
        uprightOk = pj::decodeToImage(file, upright, kTargetSize);
    }).join();
    if (headerOk)
        check(info.width >= 1 && info.height >= 1 && info.width <= pj::kMaxDimension
              && info.height <= pj::kMaxDimension);
    if (dibOk)
        check(headerOk && width == info.width && height == info.height
              && pj::dibStride(width) * static_cast<std::size_t>(height) <= kTargetSize);
    if (uprightOk)
        check(headerOk && upright.width() == info.width && upright.height() == info.height);
    // Where the picture fits the image target it fits the DIB target too, and
    // both decoders must give the same answer.
    if (headerOk && 4 * static_cast<std::size_t>(info.width) * static_cast<std::size_t>(info.height) <= kTargetSize) {
        check(dibOk == uprightOk);
        if (dibOk)
            check(samePixels(target.get(), upright));
    }

    // Right after the previous input.
    pj::PictureInfo infoAgain;
    check(pj::GetPictureInfo(file, infoAgain) == headerOk);
    check(!headerOk || sameInfo(info, infoAgain));
    QImage turned;
    check(pj::decodeToImage(file, turned, kTargetSize, true) == uprightOk);
    if (uprightOk)
        check(turned == upright.mirrored(true, true));

    // Right after a file that leaves tables of its own.
    leaveTables();
    check(pj::GetPictureInfo(file, infoAgain) == headerOk);
    check(!headerOk || sameInfo(info, infoAgain));
    int widthAgain = 0, heightAgain = 0;
    check(pj::decodeToDib(file, targetAgain.get(), kTargetSize, widthAgain, heightAgain) == dibOk);
    if (dibOk)
        check(widthAgain == width && heightAgain == height
              && std::memcmp(target.get(), targetAgain.get(), pj::dibStride(width) * static_cast<std::size_t>(height))
                     == 0);
    QImage uprightAgain;
    check(pj::decodeToImage(file, uprightAgain, kTargetSize) == uprightOk);
    if (uprightOk)
        check(uprightAgain == upright);
    return 0;
}

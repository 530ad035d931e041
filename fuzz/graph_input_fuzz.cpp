// Arbitrary bytes as what the decoding graph takes from outside: a video
// format block (the stream server's format) and video object planes. The
// block is read; when the decoder takes the type, the planes go through the
// video output's queue into the decoder, and every picture it hands on must
// have a size within the graph's limits and be readable to its last pixel:
// 32-bit pictures to their last pixel, the decoder's 4:2:0 planes to the
// last byte of the luma and of both chroma planes.
//
// Input: byte 0 with bit 7 set: byte 1 is the length of the format block
// that follows; else byte 0 % 6 + 1 picks a camera format. The rest is cut
// into planes where 00 00 01 B6 begins, as the control cuts a GOV.

#include "stream/graph/camera_formats.h"
#include "stream/graph/filter.h"
#include "stream/graph/mpeg4_decoder.h"
#include "stream/graph/vop_queue.h"

#include <cstdint>
#include <span>
#include <vector>

#include "fuzz_check.h"

namespace {

using namespace stream::graph;

class Source : public Filter {
public:
    explicit Source(MediaType type) : Filter("source"), out(*this, std::move(type)) {}
    int pinCount() const override { return 1; }
    Pin* pin(int i) override { return i == 0 ? &out : nullptr; }

    class Output : public OutputPin {
    public:
        Output(Filter& f, MediaType type) : OutputPin(f, "out"), type_(std::move(type)) {}
        std::optional<MediaType> mediaType(int position) const override
        {
            return position == 0 ? std::optional(type_) : std::nullopt;
        }
        bool checkMediaType(const MediaType& t) const override { return t == type_; }

    private:
        MediaType type_;
    } out;
};

class Sink : public Filter {
public:
    Sink() : Filter("sink"), in(*this) {}
    int pinCount() const override { return 1; }
    Pin* pin(int i) override { return i == 0 ? &in : nullptr; }

    class Input : public InputPin {
    public:
        explicit Input(Filter& f) : InputPin(f, "in") {}
        bool checkMediaType(const MediaType& t) const override
        {
            return t.subtype == Subtype::Rgb32 || t.subtype == Subtype::Yuv420;
        }
        Result receive(const SampleRef& s) override
        {
            if (s->yuv) {
                checkPlanes(*s->yuv);
                return kOk;
            }
            const QImage& p = s->picture;
            check(!p.isNull());
            check(p.width() >= 1 && p.width() <= kMaxPictureSide);
            check(p.height() >= 1 && p.height() <= kMaxPictureSide);
            volatile QRgb last = reinterpret_cast<const QRgb*>(p.constScanLine(p.height() - 1))[p.width() - 1];
            (void)last;
            return kOk;
        }

    private:
        // The decoder's own planes: the picture within the graph's limits,
        // strides covering each row, and the last byte of every plane readable.
        static void checkPlanes(const YuvPicture& y)
        {
            check(y.width >= 1 && y.width <= kMaxPictureSide);
            check(y.height >= 1 && y.height <= kMaxPictureSide);
            const int chromaWidth = (y.width + 1) / 2;
            check(y.planes[0] && y.planes[1] && y.planes[2]);
            check(y.strides[0] >= y.width);
            check(y.strides[1] >= chromaWidth && y.strides[2] >= chromaWidth);
            volatile std::uint8_t lastLuma = y.luma(y.height - 1)[y.width - 1];
            volatile std::uint8_t lastCb = y.cb(y.height - 1)[chromaWidth - 1];
            volatile std::uint8_t lastCr = y.cr(y.height - 1)[chromaWidth - 1];
            (void)lastLuma;
            (void)lastCb;
            (void)lastCr;
        }
    } in;
};

std::vector<std::span<const std::uint8_t>> cut(std::span<const std::uint8_t> bytes)
{
    std::vector<std::span<const std::uint8_t>> planes;
    std::size_t start = 0;
    for (std::size_t i = 1; i + 3 < bytes.size(); ++i) {
        if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1 && bytes[i + 3] == 0xB6) {
            planes.push_back(bytes.subspan(start, i - start));
            start = i;
        }
    }
    if (start < bytes.size())
        planes.push_back(bytes.subspan(start));
    return planes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    std::span<const std::uint8_t> input(data, size);
    MediaType type;
    std::span<const std::uint8_t> rest;
    if (input[0] & 0x80) {
        const std::size_t length = input[1];
        if (size < 2 + length)
            return 0;
        const auto block = input.subspan(2, length);
        const auto info = readVideoInfo(block);
        if (info) {
            check(info->width >= 1 && info->width <= kMaxPictureSide);
            check(info->height >= 1 && info->height <= kMaxPictureSide);
            check(info->configuration.size() <= block.size());
        }
        type = cameraMediaType(1);
        type.format.assign(block.begin(), block.end());
        rest = input.subspan(2 + length);
    } else {
        type = cameraMediaType(input[0] % 6 + 1);
        rest = input.subspan(1);
    }

    Source source(type);
    Mpeg4Decoder decoder{GraphLog{}};
    Sink sink;
    if (failed(source.out.connect(static_cast<InputPin&>(*decoder.pin(0)))))
        return 0;
    check(succeeded(static_cast<OutputPin*>(decoder.pin(1))->connect(sink.in)));
    sink.run();
    decoder.run();
    auto* decoderInput = static_cast<InputPin*>(decoder.pin(0));
    VopQueue queue(4096);
    for (const auto plane : cut(rest)) {
        queue.push(plane, {});
        while (auto block = queue.pop()) {
            auto sample = std::make_shared<MediaSample>(block->bytes.size());
            check(sample->assign(block->bytes));
            decoderInput->receive(sample);
        }
    }
    decoderInput->endOfStream();
    decoder.stop();
    sink.stop();
    return 0;
}

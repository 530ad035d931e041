/*
 * Keeps the newest picture that passes through, shows each one to a callback and delivers it on if
 * the output is connected. A picture comes as a 32-bit image or as YUV planes, and the planes win
 * when both are present. Readers copy the references under the lock and convert after releasing
 * it, so a conversion does not hold up receive.
 */
#include "stream/graph/sample_grabber.h"

#include "stream/graph/yuv_to_rgb.h"

namespace stream::graph {

SampleGrabber::SampleGrabber()
    : TransformFilter(kFilterName, "Input", "Output")
{
}

SampleGrabber::~SampleGrabber()
{
    stop();
}

void SampleGrabber::setCallback(Callback callback)
{
    std::lock_guard lock(mutex_);
    callback_ = std::move(callback);
}

Result SampleGrabber::receive(const SampleRef& sample)
{
    if (!sample || (sample->picture.isNull() && !sample->yuv))
        return kOk;
    // Copied so that it runs outside the lock and may call the locking methods here. A callback
    // just replaced by setCallback can therefore still run once more.
    Callback callback;
    {
        std::lock_guard lock(mutex_);
        // Both are overwritten, even with an empty value: old planes left here would hide a newer
        // image from the readers.
        last_ = sample->picture;
        lastYuv_ = sample->yuv;
        ++pictures_;
        callback = callback_;
    }
    if (callback)
        callback(*sample);
    OutputPin& out = outputPin();
    return out.isConnected() ? out.deliver(sample) : kOk;
}

bool SampleGrabber::currentBuffer(Dib24& out) const
{
    QImage picture;
    YuvPictureRef yuv;
    {
        std::lock_guard lock(mutex_);
        picture = last_;
        yuv = lastYuv_;
    }
    if (yuv) {
        const std::size_t stride = Dib24::stride(yuv->width);
        out.width = yuv->width;
        out.height = yuv->height;
        out.bits.resize(stride * static_cast<std::size_t>(yuv->height));
        convertToBgr24BottomUp(*yuv, out.bits.data(), stride);
        return true;
    }
    if (picture.isNull())
        return false;
    const int w = picture.width();
    const int h = picture.height();
    const std::size_t stride = Dib24::stride(w);
    out.width = w;
    out.height = h;
    out.bits.assign(stride * static_cast<std::size_t>(h), 0);
    for (int y = 0; y < h; ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        // Rows are stored bottom-up: with h = 3, source row 0 goes to row 2 and source row 2 to
        // row 0.
        std::uint8_t* dst = out.bits.data() + stride * static_cast<std::size_t>(h - 1 - y);
        for (int x = 0; x < w; ++x) {
            dst[3 * x] = static_cast<std::uint8_t>(qBlue(src[x]));
            dst[3 * x + 1] = static_cast<std::uint8_t>(qGreen(src[x]));
            dst[3 * x + 2] = static_cast<std::uint8_t>(qRed(src[x]));
        }
    }
    return true;
}

QImage SampleGrabber::lastPicture() const
{
    QImage picture;
    YuvPictureRef yuv;
    {
        std::lock_guard lock(mutex_);
        picture = last_;
        yuv = lastYuv_;
    }
    return yuv ? toRgb32Image(*yuv) : picture;
}

std::uint64_t SampleGrabber::pictures() const
{
    std::lock_guard lock(mutex_);
    return pictures_;
}

void SampleGrabber::clear()
{
    // Drops the picture only; the count and the callback stay.
    std::lock_guard lock(mutex_);
    last_ = QImage();
    lastYuv_.reset();
}

}  // namespace stream::graph

#include "stream/graph/sample_grabber.h"

#include "stream/graph/yuv_to_rgb.h"

namespace stream::graph {

class SampleGrabber::Input : public InputPin {
public:
    explicit Input(SampleGrabber& owner) : InputPin(owner, "Input"), owner_(owner) {}

    bool checkMediaType(const MediaType& type) const override { return isPictureType(type); }
    Result receive(const SampleRef& sample) override { return owner_.receive(sample); }
    Result endOfStream() override
    {
        auto* out = static_cast<OutputPin*>(owner_.pin(1));
        return out->isConnected() ? out->deliverEndOfStream() : kOk;
    }
    Result beginFlush() override
    {
        auto* out = static_cast<OutputPin*>(owner_.pin(1));
        return out->isConnected() ? out->deliverBeginFlush() : kOk;
    }
    Result endFlush() override
    {
        auto* out = static_cast<OutputPin*>(owner_.pin(1));
        return out->isConnected() ? out->deliverEndFlush() : kOk;
    }

private:
    SampleGrabber& owner_;
};

class SampleGrabber::Output : public OutputPin {
public:
    explicit Output(SampleGrabber& owner) : OutputPin(owner, "Output"), owner_(owner) {}

    std::optional<MediaType> mediaType(int position) const override
    {
        if (position != 0 || !owner_.input_->isConnected())
            return std::nullopt;
        return owner_.input_->connectionType();
    }
    bool checkMediaType(const MediaType& type) const override
    {
        return owner_.input_->isConnected() && isPictureType(type);
    }

private:
    SampleGrabber& owner_;
};

SampleGrabber::SampleGrabber()
    : Filter(kFilterName), input_(std::make_unique<Input>(*this)), output_(std::make_unique<Output>(*this))
{
}

SampleGrabber::~SampleGrabber()
{
    stop();
}

Pin* SampleGrabber::pin(int index)
{
    switch (index) {
    case 0:
        return input_.get();
    case 1:
        return output_.get();
    default:
        return nullptr;
    }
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
    Callback callback;
    {
        std::lock_guard lock(mutex_);
        last_ = sample->picture;
        lastYuv_ = sample->yuv;
        ++pictures_;
        callback = callback_;
    }
    if (callback)
        callback(*sample);
    return output_->isConnected() ? output_->deliver(sample) : kOk;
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
    std::lock_guard lock(mutex_);
    last_ = QImage();
    lastYuv_.reset();
}

}  // namespace stream::graph

// The sound device through Qt Multimedia's audio sink, in push mode: the
// renderer's samples go into the device's buffer; its processed time is
// the played position.

#include "stream/graph/audio_sink.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>

#include <atomic>
#include <chrono>
#include <thread>

namespace stream::graph {

namespace {

class QtAudioSink final : public AudioSink {
public:
    explicit QtAudioSink(QAudioDevice device) : device_(std::move(device)) {}
    ~QtAudioSink() override { stop(); }

    bool start(int rate, int channels) override
    {
        QAudioFormat format;
        format.setSampleRate(rate);
        format.setChannelCount(channels);
        format.setSampleFormat(QAudioFormat::Int16);
        if (!device_.isFormatSupported(format))
            return false;
        sink_ = std::make_unique<QAudioSink>(device_, format);
        sink_->setVolume(volume_.load());
        io_ = sink_->start();
        return io_ != nullptr;
    }

    void write(std::span<const std::int16_t> samples) override
    {
        if (!io_)
            return;
        const char* bytes = reinterpret_cast<const char*>(samples.data());
        qint64 left = static_cast<qint64>(samples.size_bytes());
        // The device takes what fits in its buffer; the rest waits for room,
        // which paces the audio output at the device's rate.
        for (int tries = 0; left > 0 && tries < 200; ++tries) {
            const qint64 room = sink_->bytesFree();
            const qint64 n = std::min(room, left);
            if (n > 0) {
                const qint64 written = io_->write(bytes, n);
                if (written > 0) {
                    bytes += written;
                    left -= written;
                    continue;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        played_ = sink_->processedUSecs() / 1000;
    }

    std::int64_t playedMs() const override { return played_.load(); }

    void setVolume(double volume) override
    {
        volume_ = volume;
        if (sink_)
            sink_->setVolume(volume);
    }

    void stop() override
    {
        if (sink_)
            sink_->stop();
        io_ = nullptr;
        sink_.reset();
    }

private:
    QAudioDevice device_;
    std::unique_ptr<QAudioSink> sink_;
    QIODevice* io_ = nullptr;
    std::atomic<std::int64_t> played_{0};
    std::atomic<double> volume_{1.0};
};

}  // namespace

AudioSinkFactory soundDeviceSinks()
{
    return []() -> std::unique_ptr<AudioSink> {
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull())
            return nullptr;
        return std::make_unique<QtAudioSink>(device);
    };
}

}  // namespace stream::graph

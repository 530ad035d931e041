#pragma once
// Where the audio renderer sends its 16-bit samples: the sound device, or a
// stand-in in tests. The played position is the graph's clock while audio
// plays; the volume is what mute sets to 0.
//
// Threads: start, write and stop run on the audio output's streaming thread;
// playedMs and setVolume on any thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

namespace stream::graph {

class AudioSink {
public:
    virtual ~AudioSink() = default;
    // Opens the device for `rate` samples a second of `channels`; false
    // when it cannot play that.
    virtual bool start(int rate, int channels) = 0;
    // Queues samples for playing; waits while the device's buffer is full.
    virtual void write(std::span<const std::int16_t> samples) = 0;
    // Milliseconds played since start.
    virtual std::int64_t playedMs() const = 0;
    virtual void setVolume(double volume) = 0;
    virtual void stop() = 0;
};

// Makes a sink for the graph's audio renderer; a null sink means there is
// no sound device (the graph then runs without audio).
using AudioSinkFactory = std::function<std::unique_ptr<AudioSink>()>;

// The sound device through Qt Multimedia; null when the system has none.
AudioSinkFactory soundDeviceSinks();

}  // namespace stream::graph

#pragma once
// An output pin with its own streaming thread: the thread gets a buffer from
// the pin's allocator, lets the subclass fill it and delivers it downstream,
// over and over, while the filter is paused or running.
//
// Commands to the thread: initialise 0, pause 1, run 2, stop 3, exit 4.
// Activation commits the allocator, starts the thread and sends initialise
// and pause; deactivation decommits the allocator, sends stop and exit and
// waits for the thread to end.
//
// The buffer loop, per sample: get a buffer (on failure wait 1 ms and try
// again), fill it, deliver it. A fill result of kFalse ends the stream
// (end of stream is delivered and the loop ends); another failure ends it
// too and raises the error-abort event with the result. A failed delivery is
// reported to the subclass and the loop goes on with the next sample. The
// three phase times (get buffer, fill, deliver) of every sample are reported
// to the subclass.

#include "stream/graph/command_thread.h"
#include "stream/graph/memory_allocator.h"
#include "stream/graph/pin.h"

#include <chrono>
#include <memory>

namespace stream::graph {

class SourceStream : public OutputPin, protected CommandThread {
public:
    enum Command { kInitialise = 0, kPause = 1, kRun = 2, kStop = 3, kExit = 4 };

    SourceStream(Filter& filter, std::string name);
    // A subclass ends the streaming thread in its own destructor (inactive),
    // while the fill it runs still exists.
    ~SourceStream() override;

    Result active() override;
    Result inactive() override;
    Result pause() override;
    Result run() override;

    MemoryAllocator* allocator() const { return allocator_.get(); }
    // Sends a raw command to the streaming thread (tests and the filter).
    Result command(int request) { return callWorker(request); }

protected:
    struct PhaseTimes {
        std::chrono::microseconds getBuffer{};
        std::chrono::microseconds fill{};
        std::chrono::microseconds deliver{};
    };

    // kOk to deliver the sample, kFalse to end the stream, a failure to abort.
    virtual Result fillBuffer(MediaSample& sample) = 0;
    virtual void onThreadStartPlay() {}
    virtual void onDeliverError(Result) {}
    virtual void onPhaseTimes(const MediaSample&, const PhaseTimes&) {}
    // Fills in the allocator properties this output needs.
    virtual Result decideBufferSize(AllocatorProperties& wanted) = 0;
    // Run on the streaming thread when it starts and ends.
    virtual Result onThreadCreate() { return kOk; }
    virtual void onThreadDestroy() {}

    // The streaming thread's waits end early when a command is pending.
    bool commandPending() const { return checkRequest(); }
    bool waitForCommand(Clock::time_point until) const { return waitForRequest(until); }

    Result completeConnect(Pin& other) override;
    void breakConnect() override;

private:
    void threadBody() override;
    Result bufferLoop();

    std::unique_ptr<MemoryAllocator> allocator_;
};

}  // namespace stream::graph

/*
 * Runs the streaming thread of an output pin and its command handshake. The public calls send
 * commands with callWorker and get the thread's replies as results; threadBody waits for commands
 * and enters bufferLoop on pause or run, and bufferLoop polls for further ones between samples.
 * The allocator is made when the pin connects, so connecting has to come before active.
 */
#include "stream/graph/source_stream.h"

#include "stream/graph/filter.h"

namespace stream::graph {

namespace {

std::chrono::microseconds since(Clock::time_point t0, Clock::time_point t1)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(t1 - t0);
}

}  // namespace

SourceStream::SourceStream(Filter& filter, std::string name) : OutputPin(filter, std::move(name)) {}

SourceStream::~SourceStream() = default;

Result SourceStream::completeConnect(Pin&)
{
    auto allocator = std::make_unique<MemoryAllocator>();
    AllocatorProperties wanted;
    Result r = decideBufferSize(wanted);
    if (failed(r))
        return r;
    AllocatorProperties actual;
    r = allocator->setProperties(wanted, actual);
    if (failed(r))
        return r;
    // An allocator that grants less than was asked is refused. The member is set only past this
    // point, so a failed connect leaves it as it was.
    if (actual.buffers < wanted.buffers || actual.bufferSize < wanted.bufferSize)
        return kFail;
    allocator_ = std::move(allocator);
    return kOk;
}

void SourceStream::breakConnect()
{
    allocator_.reset();
}

Result SourceStream::active()
{
    if (!allocator_)
        return kNoAllocator;
    Result r = allocator_->commit();
    if (failed(r))
        return r;
    if (threadExists())
        return kOk;
    create();
    r = callWorker(kInitialise);
    if (failed(r)) {
        callWorker(kExit);
        close();
        allocator_->decommit();
        return r;
    }
    return callWorker(kPause);
}

Result SourceStream::inactive()
{
    if (allocator_)
        allocator_->decommit();
    if (!threadExists())
        return kOk;
    // Stop makes bufferLoop return and is answered by the outer loop; exit then ends threadBody.
    // The caller sees the reply to the stop.
    const Result r = callWorker(kStop);
    callWorker(kExit);
    close();
    return r;
}

Result SourceStream::pause()
{
    return threadExists() ? callWorker(kPause) : kOk;
}

Result SourceStream::run()
{
    return threadExists() ? callWorker(kRun) : kOk;
}

void SourceStream::threadBody()
{
    for (;;) {
        const int request = getRequest();
        if (request == kInitialise)
            break;
        // A thread that never got initialised still has to end on exit.
        reply(kUnexpected);
        if (request == kExit)
            return;
    }
    // Runs before the reply, so that active gets a failure here as the answer to its initialise.
    const Result created = onThreadCreate();
    if (failed(created)) {
        onThreadDestroy();
        reply(created);
        return;
    }
    reply(kOk);
    for (;;) {
        const int request = getRequest();
        switch (request) {
        case kPause:
        case kRun:
            // The reply goes out before the loop because callWorker waits for it, and the loop
            // returns only on stop, exit, the end of the stream or a failed fill.
            reply(kOk);
            bufferLoop();
            break;
        case kStop:
            reply(kOk);
            break;
        case kExit:
            reply(kOk);
            onThreadDestroy();
            return;
        default:
            reply(kNotImplemented);
            break;
        }
    }
}

Result SourceStream::bufferLoop()
{
    onThreadStartPlay();
    for (;;) {
        int request = -1;
        if (checkRequest(&request)) {
            if (request == kPause || request == kRun) {
                reply(kOk);
                continue;
            }
            if (request == kStop || request == kExit)
                return kFalse;  // the outer loop answers it
            reply(kUnexpected);
            continue;
        }
        // Taken anew on every try, so the get-buffer time leaves out earlier failed tries and
        // their 1 ms waits.
        const auto t0 = Clock::now();
        // The zero time-out leaves the waiting to waitForRequest below, which a command ends
        // early.
        SampleRef sample = allocator_ ? allocator_->getBuffer(std::chrono::milliseconds(0)) : nullptr;
        if (!sample) {
            waitForRequest(Clock::now() + std::chrono::milliseconds(1));
            continue;
        }
        const auto t1 = Clock::now();
        const Result filled = fillBuffer(*sample);
        const auto t2 = Clock::now();
        if (filled == kFalse) {
            sample.reset();
            deliverEndOfStream();
            return kOk;
        }
        // The thread outlives the failure: it goes back to threadBody and waits there for the next
        // command.
        if (failed(filled)) {
            sample.reset();
            deliverEndOfStream();
            filter().notifyEvent(event::kErrorAbort, filled, 0);
            return filled;
        }
        const Result delivered = deliver(sample);
        const auto t3 = Clock::now();
        if (failed(delivered))
            onDeliverError(delivered);
        // Reported after a failed delivery too; the sample is released only afterwards, as the
        // subclass is given it here.
        onPhaseTimes(*sample, {since(t0, t1), since(t1, t2), since(t2, t3)});
        sample.reset();
    }
}

}  // namespace stream::graph

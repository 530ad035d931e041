#pragma once
// A fixed pool of byte samples for one output pin. Committed, it holds the
// agreed number of buffers of the agreed size; getBuffer hands out a free one
// (waiting for one to come back when all are out) and the sample returns to
// the pool when its last reference is dropped. Decommitted, it hands out
// nothing, wakes every waiter, and frees buffers as they come back.
//
// Thread use: every member may be called from any thread.

#include "stream/graph/media_sample.h"
#include "stream/graph/result_codes.h"

#include <chrono>
#include <memory>

namespace stream::graph {

struct AllocatorProperties {
    int buffers = 0;
    std::size_t bufferSize = 0;
};

class MemoryAllocator {
public:
    MemoryAllocator();
    ~MemoryAllocator();
    MemoryAllocator(const MemoryAllocator&) = delete;
    MemoryAllocator& operator=(const MemoryAllocator&) = delete;

    // Takes the wanted properties (at least one buffer of at least one byte)
    // and reports what the pool will hold. Only while decommitted and with no
    // buffer out (else kWrongState).
    Result setProperties(const AllocatorProperties& wanted, AllocatorProperties& actual);
    AllocatorProperties properties() const;

    Result commit();
    Result decommit();
    bool committed() const;

    // A free buffer, or nullptr when the pool is decommitted or none came
    // back within `wait`.
    SampleRef getBuffer(std::chrono::milliseconds wait);
    int freeBuffers() const;
    // Callers of getBuffer waiting for a buffer now (for tests that must
    // know a waiter is there before they give a buffer back).
    int waiters() const;

private:
    struct Pool;
    std::shared_ptr<Pool> pool_;
};

}  // namespace stream::graph

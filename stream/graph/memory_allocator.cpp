/*
 * Keeps sample buffers in a mutex-guarded Pool shared by the allocator and the samples it hands
 * out. commit() fills the free list, getBuffer() moves a buffer from it into a SampleRef, and that
 * reference's deleter calls giveBack(), which pools or frees the buffer and wakes the waiters.
 * Properties must be set before commit() and can change only once the pool is decommitted and each
 * buffer is back.
 */
#include "stream/graph/memory_allocator.h"

#include <condition_variable>
#include <mutex>
#include <vector>

namespace stream::graph {

struct MemoryAllocator::Pool {
    mutable std::mutex mutex;
    std::condition_variable returned;
    AllocatorProperties properties;
    bool committed = false;
    int out = 0;  // buffers handed out and not yet back
    int waiting = 0;  // callers of getBuffer waiting for one
    std::vector<std::unique_ptr<MediaSample>> free;

    // A sample's last reference is gone.
    void giveBack(MediaSample* sample)
    {
        // Declared before the lock, so a buffer that is not pooled is freed after the mutex is
        // released.
        std::unique_ptr<MediaSample> owned(sample);
        std::lock_guard lock(mutex);
        --out;
        if (committed && owned->capacity() == properties.bufferSize) {
            owned->reset();
            free.push_back(std::move(owned));
        }
        returned.notify_all();
    }
};

MemoryAllocator::MemoryAllocator() : pool_(std::make_shared<Pool>()) {}

MemoryAllocator::~MemoryAllocator()
{
    decommit();
}

Result MemoryAllocator::setProperties(const AllocatorProperties& wanted, AllocatorProperties& actual)
{
    if (wanted.buffers < 1 || wanted.bufferSize < 1)
        return kInvalidArgument;
    std::lock_guard lock(pool_->mutex);
    if (pool_->committed || pool_->out > 0)
        return kWrongState;
    pool_->properties = wanted;
    actual = wanted;
    return kOk;
}

AllocatorProperties MemoryAllocator::properties() const
{
    std::lock_guard lock(pool_->mutex);
    return pool_->properties;
}

Result MemoryAllocator::commit()
{
    std::lock_guard lock(pool_->mutex);
    if (pool_->committed)
        return kOk;
    if (pool_->properties.buffers < 1)
        return kNoAllocator;
    try {
        // Buffers still out from an earlier commit count towards the total: with 4 agreed and 1
        // out, 3 are made and the fourth rejoins through giveBack().
        for (int i = pool_->out; i < pool_->properties.buffers; ++i)
            pool_->free.push_back(std::make_unique<MediaSample>(pool_->properties.bufferSize));
    } catch (const std::bad_alloc&) {
        pool_->free.clear();
        return kOutOfMemory;
    }
    pool_->committed = true;
    return kOk;
}

Result MemoryAllocator::decommit()
{
    std::lock_guard lock(pool_->mutex);
    pool_->committed = false;
    // Only the free buffers go now; those handed out are freed in giveBack(), which finds the pool
    // decommitted.
    pool_->free.clear();
    pool_->returned.notify_all();
    return kOk;
}

bool MemoryAllocator::committed() const
{
    std::lock_guard lock(pool_->mutex);
    return pool_->committed;
}

SampleRef MemoryAllocator::getBuffer(std::chrono::milliseconds wait)
{
    std::unique_lock lock(pool_->mutex);
    Pool& pool = *pool_;
    ++pool.waiting;
    // A decommit also satisfies the condition, so success here does not yet mean that a buffer is
    // free.
    const bool woken = pool.returned.wait_for(lock, wait, [&] { return !pool.committed || !pool.free.empty(); });
    --pool.waiting;
    if (!woken)
        return nullptr;
    if (!pool.committed)
        return nullptr;
    MediaSample* sample = pool.free.back().release();
    pool.free.pop_back();
    ++pool.out;
    // The deleter keeps the pool alive, so a sample may outlive its
    // allocator object.
    return SampleRef(sample, [pool = pool_](MediaSample* s) { pool->giveBack(s); });
}

int MemoryAllocator::freeBuffers() const
{
    std::lock_guard lock(pool_->mutex);
    return static_cast<int>(pool_->free.size());
}

int MemoryAllocator::waiters() const
{
    std::lock_guard lock(pool_->mutex);
    return pool_->waiting;
}

}  // namespace stream::graph

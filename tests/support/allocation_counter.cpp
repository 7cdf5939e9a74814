/*
 * Replaces the global allocation operators with malloc and free, counting requests between
 * startCounting and stopCounting. The array and nothrow forms of new go through the plain operator
 * new, so each request is counted once. Flag and count are atomic, as threads may allocate at
 * once.
 */
#include "tests/support/allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> counting {false};
std::atomic<long> count {0};
}  // namespace

void allocations::startCounting()
{
    // Cleared before the flag goes up; the other way round, an allocation between the two steps
    // would be wiped out.
    count = 0;
    counting = true;
}

long allocations::counted() { return count; }

long allocations::stopCounting()
{
    counting = false;
    return count;
}

void* operator new(size_t size)
{
    if (counting)
        ++count;
    // malloc(0) may return null, which would look like exhausted memory here.
    if (void* memory = std::malloc(size ? size : 1))
        return memory;
    throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, size_t) noexcept { std::free(memory); }
// The nothrow forms too, so memory from them is never handed to another allocator's free.
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    try {
        return operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }

/*
 * Replaces global operator new and delete with forms that go through malloc and free and, while
 * the counting flag is on, update atomic counters shared by all threads. The forms defined here
 * meet in two helpers, one for allocating and one for freeing. start clears the counters before it
 * sets the flag, and the results can still be read after stop.
 */
#include "counting_new.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
// Can drop below 0: a block from before start that is freed while counting is subtracted without
// having been added.
std::atomic<long long> live_bytes{0};
std::atomic<long long> peak_held{0};

void* counted_allocation(std::size_t size) {
    // malloc(0) may return null, which would be taken for a failure below, so an empty request
    // asks for 1 byte.
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    if (counting.load(std::memory_order_relaxed)) {
        allocations.fetch_add(1, std::memory_order_relaxed);
        const long long live =
            live_bytes.fetch_add(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed) +
            static_cast<long long>(malloc_usable_size(p));
        long long peak = peak_held.load(std::memory_order_relaxed);
        // A failed exchange reloads peak, so the loop ends once this total is stored or another
        // thread has stored one at least as high.
        while (live > peak && !peak_held.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
        }
    }
    return p;
}

void counted_free(void* p) {
    // The size has to be read before free, as p is no longer valid after it.
    if (p != nullptr && counting.load(std::memory_order_relaxed))
        live_bytes.fetch_sub(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
    std::free(p);
}

}  // namespace

namespace velmar::gamedev::counting_new {

void start() {
    allocations.store(0, std::memory_order_relaxed);
    live_bytes.store(0, std::memory_order_relaxed);
    peak_held.store(0, std::memory_order_relaxed);
    counting.store(true, std::memory_order_relaxed);
}

void stop() { counting.store(false, std::memory_order_relaxed); }

long count() { return allocations.load(std::memory_order_relaxed); }

long long peak_bytes() { return peak_held.load(std::memory_order_relaxed); }

}  // namespace velmar::gamedev::counting_new

void* operator new(std::size_t size) { return counted_allocation(size); }
void* operator new[](std::size_t size) { return counted_allocation(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return counted_allocation(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { counted_free(p); }
void operator delete[](void* p) noexcept { counted_free(p); }
void operator delete(void* p, std::size_t) noexcept { counted_free(p); }
void operator delete[](void* p, std::size_t) noexcept { counted_free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { counted_free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { counted_free(p); }

#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

namespace velmar::gamedev::core {

// Frames, depth buffers and large pictures in 2 MiB pages where the system offers them. A fresh
// buffer's 4 KiB pages are mapped in one fault at a time as they are first touched; on the virtual
// machines measured here a fault costs some 15 us, so a new 1280x720 frame took 14 ms to touch
// where its two large pages take under one. Buffers below large_storage_bytes are left as they come.
constexpr std::size_t large_storage_bytes = std::size_t{2} << 20;

// Asks the system to back the whole 2 MiB blocks inside [data, data + bytes) with large pages when
// they are first touched; for storage not yet written. Does nothing where the system lacks it.
void advise_large_pages(void* data, std::size_t bytes);

// Processors fetch cache lines in aligned pairs. A buffer that starts on such a pair, with rows
// whose width in bytes is a multiple of it, lets threads drawing side-by-side tiles share no line:
// a line two threads write by turns travels between their cores each time.
constexpr std::size_t line_pair_bytes = 128;

// malloc for a pixel buffer: aligned to line_pair_bytes; from large_storage_bytes on, 2 MiB
// aligned, rounded up to whole 2 MiB blocks and advised as above. Free it with std::free. Null on
// failure.
void* allocate_large(std::size_t bytes);

// Storage of the allocators below: operator new (so allocation counts see it), aligned to
// line_pair_bytes, and from large_storage_bytes on aligned and advised as above.
void* allocate_large_block(std::size_t bytes);
void free_large_block(void* block) noexcept;

// A container allocator for large buffers (frames, depth buffers, pictures, float maps), over
// allocate_large_block. Elements start as std::allocator's do (resize(n) gives zero floats).
template <typename T>
struct large_value_allocator {
    using value_type = T;
    large_value_allocator() = default;
    template <typename U>
    large_value_allocator(const large_value_allocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / 2 / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(allocate_large_block(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t) noexcept { free_large_block(p); }
    template <typename U>
    bool operator==(const large_value_allocator<U>&) const noexcept {
        return true;
    }
};

// The same storage for buffers written whole. Elements added without a value are left unset
// (resize(n) writes nothing): their owner writes them, where and on whichever threads it draws
// them, so no thread touches a fresh buffer only to clear it.
template <typename T>
struct large_allocator : large_value_allocator<T> {
    large_allocator() = default;
    template <typename U>
    large_allocator(const large_allocator<U>&) noexcept {}
    template <typename U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

using large_bytes = std::vector<std::uint8_t, large_allocator<std::uint8_t>>;

// Depth buffers and float maps, which many callers grow and read.
using float_values = std::vector<float, large_value_allocator<float>>;

// Storage for at least `count` floats in `values`; storage that is too small is replaced, not
// grown (the old values are dropped: the caller writes them anew), and large new storage advised.
void reserve_large(float_values& values, std::size_t count);

}  // namespace velmar::gamedev::core

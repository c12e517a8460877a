#include "core/large_storage.h"

#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace velmar::gamedev::core {

namespace {

constexpr std::size_t block = large_storage_bytes;

// bytes rounded up to a whole number of `unit`s.
std::size_t rounded_up(std::size_t bytes, std::size_t unit) { return (bytes + unit - 1) / unit * unit; }

// Where storage of `bytes` starts: on a 2 MiB block from a block on, else on a pair of lines.
std::size_t alignment_for(std::size_t bytes) { return bytes >= block ? block : line_pair_bytes; }

// Bytes in front of an aligned large_allocator block: room for the pointer operator new gave.
constexpr std::size_t header = 16;

}  // namespace

void advise_large_pages(void* data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (data == nullptr || bytes < block) return;
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t begin = (at + block - 1) & ~(block - 1);
    const std::uintptr_t end = (at + bytes) & ~(block - 1);
    // Refused advice (no large pages here) leaves the pages as they would have been.
    if (end > begin) (void)::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

void* allocate_large(std::size_t bytes) {
    if (bytes > static_cast<std::size_t>(-1) - block) return nullptr;
    const std::size_t align = alignment_for(bytes);
    // aligned_alloc wants a whole number of its alignment, and at least one.
    const std::size_t size = bytes == 0 ? align : rounded_up(bytes, align);
    void* p = std::aligned_alloc(align, size);
    advise_large_pages(p, size);
    return p;
}

void* allocate_large_block(std::size_t bytes) {
    if (bytes > static_cast<std::size_t>(-1) - 3 * block) throw std::bad_alloc();
    const std::size_t align = alignment_for(bytes);
    const std::size_t size = align == block ? rounded_up(bytes, block) : bytes;
    void* raw = ::operator new(size + align + header);
    const std::uintptr_t aligned = (reinterpret_cast<std::uintptr_t>(raw) + header + align - 1) & ~(align - 1);
    std::memcpy(reinterpret_cast<void*>(aligned - header), &raw, sizeof raw);
    advise_large_pages(reinterpret_cast<void*>(aligned), size);
    return reinterpret_cast<void*>(aligned);
}

void free_large_block(void* p) noexcept {
    if (p == nullptr) return;
    void* raw = nullptr;
    std::memcpy(&raw, static_cast<std::uint8_t*>(p) - header, sizeof raw);
    ::operator delete(raw);
}

void reserve_large(float_values& values, std::size_t count) {
    if (values.capacity() >= count) return;
    float_values().swap(values);
    values.reserve(count);  // the allocator advises large storage
}

}  // namespace velmar::gamedev::core

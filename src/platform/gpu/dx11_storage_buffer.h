#pragma once

#include <cstddef>
#include <cstdint>

namespace velmar::gamedev::runtime {

class dx11_device;

// A fixed-size shader storage buffer for constant blocks larger than a uniform block is sure to
// hold (16384 bytes). A fragment shader reads it as
//   layout(std430, binding = 0) readonly buffer ... { ... };
// and a full-screen pass binds it with draw(..., storage).
struct dx11_storage_buffer {
    const dx11_device* device = nullptr;
    std::size_t size = 0;       // the requested size rounded up to a multiple of 16
    std::uint32_t buffer = 0;   // GL buffer name, 0 when not created

    dx11_storage_buffer() = default;
    ~dx11_storage_buffer();
    dx11_storage_buffer(const dx11_storage_buffer&) = delete;
    dx11_storage_buffer& operator=(const dx11_storage_buffer&) = delete;

    bool created() const { return buffer != 0; }
    bool create(const dx11_device& device, std::size_t size);
    void release();
    // Writes bytes at the front; the rest keeps what it held. Fails with more bytes than the
    // buffer holds or on a GL error.
    bool update(const void* data, std::size_t bytes);
};

}  // namespace velmar::gamedev::runtime

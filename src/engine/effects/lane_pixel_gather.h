#pragma once

// Whole RGBA8 pixels into GCC vector lanes one lane at a time, for the effects' lane kernels that
// read an image at per-lane places. Include only inside the instruction-set region of a kernel file.

#include <cstddef>
#include <cstdint>

namespace velmar::gamedev::engine::playback::lanes {

// gather(base, index) has the 4 bytes at base + 4 * index in each lane of I (int lanes). On the
// EPYC eight plain loads cost less than an eight-lane gather instruction.
template <class I>
struct plain_pixel_gather {
    static I gather(const std::uint8_t* base, I index) {
        I out;
        for (int k = 0; k < static_cast<int>(sizeof(I) / sizeof(int)); ++k) {
            int texel;
            __builtin_memcpy(&texel, base + static_cast<std::size_t>(static_cast<unsigned>(index[k])) * 4u, 4);
            out[k] = texel;
        }
        return out;
    }
};

}  // namespace velmar::gamedev::engine::playback::lanes

#pragma once

#include <cstdint>

namespace velmar::gamedev::core {

// Whole rows of the integer over-compositing rule (blend_over_integer), four or eight pixels at a time.
// The vector path is chosen once, at first use: the widest the processor has, SSE2 being the x86-64
// baseline. Every path gives the bytes of the one-pixel rule. The post chain's row kernels follow the
// same path; avx512 blends rows as avx2 does.
enum class blend_path { sse2, avx2, avx512 };

bool blend_path_supported(blend_path path);
blend_path active_blend_path();
// Runs `path` from now on (tests and benchmarks compare paths). False, and no change, when the processor
// lacks it.
bool force_blend_path(blend_path path);

// `count` pixels from dst blended with (r, g, b, a): alpha 0 leaves them, 255 writes (r, g, b, 255).
void blend_color_row(std::uint8_t* dst, std::int64_t count, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                     std::uint8_t a);
// `count` pixels of src placed over those of dst: source alpha 0 is skipped, 255 copies, others blend.
void blend_pixel_row(const std::uint8_t* src, std::uint8_t* dst, std::int64_t count);
// `count` pixels of dst darkened by black at alpha `first`, then at `second` (0: not at all), then src placed
// over them: the bytes of blend_color_row(dst, count, 0, 0, 0, first), the same with `second`, then
// blend_pixel_row(src, dst, count), in one pass over the row (a panel and its shadows over a frame).
void blend_shadowed_pixel_row(const std::uint8_t* src, std::uint8_t* dst, std::int64_t count, std::uint8_t first,
                              std::uint8_t second);

}  // namespace velmar::gamedev::core

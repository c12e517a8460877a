#include "engine/effects/cubemap_sky_row.h"

#include "renderer/vector_path.h"

// Four lanes in SSE registers, which every x86-64 processor has (no target switch).
#include "engine/effects/cubemap_sky_lane_math.h"

namespace velmar::gamedev::engine::playback {

namespace {

typedef float lanes_f __attribute__((vector_size(16)));
typedef int lanes_i __attribute__((vector_size(16)));
typedef unsigned lanes_u __attribute__((vector_size(16)));

struct sse_lanes {
    using f = lanes_f;
    using i = lanes_i;
    using u = lanes_u;
    static constexpr int width = 4;
    static f splat(float x) { return f{x, x, x, x}; }
    static i splat_int(int x) { return i{x, x, x, x}; }
    static u splat_u(unsigned x) { return u{x, x, x, x}; }
    static i iota() { return i{0, 1, 2, 3}; }
    static f load(const float* p) {
        f v;
        __builtin_memcpy(&v, p, sizeof v);
        return v;
    }
    static f sqrt(f v) { return __builtin_ia32_sqrtps(v); }
};

}  // namespace

void cubemap_sky_row_sse(const cubemap_sky_view& view, float sy, int first, int end, std::uint8_t* out) {
    cubemap_lanes::math<sse_lanes>::row(view, sy, first, end, out);
}

void cubemap_sky_row(const cubemap_sky_view& view, float sy, int first, int end, std::uint8_t* out) {
    switch (renderer::active_vector_path()) {
        case renderer::vector_path::avx512:
            cubemap_sky_row_avx512(view, sy, first, end, out);
            break;
        case renderer::vector_path::avx2:
            cubemap_sky_row_avx2(view, sy, first, end, out);
            break;
        default:
            cubemap_sky_row_sse(view, sy, first, end, out);
            break;
    }
}

}  // namespace velmar::gamedev::engine::playback

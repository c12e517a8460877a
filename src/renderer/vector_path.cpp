/*
 * Keeps the process-wide choice of vector code in one atomic, set to the widest supported path on
 * first use and replaced by force_vector_path. Support is checked before a forced path is stored,
 * so a refused request changes nothing. Forcing a path also moves the core row kernels; the
 * initial choice does not touch them.
 */
#include "renderer/vector_path.h"

#include <atomic>

#include "core/isa_cap.h"
#include "core/row_blend.h"
#include "renderer/vector_pow.h"

namespace velmar::gamedev::renderer {

namespace {

vector_path widest_supported() {
    if (vector_path_supported(vector_path::avx512)) return vector_path::avx512;
    return vector_path_supported(vector_path::avx2) ? vector_path::avx2 : vector_path::sse;
}

std::atomic<vector_path>& current() {
    static std::atomic<vector_path> path{widest_supported()};
    return path;
}

}  // namespace

bool vector_path_supported(vector_path path) {
    if (path == vector_path::sse) return true;  // x86-64 baseline
    if (!core::isa_allowed(core::isa_level::avx2)) return false;
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2") == 0) return false;
    // Reached only with AVX2 present; avx512 additionally needs its power code to pass
    // vector_pow_usable.
    return path == vector_path::avx2 || vector_pow_usable();
}

vector_path active_vector_path() { return current().load(std::memory_order_relaxed); }

bool force_vector_path(vector_path path) {
    if (!vector_path_supported(path)) return false;
    current().store(path, std::memory_order_relaxed);
    // The core row kernels (post chain, row blends) follow at the matching width.
    if (path == vector_path::sse) {
        core::force_blend_path(core::blend_path::sse2);
    } else if (path == vector_path::avx2 || !core::force_blend_path(core::blend_path::avx512)) {
        // Also the fallback for avx512 when the core refuses its own AVX-512 kernels.
        core::force_blend_path(core::blend_path::avx2);
    }
    return true;
}

const char* vector_path_name(vector_path path) {
    switch (path) {
        case vector_path::avx512: return "avx512";
        case vector_path::avx2: return "avx2";
        default: return "sse";
    }
}

}  // namespace velmar::gamedev::renderer

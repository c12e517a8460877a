// Every benchmark program names the vector path its kernels ran and the cap it ran under, in the
// context lines above its table (and in its JSON), so figures of different machines or caps are
// never compared unawares.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "core/isa_cap.h"
#include "core/row_blend.h"
#include "renderer/vector_path.h"

namespace {

using namespace velmar::gamedev;

const char* blend_path_name(core::blend_path path) {
    return path == core::blend_path::avx512 ? "avx512" : path == core::blend_path::avx2 ? "avx2" : "sse2";
}

const bool reported = [] {
    const char* cap = std::getenv("TINDREL_MAX_ISA");
    benchmark::AddCustomContext("vector_path", renderer::vector_path_name(renderer::active_vector_path()));
    benchmark::AddCustomContext("row_blend_path", blend_path_name(core::active_blend_path()));
    benchmark::AddCustomContext("isa_cap", cap == nullptr || *cap == '\0'
                                               ? std::string("none")
                                               : std::string(core::isa_level_name(core::max_isa_level())) +
                                                     " (TINDREL_MAX_ISA=" + cap + ")");
    return true;
}();

}  // namespace
